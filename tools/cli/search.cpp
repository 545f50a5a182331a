// corvel-cli search [--data DIR] [--kind full|title|author|similar] [--count
// [--repeat N]] [--context N [--no-title-hits] [--format json|csv [--bom]]] TERM: runs one search the way the search bar does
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
// stamp; --format csv then writes one row per hit instead of JSON, after a
// byte order mark with --bom. Each hit says whether it lies in the text's
// title, its byline or its body; --no-title-hits leaves out the first two.
//
// --variant-chars (full text only) searches the variant forms of the term's
// characters too (異體字通檢) and says, for the search and each result line,
// which forms were found. --reading base|either (full text only) searches
// the base reading of the variant sites, or either reading, and splits each
// line's hits into those of both readings and of one only; with --context
// each hit says which reading it is in.
//
// --scope TERM (again and again: all terms at once) limits any of these to
// a collection or book, a line, a dynasty or an author (search_scope.h);
// the output then names the scope and how many lines it holds.
// --facets LIST prints instead the statistics of the result by the facets
// listed (dynasty,collection,author,form,tune), as JSON or, with --format
// csv, as CSV, with the reproduction stamp.
// --kind similar [--max-diff K] [--indels] (相似檢索) finds the term with up
// to K characters changed; cli/similar.cpp prints its answer.
// --kind query reads TERM as a 組合檢索 query (query/query_parser.h gives the
// language) and prints the query as parsed, the counts and each result line
// with its hits and spans ([first unit, units]); --count, --repeat,
// --context and --scope as for a phrase (the context's match is the whole
// span, its terms under "terms"). --explain adds the plan: each phrase
// search in the order it ran, the texts it was narrowed to, the lists it
// read with their estimated and read bytes. A query the language refuses is
// an error that says where.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "chars/unihan.h"
#include "chars/variant_search.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "cli/search_timing.h"
#include "cli/similar.h"
#include "corpus/catalogue/catalogue_head.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/index/index_search.h"
#include "corpus/index/search_hits.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/results/concordance.h"
#include "corpus/data_folder/built_together.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/results/reading_search.h"
#include "corpus/results/reproduction_stamp.h"
#include "corpus/results/result_export.h"
#include "query/catalogue_query.h"
#include "query/query_hits.h"
#include "query/query_parser.h"
#include "cli/search_scope.h"
#include "corpus/facets/facet_counts.h"
#include "corpus/facets/facet_export.h"
#include "corpus/facets/text_groups.h"
#include "corpus/facets/text_sizes.h"
#include "text/search_alphabet.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

// More context than a screen line holds serves nobody; the bound keeps a
// mistyped number from asking for whole texts per hit.
constexpr int kMaxContext = 200;

struct SearchOptions {
  std::string folder;
  std::string kind = "full";
  std::string term;
  bool count_only = false;
  int repeat = 0;     // 0: no timing runs
  int context = -1;   // -1: no hits in context
  std::string format = "json";
  bool bom = false;
  bool no_title_hits = false;
  bool variant_chars = false;
  std::vector<std::string> scopes;  // --scope, in order
  std::string facets;               // --facets, as given; "" for none
  bool format_given = false;
  int max_diff = -1;  // -1: not given
  bool indels = false;
  std::string reading = "revised";
  bool explain = false;
};

