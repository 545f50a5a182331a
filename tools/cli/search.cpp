// corvel-cli search [--data DIR] [--kind full|title|author] [--count
// [--repeat N]] TERM: runs one search the way the search bar does
// (normalise, then the catalogue's search) and prints the normalised term,
// the counts and each result line with its hits; with --count only
// {"texts", "hits"}. --repeat N then runs the search N more times in the
// process after that first one, as the search bar runs it (the index kept
// open between searches, every result entry walked), and adds the median
// and fastest time in µs. Full-text and title searches run on
// DIR/Veltar.sdc, the author search on the author catalogue beside it.
//
// --context N (full text only) adds each hit with up to N shown characters
// either side, as the hits-in-context view lists them, and a reproduction
// stamp; --format csv then writes one row per hit instead of JSON.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "cli/search_timing.h"
#include "corpus/catalogue/catalogue_head.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/search_hits.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/results/concordance.h"
#include "corpus/data_folder/data_folder.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/results/reproduction_stamp.h"
#include "corpus/results/result_export.h"
#include "corpus/index/search_alphabet.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

constexpr const char* kUsage =
    "usage: corvel-cli search [--data DIR] [--kind full|title|author] [--count [--repeat N]] "
    "[--context N [--format json|csv]] TERM";
// More context than a screen line holds serves nobody; the bound keeps a
// mistyped number from asking for whole texts per hit.
constexpr long kMaxContext = 200;

long context_width(const std::string& value) {
  const std::string what = "a number of characters from 0 to " + std::to_string(kMaxContext);
  const int n = parse_decimal("--context", value, what);
  if (n > kMaxContext) throw CommandError("--context needs " + what + ", not '" + value + "'");
  return n;
}

void write_out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// A repeat count: digits only, 1 to a million.
bool parse_repeat(const std::string& s, size_t& out) {
  if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoul(s);
  return out >= 1 && out <= 1000000;
}

const char* status_text(IndexStatus s) {
  switch (s) {
    case IndexStatus::NoWordFile: return "index word file missing, empty or outdated";
    case IndexStatus::NoPostingFile: return "index posting file missing (找不到索引文件！)";
    case IndexStatus::Corrupt: return "index files are corrupt";
    case IndexStatus::ForeignIndex: return "index files belong to another catalogue (text ids past its lines)";
    case IndexStatus::OutOfMemory: return "out of memory while searching";
    case IndexStatus::Ok: break;
  }
  return "ok";
}

