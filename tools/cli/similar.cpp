// corvel-cli search --kind similar [--max-diff K] [--indels] TERM and
// corvel-cli parallels: the approximate searches over a data folder's
// full-text index and its searchable-text store (corpus/similar).
//
// search --kind similar prints {"term", "max_diff", "indels", "texts",
// "hits", "pieces": [{"units", "occurrences"}], "results": [{"line", "at",
// "length", "distance", "text", "differences": [{"query", "text"}]}]}: each
// place where the term stands with at most K characters changed (K
// substitutions, or K edits with --indels), "at" and "length" in units of
// the text as the index counts them, the differences query unit → text
// unit ("" where one side has none). --count prints {"texts", "hits"},
// with --repeat the times of that many more searches.
//
// parallels --line L [--from A --to B] [--min-score S] prints the passages
// of other texts whose local alignment with units [A, B) of text L scores
// at least S, best first, each with both passages aligned column by
// column; without --from and --to, every verse line of text L with the
// texts sharing a passage with it.
#include "cli/similar.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "cli/search_timing.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/similar/difference_text.h"
#include "corpus/similar/parallel_passages.h"
#include "corpus/similar/similar_search.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

// The full-text index of the folder with its store, or CommandError saying
// what is missing.
struct OpenSearch {
  TextIndex index;
  SearchableTextStore store;

  explicit OpenSearch(const std::string& folder) {
    const std::string catalogue = in_folder(folder, "Veltar.sdc");
    const std::string posting_file = index_posting_file(catalogue, "");
    const IndexStatus status = index.open(index_word_file(catalogue, ""), posting_file);
    if (status != IndexStatus::Ok) {
      const char16_t* why = index_status_message(status);
      throw CommandError("cannot open the full-text index of " + catalogue + (why ? " (" + to_utf8(why) + ")" : ""));
    }
    using R = SearchableTextStore::OpenResult;
    const R opened = open_searchable_text_store(store, index, posting_file);
    if (opened != R::kOk)
      throw CommandError(to_utf8(similar_store_problem(opened == R::kMissing, opened == R::kStale, opened == R::kDamaged)));
  }
};

nlohmann::ordered_json difference_list(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& [from, to] : pairs) out.push_back({{"query", text(from)}, {"text", text(to)}});
  return out;
}

}  // namespace

int run_similar_search(const SimilarSearchOptions& o) {
  const std::u16string typed = term_from_argument("TERM", o.term);
  const std::u16string normalised = normalise_query(typed);
  if (normalised.empty()) throw CommandError("TERM holds no character the index holds (沒有可檢索的漢字)");
  size_t units = 0;
  for_each_unit(normalised, [&](size_t, size_t) { ++units; });
  const uint32_t k = o.max_diff >= 0 ? static_cast<uint32_t>(o.max_diff) : default_difference_count(units);
  const std::u16string problem = similar_query_problem(units, k);
  if (!problem.empty()) throw CommandError(to_utf8(problem));
  OpenSearch open(o.folder);
  SimilarSearch search(open.index, open.store);
  const MatchRule rule{k, o.indels};
  SimilarOptions options;
  options.scope = o.scope;
  const SimilarAnswer answer = search.run(normalised, rule, options);
  if (answer.status != SimilarStatus::kOk) throw CommandError(to_utf8(answer.message));
  nlohmann::ordered_json out;
  if (!o.count_only) {
    out["term"] = text(normalised);
    out["max_diff"] = k;
    out["indels"] = o.indels;
  }
  if (o.scope) {
    out["scope"] = text(o.scope_label);
    out["scope_lines"] = o.scope_lines;
  }
  out["texts"] = answer.text_count();
  out["hits"] = answer.matches.size();
  if (o.repeat > 0) {
    const SearchTimes times = time_search(static_cast<size_t>(o.repeat), [&] { search.run(normalise_query(typed), rule, options); });
    out["median_us"] = std::round(times.median_us * 10) / 10;
    out["min_us"] = std::round(times.min_us * 10) / 10;
  }
  if (!o.count_only) {
    nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
    for (const SimilarPiece& p : answer.pieces) {
      std::u16string piece;
      for (uint32_t u = p.first; u < p.first + p.length; ++u) piece += answer.query[u];
      pieces.push_back({{"units", text(piece)}, {"occurrences", p.occurrences}});
    }
    out["pieces"] = std::move(pieces);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const SimilarMatch& m : answer.matches) {
      rows.push_back({{"line", m.text},
                      {"at", m.window.start},
                      {"length", m.window.length},
                      {"distance", m.window.distance},
                      {"text", text(stored_units(open.store, m.text, m.window.start, m.window.start + m.window.length))},
                      {"differences", difference_list(difference_pairs(answer.query, open.store, m.text, m.differences))}});
    }
    out["results"] = std::move(rows);
  }
  print(out);
  return 0;
}