void write_out(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

const char* status_text(IndexStatus s) {
  switch (s) {
    case IndexStatus::NoWordFile: return "index word file missing, empty or outdated";
    case IndexStatus::NoPostingFile: return "index posting file missing (找不到索引文件！)";
    case IndexStatus::Corrupt: return "index files are corrupt";
    case IndexStatus::ForeignIndex: return "index files belong to another catalogue (text ids past its lines)";
    case IndexStatus::OutOfMemory: return "out of memory while searching";
    case IndexStatus::NotBuiltTogether: return "the index and its catalogue were not built together (目錄與索引不是同一次建立的)";
    case IndexStatus::Ok: break;
  }
  return "ok";
}

// The index's answer for the catalogue at catalogue_path without loading
// the catalogue: its head gives the line count the index's ids are checked
// against (as the catalogue search checks them).
SearchHits search_index(const std::string& catalogue_path, const std::string& kind,
                        const std::u16string& normalised) {
  CatalogueHead head;
  if (!read_catalogue_head(catalogue_path, head)) {
    // Read whole only to say why, as a loaded catalogue would.
    DDir dir;
    dir.open(catalogue_path);
    throw CommandError("cannot read catalogue " + catalogue_path + ": " + dir.open_error());
  }
  const char* suffix = kind == "title" ? "Title" : kind == "author" ? "Author" : "";
  // One search in a process: nothing is kept open or watched for a next
  // one, and the pair file is left alone. It would first be tied to the
  // index by its fingerprint, which reads the head of every list and costs
  // more than the pair file saves a single phrase (on the full folder, at
  // one thread, 2-5 ms more for every phrase tried). The answer is the same.
  corvel::SearchOptions one_search;
  one_search.use_side_data = false;
  SearchHits hits = search_index_files(index_word_file(catalogue_path, suffix), index_posting_file(catalogue_path, suffix),
                                       normalised, one_search);
  if (hits.status == IndexStatus::Ok) {
    bool past = false;
    hits.for_each([&](uint32_t id, uint32_t) { past |= id >= head.lines; });
    if (past) hits.status = IndexStatus::ForeignIndex;
  }
  if (hits.status != IndexStatus::Ok)
    throw CommandError(std::string(status_text(hits.status)) + " for " + catalogue_path);
  return hits;
}

// {"term", "texts", "hits", "results": [{"line", "hits"}]}, the results
// written as they are walked (as print would lay them out): a hundred
// thousand of them as JSON objects first would cost more than the search.
// Only numbers follow the head, which nlohmann-json writes.
void print_index_results(const std::u16string& normalised, SearchHits& hits) {
  nlohmann::ordered_json head;
  head["term"] = text(normalised);
  head["texts"] = hits.text_count;
  head["hits"] = hits.hit_count;
  std::string s = head.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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
  write_out(s);
}

// One search on the index alone: the counts, or the counts and each
// result line with its hits.
int search_without_loading(const std::string& catalogue_path, const std::string& kind,
                           const std::u16string& normalised, bool count_only) {
  SearchHits hits = search_index(catalogue_path, kind, normalised);
  if (!count_only) {
    print_index_results(normalised, hits);
    return 0;
  }
  nlohmann::ordered_json out;
  out["texts"] = hits.text_count;
  out["hits"] = hits.hit_count;
  print(out);
  return 0;
}

// The catalogue a search of `kind` runs on: the corpus catalogue for the
// full-text and title searches, the author catalogue beside it for authors.
std::string catalogue_to_search(const std::string& folder, const std::string& kind) {
  const std::string corpus = in_folder(folder, "Veltar.sdc");
  return kind == "author" ? author_catalogue_file(corpus) : corpus;
}

// A catalogue and an index of two builds are not searched together: the
// index's line numbers would name other texts. The folder's manifest
// tells; a folder without one is held to what the formats allow, which
// reads the catalogues (only such a folder pays for that).
void refuse_mixed_builds(const std::string& folder, const std::string& kind) {
  const std::string corpus_path = in_folder(folder, "Veltar.sdc");
  FolderAgreement agreement = check_by_manifest(corpus_path);
  if (!agreement.manifest_trusted) {
    DDir corpus, authors;
    if (corpus.open(corpus_path)) {
      const bool with_authors = kind == "author" && authors.open(author_catalogue_file(corpus_path));
      check_by_formats(corpus, with_authors ? &authors : nullptr, agreement);
    }
  }
  const std::string& refusal = agreement.refusal(kind == "title" ? "Title" : kind == "author" ? "Author" : "");
  if (!refusal.empty()) throw CommandError(refusal + " (" + folder + ")");
}

// The combinations the parser cannot express on its own.
void check_combination(const SearchOptions& o) {
  if (o.context >= 0 && o.kind != "full" && o.kind != "query")
    throw CommandError("--context goes with a full-text search or a query");
  if (o.explain && o.kind != "query") throw CommandError("--explain goes with --kind query");
  if (o.explain && o.context >= 0) throw CommandError("--explain does not go with --context");
  if (o.kind == "query" && !o.facets.empty()) throw CommandError("--facets goes with the full-text, title and author searches");
  if (o.bom && o.format != "csv") throw CommandError("--bom goes with --format csv");
  if (o.variant_chars && o.kind != "full") throw CommandError("--variant-chars goes with a full-text search");
  if (o.format_given && o.context < 0 && o.facets.empty())
    throw CommandError("--format requires --context or --facets");
  if ((o.max_diff >= 0 || o.indels) && o.kind != "similar") throw CommandError("--max-diff and --indels go with --kind similar");
  if (o.reading != "revised" && o.kind != "full") throw CommandError("--reading goes with a full-text search");
  if (o.reading != "revised" && (o.variant_chars || !o.facets.empty()))
    throw CommandError("--reading base|either goes with neither --variant-chars nor --facets");
}

// What a scoped search adds to its output: the scope's label and the lines
// it holds.
void add_scope(nlohmann::ordered_json& out, const CliScope& scope) {
  if (!scope.given()) return;
  out["scope"] = text(scope.resolved.label);
  out["scope_lines"] = scope.resolved.line_count;
}

// The forms a variant search searches for the term; a term whose forms
// would pass the limit is refused with the message the window shows.
std::vector<std::u16string> variant_forms_of(const std::u16string& normalised) {
  const UnihanIndex* unihan = shared_unihan();
  if (!unihan) throw CommandError("--variant-chars needs the Unihan data (Debian's unicode-data)");
  QueryExpansion expansion = expand_query(normalised, *unihan);
  if (expansion.too_many()) throw CommandError(to_utf8(too_many_forms_message(expansion.combinations)));
  return std::move(expansion.forms);
}

nlohmann::ordered_json split_json(const ReadingHits& h) {
  return {{"both", h.both}, {"base_only", h.base_only}, {"revised_only", h.revised_only}};
}

// The search in a reading: {"term", "reading", "texts", "hits", "split",
// "results": [{"line", "hits", "both", "base_only", "revised_only"}]}, or
// with count_only {"reading", "texts", "hits", "split"}; with repeat, the
// times of that many more runs (the side data opened once before).
int print_reading_search(DDir& dir, const std::string& catalogue_path, const std::u16string& normalised,
                         const SearchOptions& o, const CliScope& scope) {
  SearchReading reading = SearchReading::kRevised;
  parse_search_reading(o.reading, &reading);  // the parser took only the three names
  bool built = false;
  const std::shared_ptr<const BaseReadings> readings = base_readings_for(dir, &built);
  if (!readings) throw CommandError(std::string(status_text(IndexStatus::NoWordFile)) + " for " + catalogue_path);
  ReadingSearchResult result;
  const IndexStatus status = reading_full_text_search(dir, normalised, reading, *readings, result, scope.scope());
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  nlohmann::ordered_json out;
  if (!o.count_only) out["term"] = text(normalised);
  out["reading"] = o.reading;
  out["texts"] = result.text_count;
  out["hits"] = result.hit_count;
  out["split"] = split_json(result.total);
  add_scope(out, scope);
  if (o.repeat > 0) {
    const SearchTimes times = time_search(static_cast<size_t>(o.repeat), [&] {
      ReadingSearchResult again;
      reading_full_text_search(dir, normalise_query(normalised), reading, *readings, again, scope.scope());
    });
    out["median_us"] = std::round(times.median_us * 10) / 10;
    out["min_us"] = std::round(times.min_us * 10) / 10;
  }
  if (!o.count_only) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (size_t k = 0; k < result.lines.size(); ++k) {
      const ReadingHits& h = result.hits[k];
      rows.push_back({{"line", result.lines[k]->index()}, {"hits", h.in(reading)}, {"both", h.both},
                      {"base_only", h.base_only}, {"revised_only", h.revised_only}});
    }
    out["results"] = std::move(rows);
  }
  print(out);
  return 0;
}

