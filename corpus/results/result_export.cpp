/*
 * Assembles each export in memory, reading titles and authors off the catalogue lines as it goes.
 * The CSV exporters write a header and then the records through csv_record, which appends the
 * stamp's part to each. The JSON exporters start from json_head, fill its empty results array in
 * place and serialise the whole document once in dumped. The concordance exporters also draw hits
 * from the Concordance and write empty strings where a hit comes without a context.
 */
#include "corpus/results/result_export.h"

#include <nlohmann/json.hpp>

#include "corpus/results/concordance.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "text/decimal.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using Json = nlohmann::ordered_json;

struct LineNames {
  std::string title, author, dynasty;
};

LineNames names_of(const DirBase& catalogue, const TLine& line) {
  const LineAttribution a = line_attribution(catalogue, line);
  return {to_utf8(plain_text_title(catalogue, line)), to_utf8(a.author), to_utf8(a.dynasty)};
}

// A surrogate pair counts as one and a lone surrogate also as one, so a string of one pair and two
// ordinary characters has size 4 but gives 3.
size_t code_points_in(std::u16string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i, ++n)
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
  return n;
}

// Nothing is counted here: the number is decimal text kept on the line itself, at index
// column_count(), so it must have been stored there before the export.
uint32_t hits_of(const DirBase& catalogue, const TLine& line) {
  return static_cast<uint32_t>(decimal_int(line.value_or_empty(catalogue.column_count())));
}

// One CSV record: the fields given, then the stamp's values.
void csv_record(std::string& out, const std::vector<std::string>& fields, const std::vector<std::string>& stamp) {
  // The flag spans both parts, so a comma also stands between the last field and the first stamp
  // value.
  bool first = true;
  for (const std::vector<std::string>* part : {&fields, &stamp}) {
    for (const std::string& field : *part) {
      if (!first) out += ',';
      first = false;
      out += csv_field(field);
    }
  }
  out += "\r\n";
}

// Walks fields() just as stamp_values does; the header names stand over the right values only
// while both keep the same order.
std::vector<std::string> stamp_names(const ReproductionStamp& stamp) {
  std::vector<std::string> names;
  for (const auto& [name, value] : stamp.fields()) names.push_back(name);
  return names;
}

std::vector<std::string> stamp_values(const ReproductionStamp& stamp) {
  std::vector<std::string> values;
  for (const auto& [name, value] : stamp.fields()) values.push_back(value);
  return values;
}

// The stamp, the term and the counts, before the results.
Json json_head(const ReproductionStamp& stamp, ResultSummary counts) {
  Json head = Json::object();
  Json fields = Json::object();
  for (const auto& [name, value] : stamp.fields()) fields[name] = value;
  head["stamp"] = std::move(fields);
  head["term"] = stamp.term;
  head["texts"] = counts.texts;
  head["hits"] = counts.hits;
  // Created even when there is nothing to add, so an empty result still exports as [] under this
  // key.
  head["results"] = Json::array();
  return head;
}

// `row` counts from 0 and is written counting from 1.
Json json_result(const DirBase& catalogue, const TLine& line, size_t row) {
  const LineNames names = names_of(catalogue, line);
  return {{"row", row + 1},         {"line_id", line.index()},  {"hits", hits_of(catalogue, line)},
          {"title", names.title},   {"author", names.author},   {"dynasty", names.dynasty}};
}