namespace {

struct ParallelsOptions {
  std::string folder;
  int line = -1;
  int from = -1, to = -1;
  int min_score = kDefaultParallelScore;
};

// Both passages of an alignment, column by column, kGapMark facing a gap;
// "marks" has "=" under an equal pair, "*" under an unequal one and "-"
// under a gap.
nlohmann::ordered_json aligned_columns(const SearchableTextStore& store, const std::vector<uint32_t>& query,
                                       uint32_t line, const LocalAlignment& a) {
  std::u16string top, bottom;
  std::string marks;
  const std::optional<UnitCodes> units = store.units(line);
  for (const AlignedPair& c : a.columns) {
    const bool has_query = c.query_at >= 0, has_text = c.text_at >= 0 && units;
    const uint32_t q = has_query ? query[static_cast<size_t>(c.query_at)] : 0;
    const uint32_t t = has_text ? (*units)[static_cast<size_t>(c.text_at)] : 0;
    const std::u16string_view qs = has_query ? store.unit_of(q) : std::u16string_view();
    top += qs.empty() ? std::u16string(1, kGapMark) : std::u16string(qs);
    bottom += has_text ? std::u16string(store.unit_of(t)) : std::u16string(1, kGapMark);
    marks += !has_query || !has_text ? '-' : q == t ? '=' : '*';
  }
  return {{"selection", text(top)}, {"passage", text(bottom)}, {"marks", marks}};
}

nlohmann::ordered_json line_names(const DirBase* catalogue, uint32_t line) {
  nlohmann::ordered_json out;
  const TLine* l = catalogue ? catalogue->line(static_cast<int>(line)) : nullptr;
  if (!l) return out;
  out["title"] = text(plain_text_title(*catalogue, *l));
  out["author"] = text(line_attribution(*catalogue, *l).author);
  return out;
}

int run_parallels(const ParallelsOptions& o) {
  if ((o.from >= 0) != (o.to >= 0)) throw CommandError("--from and --to go together");
  const std::string folder = o.folder.empty() ? default_data_folder() : o.folder;
  OpenSearch open(folder);
  DDir catalogue;
  const bool named = catalogue.open(in_folder(folder, "Veltar.sdc"));
  ParallelSearch search(open.index, open.store);
  ParallelOptions options;
  options.min_score = o.min_score;
  const uint32_t line = static_cast<uint32_t>(o.line);
  nlohmann::ordered_json out;
  out["line"] = line;
  out["min_score"] = o.min_score;
  out["scores"] = {{"match", options.scores.match}, {"mismatch", options.scores.mismatch}, {"gap", options.scores.gap}};
  if (o.from < 0) {
    const TextParallelsAnswer answer = search.of_text(line, options);
    if (answer.status != ParallelStatus::kOk) throw CommandError(to_utf8(answer.message));
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const LineParallels& l : answer.lines) {
      nlohmann::ordered_json texts = nlohmann::ordered_json::array();
      for (const SharedText& s : l.texts)
        texts.push_back({{"line", s.text}, {"score", s.best_score}, {"shared_lines", s.shared_lines}, {"same_text", s.same_text}});
      lines.push_back({{"from", l.begin}, {"to", l.end}, {"text", text(stored_units(open.store, line, l.begin, l.end))},
                       {"texts", std::move(texts)}});
    }
    out["lines"] = std::move(lines);
    nlohmann::ordered_json texts = nlohmann::ordered_json::array();
    for (const SharedText& s : answer.texts) {
      nlohmann::ordered_json row = {{"line", s.text}, {"shared_lines", s.shared_lines}, {"score", s.best_score},
                                    {"same_text", s.same_text}};
      row.update(line_names(named ? &catalogue : nullptr, s.text));
      texts.push_back(std::move(row));
    }
    out["texts"] = std::move(texts);
    print(out);
    return 0;
  }
  const ParallelAnswer answer =
      search.find_in_text(line, static_cast<uint32_t>(o.from), static_cast<uint32_t>(o.to), options);
  if (answer.status != ParallelStatus::kOk) throw CommandError(to_utf8(answer.message));
  out["from"] = o.from;
  out["to"] = o.to;
  out["selection"] = text(stored_units(open.store, line, static_cast<uint32_t>(o.from), static_cast<uint32_t>(o.to)));
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const Parallel& p : answer.parallels) {
    const LocalAlignment& a = p.alignment;
    nlohmann::ordered_json row = {{"line", p.text},     {"score", a.score},         {"at", a.text_begin},
                                  {"length", a.text_end - a.text_begin},           {"selection_at", a.query_begin},
                                  {"selection_length", a.query_end - a.query_begin}, {"same_text", p.same_text}};
    row.update(line_names(named ? &catalogue : nullptr, p.text));
    row["alignment"] = aligned_columns(open.store, answer.query, p.text, a);
    rows.push_back(std::move(row));
  }
  out["parallels"] = std::move(rows);
  print(out);
  return 0;
}

}  // namespace

Run declare_parallels(CLI::App& command) {
  auto o = std::make_shared<ParallelsOptions>();
  add_data_option(command, o->folder);
  add_number_option(command, "--line", o->line, "a line index", 0, INT_MAX, "the text (catalogue line) the selection is in")
      ->required();
  CLI::Option* from = add_number_option(command, "--from", o->from, "a unit position", 0, INT_MAX,
                                        "the selection's first unit, as the index counts the text's units");
  CLI::Option* to = add_number_option(command, "--to", o->to, "a unit position", 0, INT_MAX, "one past the selection's last unit");
  from->needs(to);
  to->needs(from);
  add_number_option(command, "--min-score", o->min_score, "a score", 4, 400,
                    "the least alignment score shown (default 16: +2 a match, -2 a mismatch or a gap unit)");
  return [o] { return run_parallels(*o); };
}

}  // namespace corvel::cli