// The variant search's answer: {"term", "forms", "texts", "hits", "results":
// [{"line", "hits", "forms": {form: hits}}]}, or with count_only only
// {"texts", "hits", "forms"}; with repeat, the times of that many more runs.
int print_variant_search(DDir& dir, const std::string& catalogue_path, const std::u16string& normalised,
                         const SearchOptions& o, const CliScope& scope) {
  const std::vector<std::u16string> forms = variant_forms_of(normalised);
  VariantSearchResult result;
  const IndexStatus status = variant_full_text_search(dir, forms, result, scope.scope());
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  nlohmann::ordered_json out;
  if (!o.count_only) out["term"] = text(normalised);
  nlohmann::ordered_json form_list = nlohmann::ordered_json::array();
  for (const std::u16string& f : forms) form_list.push_back(text(f));
  out["forms"] = form_list;
  out["texts"] = result.text_count;
  out["hits"] = result.hit_count;
  add_scope(out, scope);
  if (o.repeat > 0) {
    const SearchTimes times = time_search(static_cast<size_t>(o.repeat), [&] {
      VariantSearchResult again;
      variant_full_text_search(dir, variant_forms_of(normalise_query(normalised)), again, scope.scope());
    });
    out["median_us"] = std::round(times.median_us * 10) / 10;
    out["min_us"] = std::round(times.min_us * 10) / 10;
  }
  if (!o.count_only) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (size_t k = 0; k < result.lines.size(); ++k) {
      nlohmann::ordered_json per_form = nlohmann::ordered_json::object();
      uint64_t sum = 0;
      for (size_t f = 0; f < forms.size(); ++f) {
        sum += result.hits_of(k, f);
        if (result.hits_of(k, f)) per_form[to_utf8(forms[f])] = result.hits_of(k, f);
      }
      rows.push_back({{"line", result.lines[k]->index()}, {"hits", sum}, {"forms", per_form}});
    }
    out["results"] = std::move(rows);
  }
  print(out);
  return 0;
}

