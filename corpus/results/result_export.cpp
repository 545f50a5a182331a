#include "corpus/results/result_export.h"

#include <cstdio>

#include "corpus/results/concordance.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "text/decimal.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel {
namespace {

struct LineNames {
  std::string title, author, dynasty;
};

LineNames names_of(const DirBase& catalogue, const TLine& line) {
  const LineAttribution a = line_attribution(catalogue, line);
  return {to_utf8(plain_text_title(catalogue, line)), to_utf8(a.author), to_utf8(a.dynasty)};
}

uint32_t hits_of(const DirBase& catalogue, const TLine& line) {
  return static_cast<uint32_t>(decimal_int(line.value_or_empty(catalogue.column_count())));
}

void csv_stamp(std::string& out, const ReproductionStamp& stamp) {
  // A value never breaks its comment line.
  for (const auto& [name, value] : stamp.fields()) {
    std::string flat = value;
    for (char& c : flat)
      if (c == '\n' || c == '\r') c = ' ';
    out += "# " + name + ": " + flat + "\r\n";
  }
}

void csv_row(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
}

void json_stamp(std::string& out, const ReproductionStamp& stamp) {
  out += "\"stamp\":{";
  bool first = true;
  for (const auto& [name, value] : stamp.fields()) {
    if (!first) out += ',';
    first = false;
    out += json_string(name) + ":" + json_string(value);
  }
  out += "}";
}

void json_line_head(std::string& out, const DirBase& catalogue, const TLine& line) {
  const LineNames names = names_of(catalogue, line);
  out += "{\"line\":" + std::to_string(line.index()) + ",\"hits\":" + std::to_string(hits_of(catalogue, line)) +
         ",\"title\":" + json_string(names.title) + ",\"author\":" + json_string(names.author) +
         ",\"dynasty\":" + json_string(names.dynasty);
}

void json_counts(std::string& out, const ReproductionStamp& stamp, ResultSummary counts) {
  out += ",\"term\":" + json_string(stamp.term) + ",\"texts\":" + std::to_string(counts.texts) +
         ",\"hits\":" + std::to_string(counts.hits) + ",\"results\":[";
}

}  // namespace

std::string csv_field(std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string result_list_csv(const DirBase& catalogue, const std::vector<TLine*>& lines,
                            const ReproductionStamp& stamp) {
  std::string out;
  csv_stamp(out, stamp);
  csv_row(out, {"line", "title", "author", "dynasty", "hits"});
  for (const TLine* line : lines) {
    const LineNames names = names_of(catalogue, *line);
    csv_row(out, {std::to_string(line->index()), names.title, names.author, names.dynasty,
                  std::to_string(hits_of(catalogue, *line))});
  }
  return out;
}

std::string result_list_json(const DirBase& catalogue, const std::vector<TLine*>& lines,
                             const ReproductionStamp& stamp, ResultSummary counts) {
  std::string out = "{";
  json_stamp(out, stamp);
  json_counts(out, stamp, counts);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    json_line_head(out, catalogue, *lines[i]);
    out += '}';
  }
  return out + "]}\n";
}

std::string concordance_csv(const DirBase& catalogue, Concordance& concordance, const ReproductionStamp& stamp) {
  std::string out;
  csv_stamp(out, stamp);
  csv_row(out, {"line", "title", "author", "dynasty", "label", "left", "match", "right"});
  const TLine* named = nullptr;
  LineNames names;
  auto write = [&](const TLine* line, const HitContext* context) {
    if (line != named) {
      names = names_of(catalogue, *line);
      named = line;
    }
    csv_row(out, {std::to_string(line->index()), names.title, names.author, names.dynasty,
                  context ? to_utf8(trimmed_label(context->label)) : std::string(),
                  context ? to_utf8(context->left) : std::string(), context ? to_utf8(context->match) : std::string(),
                  context ? to_utf8(context->right) : std::string()});
  };
  if (concordance.order() == ConcordanceOrder::kTextOrder) {
    // One pass through the texts, whatever the number of hits.
    concordance.for_each_in_text_order([&](const TLine* line, uint32_t, const HitContext* c) { write(line, c); });
  } else {
    for (size_t r = 0; r < concordance.row_count(); ++r) {
      const Concordance::Row row = concordance.row(r);
      write(row.line, row.context);
    }
  }
  return out;
}

std::string concordance_json(const DirBase& catalogue, Concordance& concordance,
                             const ReproductionStamp& stamp, ResultSummary counts) {
  std::string out = "{";
  json_stamp(out, stamp);
  json_counts(out, stamp, counts);
  const TLine* open = nullptr;
  concordance.for_each_in_text_order([&](const TLine* line, uint32_t hit, const HitContext* c) {
    if (line != open) {
      if (open) out += "]},";
      json_line_head(out, catalogue, *line);
      out += ",\"contexts\":[";
      open = line;
    }
    if (hit > 0) out += ',';
    out += "{\"label\":" + json_string(c ? to_utf8(trimmed_label(c->label)) : std::string()) +
           ",\"left\":" + json_string(c ? to_utf8(c->left) : std::string()) +
           ",\"match\":" + json_string(c ? to_utf8(c->match) : std::string()) +
           ",\"right\":" + json_string(c ? to_utf8(c->right) : std::string()) + "}";
  });
  if (open) out += "]}";
  return out + "]}\n";
}

}  // namespace corvel