std::string dumped(const Json& document) {
  // Invalid UTF-8 from a damaged text is replaced rather than thrown on.
  return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

// A field without a comma, quote, CR or LF comes back unchanged. Otherwise a"b becomes "a""b",
// with the outer quotes added.
std::string csv_field(std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string result_list_csv(const DirBase& catalogue, const std::vector<TLine*>& lines,
                            const ReproductionStamp& stamp) {
  std::string out;
  csv_record(out, {"row", "line_id", "title", "author", "dynasty", "hits"}, stamp_names(stamp));
  // The same for every record, so it is built once before the loop.
  const std::vector<std::string> provenance = stamp_values(stamp);
  for (size_t r = 0; r < lines.size(); ++r) {
    const LineNames names = names_of(catalogue, *lines[r]);
    csv_record(out,
               {std::to_string(r + 1), std::to_string(lines[r]->index()), names.title, names.author, names.dynasty,
                std::to_string(hits_of(catalogue, *lines[r]))},
               provenance);
  }
  return out;
}

std::string result_list_json(const DirBase& catalogue, const std::vector<TLine*>& lines,
                             const ReproductionStamp& stamp, ResultSummary counts) {
  Json out = json_head(stamp, counts);
  // This reference points into `out`, whose ordered members lie in a vector; adding another key to
  // `out` while it is in use could leave it dangling.
  Json& results = out["results"];
  for (size_t r = 0; r < lines.size(); ++r) results.push_back(json_result(catalogue, *lines[r], r));
  return dumped(out);
}

std::string concordance_csv(const DirBase& catalogue, Concordance& concordance, const ReproductionStamp& stamp) {
  std::string out;
  // A search in a reading of the variant sites says each hit's reading.
  const bool readings = concordance.search_reading() != 0;
  std::vector<std::string> columns = {"row", "line_id", "title", "author", "dynasty", "label", "left", "match", "right",
                                      "place"};
  // Optional columns must be added in the order in which `write` pushes their fields, reading
  // before form, or headers and values drift apart.
  if (readings) columns.push_back("reading");
  // A variant search says which of its forms each hit is.
  const std::vector<std::u16string>& forms = concordance.forms();
  // Gives "" for a hit without a context and for a form index beyond the list.
  auto form_of = [&](const HitContext* c) {
    return c && c->form < forms.size() ? to_utf8(forms[c->form]) : std::string();
  };
  if (!forms.empty()) columns.push_back("form");
  csv_record(out, columns, stamp_names(stamp));
  const std::vector<std::string> provenance = stamp_values(stamp);
  // The line that `names` currently describes. Consecutive hits in one text reuse the names; they
  // are looked up again when the line changes.
  const TLine* named = nullptr;
  LineNames names;
  size_t row = 0;
  // A null context still yields a full record, with empty strings in the hit's columns, so the
  // column count never varies.
  auto write = [&](const TLine* line, const HitContext* context) {
    if (line != named) {
      names = names_of(catalogue, *line);
      named = line;
    }
    std::vector<std::string> fields = {std::to_string(++row), std::to_string(line->index()), names.title, names.author,
                                       names.dynasty,
                                       context ? to_utf8(trimmed_label(context->label)) : std::string(),
                                       context ? to_utf8(shown_left(*context)) : std::string(),
                                       context ? to_utf8(context->match) : std::string(),
                                       context ? to_utf8(shown_right(*context)) : std::string(),
                                       context ? place_name(context->place) : std::string()};
    if (readings) fields.push_back(context ? reading_name(context->reading) : std::string());
    if (!forms.empty()) fields.push_back(form_of(context));
    csv_record(out, fields, provenance);
  };
  if (concordance.order() == ConcordanceOrder::kTextOrder) {
    // One pass through the texts, whatever the number of hits.
    concordance.for_each_in_text_order([&](const TLine* line, uint32_t, const HitContext* c) { write(line, c); });
  } else {
    for (size_t r = 0; r < concordance.row_count(); ++r) {
      const Concordance::Row shown = concordance.row(r);
      write(shown.line, shown.context);
    }
  }
  return out;
}

std::string concordance_json(const DirBase& catalogue, Concordance& concordance,
                             const ReproductionStamp& stamp, ResultSummary counts) {
  Json out = json_head(stamp, counts);
  Json& results = out["results"];
  // Entry k is the 0-based page row of the k-th hit in text order. With {2, 0, 1}, the first hit
  // visited is written as row 3.
  const std::vector<size_t> shown = concordance.shown_rows();
  const TLine* open = nullptr;
  size_t text_row = 0;
  concordance.for_each_in_text_order([&](const TLine* line, uint32_t, const HitContext* c) {
    // A change of line opens a new result, which relies on text order bringing the hits of one
    // text one after another.
    if (line != open) {
      results.push_back(json_result(catalogue, *line, results.size()));
      results.back()["contexts"] = Json::array();
      open = line;
    }
    // text_row advances once per hit, with or without a context, to stay in step with
    // shown_rows().
    Json context = {{"row", shown[text_row++] + 1},
                    {"label", c ? to_utf8(trimmed_label(c->label)) : std::string()},
                    {"left", c ? to_utf8(shown_left(*c)) : std::string()},
                    {"match", c ? to_utf8(c->match) : std::string()},
                    {"right", c ? to_utf8(shown_right(*c)) : std::string()},
                    {"place", c ? place_name(c->place) : std::string()}};
    if (concordance.search_reading() != 0) context["reading"] = c ? reading_name(c->reading) : std::string();
    if (!concordance.forms().empty())
      context["form"] = c && c->form < concordance.forms().size() ? to_utf8(concordance.forms()[c->form]) : std::string();
    // A query's hit: where in the match its terms stand, in characters.
    if (c && !c->marks.empty()) {
      // Marks are [b, e) in UTF-16 units and are written as characters. If the match starts with a
      // surrogate pair, a mark [2, 4) over two ordinary characters becomes [1, 2].
      Json terms = Json::array();
      for (const auto& [b, e] : c->marks)
        terms.push_back({code_points_in(std::u16string_view(c->match).substr(0, b)),
                         code_points_in(std::u16string_view(c->match).substr(b, e - b))});
      context["terms"] = std::move(terms);
    }
    results.back()["contexts"].push_back(std::move(context));
  });
  return dumped(out);
}

}  // namespace corvel