IndexStatus search_loaded(DDir& dir, const std::string& kind, const std::u16string& normalised,
                          CatalogueSearchResult& result, const TextScope* scope = nullptr) {
  return kind == "full"    ? full_text_search(dir, normalised, result, scope)
         : kind == "title" ? title_search(dir, normalised, result, scope)
                           : author_search(dir, normalised, result, scope);
}

ResultSummary summary_of(const CatalogueSearchResult& result) {
  return {result.lines.empty() ? 0 : result.text_count, result.lines.empty() ? 0 : result.hit_count};
}

// {"texts", "hits"} of the search bar's search on the loaded catalogue and
// the times of `repeat` more runs, each normalising the term as the search
// bar does.
int print_timed_counts(DDir& dir, const std::string& catalogue_path, const std::string& kind,
                       const std::u16string& typed, int repeat, const CliScope& scope) {
  CatalogueSearchResult result;
  const IndexStatus status = search_loaded(dir, kind, normalise_query(typed), result, scope.scope());
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  nlohmann::ordered_json out;
  const ResultSummary counts = summary_of(result);
  out["texts"] = counts.texts;
  out["hits"] = counts.hits;
  IndexStatus again = IndexStatus::Ok;
  const SearchTimes times = time_search(static_cast<size_t>(repeat), [&] {
    CatalogueSearchResult r;
    const IndexStatus s = search_loaded(dir, kind, normalise_query(typed), r, scope.scope());
    if (s != IndexStatus::Ok) again = s;
  });
  if (again != IndexStatus::Ok) throw CommandError(std::string(status_text(again)) + " for " + catalogue_path);
  // To a tenth of a microsecond, well below what a timer here resolves.
  add_scope(out, scope);
  out["median_us"] = std::round(times.median_us * 10) / 10;
  out["min_us"] = std::round(times.min_us * 10) / 10;
  print(out);
  return 0;
}

// Every hit of the full-text search with up to `width` characters either
// side, headed by the reproduction stamp, as JSON or CSV.
int print_hits_in_context(DDir& dir, const std::string& catalogue_path, const std::u16string& typed,
                          const std::u16string& normalised, const SearchOptions& o, const CliScope& scope) {
  CatalogueSearchResult result;
  const IndexStatus status = full_text_search(dir, normalised, result, scope.scope());
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  ReproductionStamp stamp;
  stamp.query = to_utf8(typed);
  stamp.term = to_utf8(normalised);
  stamp.kind = o.kind;
  stamp.data = data_folder_stamp(dir);
  stamp.scope = scope.stamp_text(dir);
  const std::vector<std::u16string> forms = o.variant_chars ? variant_forms_of(normalised) : std::vector<std::u16string>();
  if (o.variant_chars) {
    VariantSearchResult found;
    const IndexStatus s = variant_full_text_search(dir, forms, found, scope.scope());
    if (s != IndexStatus::Ok) throw CommandError(std::string(status_text(s)) + " for " + catalogue_path);
    result.lines = std::move(found.lines);
    result.text_count = found.text_count;
    result.hit_count = found.hit_count;
  }
  SearchReading reading = SearchReading::kRevised;
  parse_search_reading(o.reading, &reading);  // the parser took only the three names
  if (reading != SearchReading::kRevised) {
    const std::shared_ptr<const BaseReadings> readings = base_readings_for(dir);
    if (!readings) throw CommandError(std::string(status_text(IndexStatus::NoWordFile)) + " for " + catalogue_path);
    ReadingSearchResult found;
    const IndexStatus s = reading_full_text_search(dir, normalised, reading, *readings, found, scope.scope());
    if (s != IndexStatus::Ok) throw CommandError(std::string(status_text(s)) + " for " + catalogue_path);
    result.lines = std::move(found.lines);
    result.text_count = found.text_count;
    result.hit_count = found.hit_count;
  }
  // Leaving the headings' hits out counts the body hits of every text: the
  // searchable-text store counts them without reading the texts when there
  // is one for this index (else, or where it is damaged, the texts are read).
  const HitSelection selection = o.no_title_hits ? HitSelection::kBodyOnly : HitSelection::kAll;
  TextIndex index;
  SearchableTextStore store;
  const std::string posting_file = index_posting_file(catalogue_path, "");
  const bool have_store = o.no_title_hits &&
                          index.open(index_word_file(catalogue_path, ""), posting_file) == IndexStatus::Ok &&
                          open_searchable_text_store(store, index, posting_file) == SearchableTextStore::OpenResult::kOk;
  Concordance concordance(dir, result.lines, normalised, static_cast<size_t>(o.context), selection,
                          have_store ? &store : nullptr, forms, {}, static_cast<uint8_t>(reading));
  if (o.format == "csv") {
    write_out((o.bom ? std::string(kUtf8ByteOrderMark) : std::string()) + concordance_csv(dir, concordance, stamp));
  } else {
    write_out(concordance_json(dir, concordance, stamp, summary_of(result)));
  }
  return 0;
}