// One search without loading the catalogue: its head gives the line count
// the index's ids are checked against (as the catalogue search checks
// them), and the index gives each text's line and hits.
int search_without_loading(const std::string& catalogue_path, const std::string& kind,
                           const std::u16string& normalised, bool count_only) {
  CatalogueHead head;
  if (!read_catalogue_head(catalogue_path, head)) {
    // Read whole only to say why, as a loaded catalogue would.
    DDir dir;
    dir.open(catalogue_path);
    throw CommandError("cannot read catalogue " + catalogue_path + ": " + dir.open_error());
  }
  const char* suffix = kind == "title" ? "Title" : kind == "author" ? "Author" : "";
  SearchHits hits = OpenIndexes::shared().search(index_word_file(catalogue_path, suffix),
                                                 index_posting_file(catalogue_path, suffix), normalised);
  if (hits.status == IndexStatus::Ok) {
    bool past = false;
    hits.for_each([&](uint32_t id, uint32_t) { past |= id >= head.lines; });
    if (past) hits.status = IndexStatus::ForeignIndex;
  }
  if (hits.status != IndexStatus::Ok)
    throw CommandError(std::string(status_text(hits.status)) + " for " + catalogue_path);
  nlohmann::ordered_json out;
  if (!count_only) out["term"] = text(normalised);
  out["texts"] = hits.text_count;
  out["hits"] = hits.hit_count;
  if (count_only) {
    print(out);
    return 0;
  }
  // The result lines written as they are walked (as print would lay them
  // out): a hundred thousand of them as JSON objects first would cost more
  // than the search.
  std::string s = out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  s.pop_back();  // the closing brace
  s += ",\"results\":[";
  bool first = true;
  hits.for_each([&](uint32_t id, uint32_t n) {
    if (!first) s += ',';
    first = false;
    s += "{\"line\":";
    s += std::to_string(id);
    s += ",\"hits\":";
    s += std::to_string(n);
    s += '}';
  });
  s += "]}\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int run_search(const Arguments& args) {
  std::string data, kind = "full", term, format;
  long context = -1;
  bool have_term = false, count_only = false;
  size_t repeat = 0;
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--count") {
      note_option(seen, args[i]);
      count_only = true;
    } else if (args[i] == "--repeat" && i + 1 < args.size()) {
      note_option(seen, args[i]);
      if (!parse_repeat(args[++i], repeat)) throw CommandError(kUsage);
    } else if (args[i] == "--data" && i + 1 < args.size()) {
      note_option(seen, args[i]);
      data = args[++i];
    } else if (args[i] == "--kind" && i + 1 < args.size()) {
      note_option(seen, args[i]);
      kind = args[++i];
    } else if (args[i] == "--context" && i + 1 < args.size()) {
      note_option(seen, args[i]);
      context = context_width(args[++i]);
    } else if (args[i] == "--format" && i + 1 < args.size()) {
      note_option(seen, args[i]);
      format = args[++i];
    } else if (!have_term) {
      term = args[i];
      have_term = true;
    } else {
      throw CommandError(kUsage);
    }
  }
  if (data.empty() && have_term) data = default_data_folder();
  if (data.empty() || !have_term || (kind != "full" && kind != "title" && kind != "author") ||
      (repeat > 0 && !count_only))
    throw CommandError(kUsage);
  if (!format.empty() && format != "json" && format != "csv") throw CommandError(kUsage);
  if (!format.empty() && context < 0) throw CommandError("--format needs --context");
  if (context >= 0 && kind != "full") throw CommandError("--context goes with a full-text search");
  if (context >= 0 && count_only) throw CommandError("--context and --count do not go together");

  std::string catalogue_path = in_folder(data, "Veltar.sdc");
  if (kind == "author") catalogue_path = author_catalogue_file(catalogue_path);
  const std::u16string typed = term_from_argument("TERM", term);
  // Lines and counts come from the index; only timing the search bar's
  // search (--repeat) and the hits in context need the loaded catalogue.
  if (repeat == 0 && context < 0) return search_without_loading(catalogue_path, kind, normalise_query(typed), count_only);

  DDir dir;
  if (!dir.open(catalogue_path)) throw CommandError("cannot read catalogue " + catalogue_path + ": " + dir.open_error());
  auto search = [&](CatalogueSearchResult& result) {
    const std::u16string normalised = normalise_query(typed);
    return kind == "full"    ? full_text_search(dir, normalised, result)
           : kind == "title" ? title_search(dir, normalised, result)
                             : author_search(dir, normalised, result);
  };
  const std::u16string normalised = normalise_query(typed);
  CatalogueSearchResult result;
  IndexStatus status = search(result);
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  if (count_only) {
    nlohmann::ordered_json out;
    out["texts"] = result.lines.empty() ? 0 : result.text_count;
    out["hits"] = result.lines.empty() ? 0 : result.hit_count;
    if (repeat > 0) {
      IndexStatus again = IndexStatus::Ok;
      const SearchTimes times = time_search(repeat, [&] {
        CatalogueSearchResult r;
        const IndexStatus s = search(r);
        if (s != IndexStatus::Ok) again = s;
      });
      if (again != IndexStatus::Ok) throw CommandError(std::string(status_text(again)) + " for " + catalogue_path);
      // To a tenth of a microsecond, well below what a timer here resolves.
      out["median_us"] = std::round(times.median_us * 10) / 10;
      out["min_us"] = std::round(times.min_us * 10) / 10;
    }
    print(out);
    return 0;
  }

  if (context >= 0) {
    // The book texts are found through the data folder, as the window finds them.
    set_data_folder(data);
    ReproductionStamp stamp;
    stamp.query = to_utf8(typed);
    stamp.term = to_utf8(normalised);
    stamp.kind = kind;
    stamp.data = data_folder_stamp(dir);
    Concordance concordance(dir, result.lines, normalised, static_cast<size_t>(context));
    const ResultSummary counts{result.lines.empty() ? 0 : result.text_count,
                               result.lines.empty() ? 0 : result.hit_count};
    write_out(format == "csv" ? concordance_csv(dir, concordance, stamp)
                              : concordance_json(dir, concordance, stamp, counts));
    return 0;
  }

  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  const int hit_column = dir.column_count();
  for (const TLine* line : result.lines) {
    // The hits as the grid reads them: from the line's hit column.
    lines.push_back({{"line", line->index()}, {"hits", std::stoll(to_utf8(line->value_or_empty(hit_column)))}});
  }
  nlohmann::ordered_json out;
  out["term"] = text(normalised);
  out["texts"] = result.lines.empty() ? 0 : result.text_count;
  out["hits"] = result.lines.empty() ? 0 : result.hit_count;
  out["results"] = lines;
  print(out);
  return 0;
}

}  // namespace corvel::cli