// The results of a search on the loaded catalogue, laid out as the index's
// own results are, with the scope.
int print_scoped_results(DDir& dir, const std::string& catalogue_path, const std::u16string& normalised,
                         const SearchOptions& o, const CliScope& scope) {
  CatalogueSearchResult result;
  const IndexStatus status = search_loaded(dir, o.kind, normalised, result, scope.scope());
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  const ResultSummary counts = summary_of(result);
  nlohmann::ordered_json out;
  if (!o.count_only) out["term"] = text(normalised);
  out["texts"] = counts.texts;
  out["hits"] = counts.hits;
  add_scope(out, scope);
  if (!o.count_only) {
    out["results"] = nlohmann::ordered_json::array();
    for (size_t k = 0; k < result.lines.size(); ++k)
      out["results"].push_back({{"line", result.lines[k]->index()}, {"hits", result.line_hits[k]}});
  }
  print(out);
  return 0;
}

// The statistics of the search by the facets asked for. The author
// search's lines are counted as the corpus lines they stand for. Rates need
// the texts' sizes, which only the full text has: the other kinds, or sizes
// that cannot be read, print none ("rates": false) and say why.
int print_facets(DDir& dir, DDir& corpus, const std::string& catalogue_path, const std::u16string& typed,
                 const std::u16string& normalised, const SearchOptions& o, const CliScope& scope) {
  const std::vector<FacetKind> kinds = facet_kinds_of(o.facets);
  CatalogueSearchResult result;
  const IndexStatus status = search_loaded(dir, o.kind, normalised, result, scope.scope());
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  std::vector<uint32_t> ids, hits;
  std::vector<int32_t> corpus_line_of;
  if (o.kind == "author") corpus_line_of = corpus_lines_of_author_catalogue(dir);
  for (size_t k = 0; k < result.lines.size(); ++k) {
    int32_t line = result.lines[k]->index();
    if (o.kind == "author") line = static_cast<size_t>(line) < corpus_line_of.size() ? corpus_line_of[static_cast<size_t>(line)] : -1;
    if (line < 0) continue;
    ids.push_back(static_cast<uint32_t>(line));
    hits.push_back(result.line_hits[k]);
  }
  const TextGroups groups = TextGroups::build(corpus);
  std::optional<GroupSizeTable> sizes;
  if (o.kind == "full") {
    std::string why;
    if (std::optional<TextSizes> s = load_text_sizes(index_word_file(corpus.path(), ""), index_posting_file(corpus.path(), ""),
                                                     static_cast<uint32_t>(corpus.line_count()), &why)) {
      sizes.emplace();
      for (const FacetKind k : kAllFacetKinds) sizes->of_facet[facet_slot(k)] = group_sizes(groups.facet(k), s->of_text);
    } else {
      std::fprintf(stderr, "corvel-cli search: no rates per million characters: %s\n", why.c_str());
    }
  }
  SearchFacets facets = count_facets(groups, sizes ? &*sizes : nullptr, ids, hits, kinds);
  // The totals are the search's, also for author lines that name no text.
  facets.texts = summary_of(result).texts;
  facets.hits = summary_of(result).hits;
  ReproductionStamp stamp;
  stamp.query = to_utf8(typed);
  stamp.term = to_utf8(normalised);
  stamp.kind = o.kind;
  stamp.data = data_folder_stamp(corpus);
  stamp.scope = scope.stamp_text(corpus);
  if (o.format == "csv") {
    write_out((o.bom ? std::string(kUtf8ByteOrderMark) : std::string()) + facets_csv(groups, facets, stamp));
  } else {
    write_out(facets_json(groups, facets, stamp, scope.resolved.label));
  }
  return 0;
}

// The query parsed; a refused one says why and where, on one line, the
// place marked with ▶ in the query as typed.
Query parsed_query(const std::u16string& typed) {
  ParsedQuery parsed = parse_query(typed);
  if (parsed.query) return std::move(*parsed.query);
  const QueryError& e = parsed.error;
  const size_t at = std::min<size_t>(e.position, typed.size());
  size_t character = 0;
  for (size_t i = 0; i < at; ++i)
    if (!(typed[i] >= 0xDC00 && typed[i] <= 0xDFFF)) ++character;
  throw CommandError("the query is refused at character " + std::to_string(character + 1) + ": " +
                     to_utf8(e.message) + " (" + to_utf8(typed.substr(0, at)) + "\u25B6" + to_utf8(typed.substr(at)) +
                     ")");
}

nlohmann::ordered_json plan_json(const QueryExplain& explain) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (const QueryStep& step : explain.steps) {
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    for (const PhraseComponent& c : step.explain.components)
      components.push_back({{"units", text(c.units)},
                            {"pair", c.pair},
                            {"by_candidate", c.by_candidate},
                            {"estimated_bytes", c.estimated_bytes},
                            {"read_bytes", c.read_bytes}});
    nlohmann::ordered_json s;
    s["phrase"] = text(step.phrase);
    s["term"] = step.term;
    s["negated"] = step.negated;
    s["scope_texts"] = step.scope ? nlohmann::ordered_json(*step.scope) : nlohmann::ordered_json();
    s["texts"] = step.texts;
    s["cost_bytes"] = step.cost.absent ? 0 : step.cost.bytes;
    if (step.in_store) {
      s["in_store"] = true;
      s["store_units"] = step.store_units;
    } else {
      s["planned"] = step.explain.planned;
      s["estimated_bytes"] = step.explain.estimated_bytes;
      s["read_bytes"] = step.explain.read_bytes;
      s["components"] = std::move(components);
    }
    steps.push_back(std::move(s));
  }
  nlohmann::ordered_json plan;
  plan["steps"] = std::move(steps);
  plan["candidates"] = explain.candidates;
  if (!explain.boundaries_from.empty()) {
    plan["lines_from"] = explain.boundaries_from;
    plan["texts_with_lines_read"] = explain.boundary_texts;
  }
  plan["estimated_bytes"] = explain.estimated_bytes();
  plan["read_bytes"] = explain.read_bytes();
  return plan;
}

// A query on the loaded catalogue, with the index's store when there is a
// sound one (lines and stanzas, and few candidates' terms, read there).
int run_query(const SearchOptions& o, const std::string& catalogue_path, const std::u16string& typed) {
  const Query query = parsed_query(typed);
  DDir dir;
  if (!dir.open(catalogue_path)) throw CommandError("cannot read catalogue " + catalogue_path + ": " + dir.open_error());
  const CliScope scope = resolve_cli_scope(dir, nullptr, o.scopes);
  TextIndex index;
  SearchableTextStore store;
  const std::string posting_file = index_posting_file(catalogue_path, "");
  const bool have_store = index.open(index_word_file(catalogue_path, ""), posting_file) == IndexStatus::Ok &&
                          open_searchable_text_store(store, index, posting_file) == SearchableTextStore::OpenResult::kOk;
  CatalogueQueryOptions options;
  options.store = have_store ? &store : nullptr;
  options.scope = scope.scope();
  QueryExplain explain;
  if (o.explain) options.explain = &explain;
  QueryResult found;
  if (!o.count_only && o.context < 0) options.spans = &found;
  CatalogueSearchResult result;
  std::u16string refusal;
  const IndexStatus status = query_full_text_search(dir, query, result, &refusal, options);
  if (status != IndexStatus::Ok) throw CommandError(std::string(status_text(status)) + " for " + catalogue_path);
  if (!refusal.empty()) throw CommandError(to_utf8(refusal));
  const std::u16string as_parsed = query_text(query);
  if (o.context >= 0) {
    ReproductionStamp stamp;
    stamp.query = to_utf8(typed);
    stamp.term = to_utf8(as_parsed);
    stamp.kind = o.kind;
    stamp.data = data_folder_stamp(dir);
    stamp.scope = scope.stamp_text(dir);
    const HitSelection selection = o.no_title_hits ? HitSelection::kBodyOnly : HitSelection::kAll;
    Concordance concordance(dir, result.lines, as_parsed, std::make_shared<QueryHitFinder>(query),
                            static_cast<size_t>(o.context), selection);
    if (o.format == "csv")
      write_out((o.bom ? std::string(kUtf8ByteOrderMark) : std::string()) + concordance_csv(dir, concordance, stamp));
    else
      write_out(concordance_json(dir, concordance, stamp, summary_of(result)));
    return 0;
  }
  nlohmann::ordered_json out;
  if (!o.count_only) out["query"] = text(as_parsed);
  add_scope(out, scope);
  const ResultSummary counts = summary_of(result);
  out["texts"] = counts.texts;
  out["hits"] = counts.hits;
  if (o.repeat > 0) {
    const SearchTimes times = time_search(static_cast<size_t>(o.repeat), [&] {
      const ParsedQuery again = parse_query(typed);
      CatalogueSearchResult r;
      std::u16string refused;
      CatalogueQueryOptions plain;
      plain.store = options.store;
      plain.scope = options.scope;
      if (again.query) query_full_text_search(dir, *again.query, r, &refused, plain);
    });
    out["median_us"] = std::round(times.median_us * 10) / 10;
    out["min_us"] = std::round(times.min_us * 10) / 10;
  }
  if (o.explain) out["plan"] = plan_json(explain);
  if (!o.count_only) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (size_t k = 0; k < found.texts.size(); ++k) {
      nlohmann::ordered_json spans = nlohmann::ordered_json::array();
      for (uint32_t s = found.span_at[k]; s < found.span_at[k + 1]; ++s)
        spans.push_back({found.spans[s].start, found.spans[s].end - found.spans[s].start});
      rows.push_back({{"line", found.texts[k]}, {"hits", found.hits[k]}, {"spans", std::move(spans)}});
    }
    out["results"] = std::move(rows);
  }
  print(out);
  return 0;
}

int run_search(const SearchOptions& o) {
  check_combination(o);
  const std::string folder = o.folder.empty() ? default_data_folder() : o.folder;
  if (o.kind == "similar") {
    refuse_mixed_builds(folder, "full");
    if (!o.facets.empty()) throw CommandError("--facets goes with the full-text, title and author searches");
    SimilarSearchOptions similar;
    similar.folder = folder;
    similar.term = o.term;
    similar.max_diff = o.max_diff;
    similar.indels = o.indels;
    similar.count_only = o.count_only;
    similar.repeat = o.repeat;
    DDir corpus;
    CliScope scope;
    if (!o.scopes.empty()) {
      const std::string corpus_path = in_folder(folder, "Veltar.sdc");
      if (!corpus.open(corpus_path)) throw CommandError("cannot read catalogue " + corpus_path + ": " + corpus.open_error());
      scope = resolve_cli_scope(corpus, nullptr, o.scopes);
      similar.scope = scope.scope();
      similar.scope_label = scope.resolved.label;
      similar.scope_lines = scope.resolved.line_count;
    }
    return run_similar_search(similar);
  }
  // Lines and counts come from the index; only timing the search bar's
  // search (--repeat) and the hits in context need the loaded catalogue.
  const bool scoped = !o.scopes.empty();
  const bool index_alone = o.kind != "query" && o.repeat == 0 && o.context < 0 && !o.variant_chars &&
                           o.reading == "revised" && !scoped && o.facets.empty();
  // One search in a process runs on this thread alone, unless
  // CORVEL_SEARCH_THREADS says otherwise: starting the search pool's
  // workers costs a process more than they save it on one search (whole
  // process, 1 thread against 15: 明月 4.4 against 6.0 ms on the sample
  // subset, 13.3 against 15.2 ms on the full folder, at half the CPU time).
  // Set before anything searches, as the pool takes its width at first use.
  if (index_alone) ::setenv("CORVEL_SEARCH_THREADS", "1", 0);
  const std::string catalogue_path = catalogue_to_search(folder, o.kind);
  refuse_mixed_builds(folder, o.kind);
  const std::u16string typed = term_from_argument("TERM", o.term);
  if (o.kind == "query") return run_query(o, catalogue_path, typed);
  const std::u16string normalised = normalise_query(typed);
  if (index_alone) return search_without_loading(catalogue_path, o.kind, normalised, o.count_only);
  DDir dir;
  if (!dir.open(catalogue_path)) throw CommandError("cannot read catalogue " + catalogue_path + ": " + dir.open_error());
  // A scope is named in the corpus catalogue's terms; the author search
  // runs on the author catalogue and takes it through that one's lines.
  std::unique_ptr<DDir> corpus_for_authors;
  const std::string corpus_path = in_folder(folder, "Veltar.sdc");
  if (o.kind == "author" && (scoped || !o.facets.empty())) {
    corpus_for_authors = std::make_unique<DDir>();
    if (!corpus_for_authors->open(corpus_path))
      throw CommandError("cannot read catalogue " + corpus_path + ": " + corpus_for_authors->open_error());
  }
  DDir& corpus = corpus_for_authors ? *corpus_for_authors : dir;
  const CliScope scope = resolve_cli_scope(corpus, o.kind == "author" ? &dir : nullptr, o.scopes);
  if (!o.facets.empty()) return print_facets(dir, corpus, catalogue_path, typed, normalised, o, scope);
  if (o.context >= 0) return print_hits_in_context(dir, catalogue_path, typed, normalised, o, scope);
  if (o.variant_chars) return print_variant_search(dir, catalogue_path, normalised, o, scope);
  if (o.reading != "revised") return print_reading_search(dir, catalogue_path, normalised, o, scope);
  if (o.repeat > 0) return print_timed_counts(dir, catalogue_path, o.kind, typed, o.repeat, scope);
  return print_scoped_results(dir, catalogue_path, normalised, o, scope);
}

}  // namespace

Run declare_search(CLI::App& command) {
  auto o = std::make_shared<SearchOptions>();
  add_data_option(command, o->folder);
  add_choice_option(command, "--kind", o->kind, {"full", "title", "author", "similar", "query"},
                    "the full text (the default), the titles, the authors, the full text with a few characters "
                    "changed (相似檢索), or a 組合檢索 query of the full text");
  CLI::Option* count = add_switch(command, "--count", o->count_only, "print only {\"texts\", \"hits\"}");
  add_number_option(command, "--repeat", o->repeat, "a number of runs", 1, 1000000,
                    "time N more searches in the same process (median_us, min_us)")
      ->needs(count);
  CLI::Option* context =
      add_number_option(command, "--context", o->context, "a number of characters", 0, kMaxContext,
                        "every hit with up to N characters either side and a reproduction stamp (full text or query)")
          ->excludes(count);
  CLI::Option* format = add_choice_option(command, "--format", o->format, {"json", "csv"},
                                          "the hits in context or the statistics as JSON (the default) or CSV");
  add_switch(command, "--bom", o->bom, "begin the CSV with a byte order mark, for spreadsheets")->needs(format);
  add_switch(command, "--no-title-hits", o->no_title_hits,
             "leave out the hits in the texts' titles and author lines")
      ->needs(context);
  add_switch(command, "--variant-chars", o->variant_chars,
             "search the variant forms of the term's characters too (異體字通檢; full text only)");
  add_repeated_option(command, "--scope", o->scopes, "KIND:NAME",
                      "only the texts of collection:NAME, line:L, dynasty:NAME or author:NAME (again: all at once)",
                      check_scope_word);
  add_text_option(command, "--facets", o->facets, "LIST",
                  "print the statistics by dynasty,collection,author,form,tune (any of them) instead")
      ->check([](const std::string& word) {
        try {
          facet_kinds_of(word);
        } catch (const CommandError& e) {
          return std::string(e.what());
        }
        return std::string();
      })
      ->excludes(count)
      ->excludes(context);
  add_number_option(command, "--max-diff", o->max_diff, "a number of characters", 0, 3,
                    "with --kind similar: how many characters may differ (default 1 up to 11 characters, 2 from 12)");
  add_switch(command, "--indels", o->indels,
             "with --kind similar: a character left out or put in counts as a difference too");
  add_choice_option(command, "--reading", o->reading, {"revised", "base", "either"},
                    "search the variant sites' revised reading (the default), the base reading or either (full text only)");
  add_switch(command, "--explain", o->explain,
             "print the plan: each phrase search, what it was narrowed to, the bytes estimated and read "
             "(--kind query)");
  add_positional(command, "TERM", o->term, "the term, or the query, as typed in the search bar");
  return [o, format] {
    o->format_given = format->count() > 0;
    return run_search(*o);
  };
}

}  // namespace corvel::cli
