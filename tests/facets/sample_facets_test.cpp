// The statistics, the scope and the tree's counts of full-text searches on
// the sample subset, held against a recount made here from the stored
// texts: each text's units are cut from its stored text (the index's source
// transform, folded), a query's hits are counted by sliding it along them,
// and each text's groups are read from the catalogue the way the grids and
// the tree name them. Queries are 1 to 6 units cut from the texts at
// random (a fixed seed, so a failure repeats).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "corpus/authors/author_parse.h"
#include "corpus/base/catalogue_paths.h"
#include "text/fold.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/facets/facet_counts.h"
#include "corpus/facets/facet_narrowing.h"
#include "corpus/facets/search_scope.h"
#include "corpus/facets/text_form.h"
#include "corpus/facets/text_groups.h"
#include "corpus/facets/text_size_cache.h"
#include "corpus/facets/text_sizes.h"
#include "corpus/facets/tree_hit_counts.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/index_fingerprint.h"
#include "text/index_unit.h"
#include "corpus/index/index_writer.h"
#include "text/search_alphabet.h"
#include "corpus/index/text_index.h"
#include "corpus/results/concordance.h"
#include "text/decimal.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel {
namespace {

const std::string kData = CORVEL_SAMPLE_DATA;
constexpr int kQueries = 50;

using Units = std::vector<std::u16string>;

// What the test knows of each line without the code under test.
struct Oracle {
  std::vector<Units> units;  // per line: its text's folded units (none without a text of its own)
  std::vector<std::u16string> dynasty, author, path, form, book;
  std::vector<std::vector<AuthorPair>> pairs;  // every attribution of the line's own field
};

// The names from the root's child down to the line's book.
std::vector<std::u16string> tree_names(const TLine& line) {
  std::vector<std::u16string> names;
  for (const TElement* e = enclosing_book(&line); e && e->parent(); e = e->parent()) names.insert(names.begin(), e->name());
  return names;
}

std::u16string joined(const std::vector<std::u16string>& names) {
  std::u16string s;
  for (const std::u16string& n : names) s += (s.empty() ? u"" : u" / ") + n;
  return s;
}

Oracle read_oracle(const DDir& dir) {
  Oracle o;
  const size_t n = static_cast<size_t>(dir.line_count());
  o.units.resize(n);
  o.dynasty.resize(n);
  o.author.resize(n);
  o.path.resize(n);
  o.form.resize(n);
  o.book.resize(n);
  o.pairs.resize(n);
  LineTextReader reader(dir);
  AuthorRules rules;
  rules.author_column = dir.author_column();
  rules.years_mode = dir.years_mode() == kMulYears ? kMulYears : kSimpleYears;
  for (size_t i = 0; i < n; ++i) {
    const TLine& line = *dir.line(static_cast<int>(i));
    if (text_of_line(dir, static_cast<int>(i)).line == static_cast<int>(i))
      o.units[i] = unit_strings(fold(full_text_source(reader.text(static_cast<int>(i)))));
    const LineAttribution a = line_attribution(dir, line);
    o.dynasty[i] = a.dynasty.empty() ? std::u16string(kNoDynasty) : a.dynasty;
    o.pairs[i] = parse_authors(line, rules);
    // The first attribution: the line's own, else its text-level line's
    // (the nearest line at or above it keyed "C…"). A name may hold "、".
    std::vector<AuthorPair> first = o.pairs[i];
    for (int k = static_cast<int>(i); first.empty() && k >= 0; --k) {
      const TLine& above = *dir.line(k);
      if (DirBase::column_value(above, 0).starts_with(u"C")) first = parse_authors(above, rules);
      if (DirBase::column_value(above, 0).starts_with(u"C")) break;
    }
    o.author[i] = first.empty() ? std::u16string(kUnknownAuthor) : first.front().author;
    const std::vector<std::u16string> names = tree_names(line);
    o.path[i] = joined(names);
    std::u16string_view form;
    for (size_t k = names.size(); k-- > 0 && form.empty();) form = form_marked_by(names[k]);
    o.form[i] = std::u16string(form.empty() ? kProseForm : form);
    if (const TBook* b = enclosing_book(&line)) o.book[i] = b->name();
  }
  return o;
}

uint32_t occurrences(const Units& text, const Units& query) {
  uint32_t n = 0;
  if (query.empty() || text.size() < query.size()) return 0;
  for (size_t at = 0; at + query.size() <= text.size(); ++at)
    if (std::equal(query.begin(), query.end(), text.begin() + static_cast<std::ptrdiff_t>(at))) ++n;
  return n;
}

struct Recount {
  std::vector<uint32_t> lines, hits;
};

Recount recount(const Oracle& o, const Units& query) {
  Recount r;
  for (size_t i = 0; i < o.units.size(); ++i)
    if (const uint32_t n = occurrences(o.units[i], query)) {
      r.lines.push_back(static_cast<uint32_t>(i));
      r.hits.push_back(n);
    }
  return r;
}

std::u16string concat(const Units& units) {
  std::u16string s;
  for (const std::u16string& u : units) s += u;
  return s;
}

std::vector<uint32_t> ids_of(const CatalogueSearchResult& r) {
  std::vector<uint32_t> ids;
  for (const TLine* l : r.lines) ids.push_back(static_cast<uint32_t>(l->index()));
  return ids;
}

class SampleFacets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kData + "/Veltar.sdc")) return;
    // The size cache goes to a folder of the test's own.
    cache_ = std::filesystem::temp_directory_path() / ("corvel-facets-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(cache_);
    ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    dir_ = new DDir;
    ASSERT_TRUE(dir_->open(kData + "/Veltar.sdc"));
    authors_ = new DDir;
    ASSERT_TRUE(authors_->open(author_catalogue_file(kData + "/Veltar.sdc")));
    oracle_ = new Oracle(read_oracle(*dir_));
    groups_ = new TextGroups(TextGroups::build(*dir_));
    std::mt19937 random(27);
    std::vector<size_t> with_text;
    for (size_t i = 0; i < oracle_->units.size(); ++i)
      if (!oracle_->units[i].empty()) with_text.push_back(i);
    queries_ = new std::vector<Units>;
    while (queries_->size() < kQueries) {
      const Units& text = oracle_->units[with_text[random() % with_text.size()]];
      const size_t length = 1 + random() % 6;
      if (text.size() < length) continue;
      const size_t at = random() % (text.size() - length + 1);
      queries_->emplace_back(text.begin() + static_cast<std::ptrdiff_t>(at),
                             text.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
  }
  static void TearDownTestSuite() {
    delete queries_;
    delete groups_;
    delete oracle_;
    delete authors_;
    delete dir_;
    if (!cache_.empty()) std::filesystem::remove_all(cache_);
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "no sample data at " << kData;
  }

  CatalogueSearchResult search(const Units& query, const TextScope* scope = nullptr) {
    CatalogueSearchResult r;
    EXPECT_EQ(full_text_search(*dir_, normalise_query(concat(query)), r, scope), IndexStatus::Ok);
    return r;
  }
  // The sizes of the sample's index, or of a copy of it in `folder`.
  TextSizes sizes(bool use_store = true, const std::string& folder = {}) {
    std::string why;
    const std::string words = folder.empty() ? index_word_file(dir_->path(), "") : folder + "/Veltar.wdx";
    const std::string postings = folder.empty() ? index_posting_file(dir_->path(), "") : folder + "/Veltar.ndx";
    std::optional<TextSizes> s =
        load_text_sizes(words, postings, static_cast<uint32_t>(dir_->line_count()), &why, use_store);
    EXPECT_TRUE(s) << why;
    return s ? *s : TextSizes();
  }

  static inline std::filesystem::path cache_;
  static inline DDir* dir_ = nullptr;
  static inline DDir* authors_ = nullptr;
  static inline Oracle* oracle_ = nullptr;
  static inline TextGroups* groups_ = nullptr;
  static inline std::vector<Units>* queries_ = nullptr;
};

// The name a recount files a line under, per facet (the collection facet
// by its path, so that a book and a part of one name stay apart).
std::u16string oracle_group(const Oracle& o, const TextGroups& groups, FacetKind kind, uint32_t line) {
  switch (kind) {
    case FacetKind::kDynasty: return o.dynasty[line];
    case FacetKind::kAuthor: return o.dynasty[line] + u"|" + o.author[line];
    case FacetKind::kCollection: return o.path[line];
    case FacetKind::kForm: return o.form[line];
    case FacetKind::kTune: {
      // The tune comes from the title alone; the recount checks that the
      // texts are counted under the tune their groups name.
      const uint32_t g = groups.facet(kind).group_of(line);
      return g == kNoGroup ? std::u16string() : fold(groups.facet(kind).names[g]);
    }
  }
  return {};
}

std::u16string table_group(const TextGroups& groups, FacetKind kind, uint32_t group) {
  const FacetGroups& g = groups.facet(kind);
  switch (kind) {
    case FacetKind::kAuthor: return g.details[group] + u"|" + g.names[group];
    case FacetKind::kCollection: {
      std::u16string path = g.names[group];
      for (uint32_t p = g.parents[group]; p != kNoGroup; p = g.parents[p]) path = g.names[p] + u" / " + path;
      return path;
    }
    case FacetKind::kTune: return fold(g.names[group]);
    default: return g.names[group];
  }
}

TEST_F(SampleFacets, EveryFacet_MatchesARecountAndAddsUpToTheTotals) {
  const TextSizes s = sizes();
  GroupSizeTable table;
  for (const FacetKind k : kAllFacetKinds) table.of_facet[facet_slot(k)] = group_sizes(groups_->facet(k), s.of_text);
  // Group characters from the stored texts, independently of the posting
  // file the sizes were read from.
  std::array<std::map<std::u16string, uint64_t>, kFacetKindCount> characters;
  for (uint32_t line = 0; line < oracle_->units.size(); ++line)
    for (const FacetKind k : kAllFacetKinds) {
      const std::u16string key = oracle_group(*oracle_, *groups_, k, line);
      if (key.empty()) continue;
      characters[facet_slot(k)][key] += oracle_->units[line].size();
      if (k == FacetKind::kCollection)  // every ancestor holds the book's characters too
        for (size_t cut = key.rfind(u" / "); cut != std::u16string::npos && cut > 0; cut = key.rfind(u" / ", cut - 1))
          characters[facet_slot(k)][key.substr(0, cut)] += oracle_->units[line].size();
    }

  for (const Units& query : *queries_) {
    SCOPED_TRACE(to_utf8(concat(query)));
    const CatalogueSearchResult r = search(query);
    const Recount expected = recount(*oracle_, query);
    ASSERT_EQ(ids_of(r), expected.lines);
    ASSERT_EQ(r.line_hits, expected.hits);
    const SearchFacets facets = count_facets(*groups_, &table, ids_of(r), r.line_hits, kAllFacetKinds);
    EXPECT_EQ(facets.texts, r.text_count);
    EXPECT_EQ(facets.hits, r.hit_count);
    for (const FacetTable& t : facets.tables) {
      SCOPED_TRACE(std::string(facet_name(t.kind)));
      std::map<std::u16string, std::pair<int64_t, int64_t>> want, got;
      for (size_t k = 0; k < expected.lines.size(); ++k) {
        std::u16string key = oracle_group(*oracle_, *groups_, t.kind, expected.lines[k]);
        if (key.empty()) continue;
        for (;;) {
          want[key].first += 1;
          want[key].second += expected.hits[k];
          const size_t cut = t.kind == FacetKind::kCollection ? key.rfind(u" / ") : std::u16string::npos;
          if (cut == std::u16string::npos) break;
          key.resize(cut);
        }
      }
      int64_t top_texts = 0, top_hits = 0;
      for (const FacetRow& row : t.rows) {
        const std::u16string key = table_group(*groups_, t.kind, row.group);
        got[key] = {row.texts, row.hits};
        if (groups_->facet(t.kind).parents[row.group] == kNoGroup) {
          top_texts += row.texts;
          top_hits += row.hits;
        }
        const uint64_t chars = characters[facet_slot(t.kind)][key];
        EXPECT_EQ(row.characters, chars) << to_utf8(key);
        EXPECT_NEAR(row.per_million, static_cast<double>(row.hits) / static_cast<double>(chars) * 1e6, 1e-9)
            << to_utf8(key);
      }
      EXPECT_EQ(got, want);
      if (t.kind != FacetKind::kTune) {
        EXPECT_EQ(top_texts, r.text_count);
        EXPECT_EQ(top_hits, r.hit_count);
      }
    }
  }
}

// Each way to the sizes gives the stored texts' unit counts: the
// searchable-text store, the posting file walked, the size cache. A
// damaged store or cache is passed over for the next way, with the same
// sizes.
TEST_F(SampleFacets, TextSizes_EqualTheStoredTextsWhateverSideFileIsDamaged) {
  const TextSizes from_store = sizes();
  EXPECT_EQ(from_store.origin, TextSizeOrigin::kTextStore);
  ASSERT_EQ(from_store.of_text.size(), oracle_->units.size());
  for (size_t i = 0; i < oracle_->units.size(); ++i) ASSERT_EQ(from_store.of_text[i], oracle_->units[i].size()) << i;

  // A copy of the index whose store is damaged: the posting file is
  // walked, and the walk kept in the cache.
  const std::filesystem::path copy = cache_ / "index-copy";
  std::filesystem::create_directories(copy);
  const std::filesystem::path index_folder = std::filesystem::path(dir_->path()).parent_path() / "index";
  for (const char* name : {"Veltar.wdx", "Veltar.ndx", "Veltar.stx"})
    std::filesystem::copy_file(index_folder / name, copy / name, std::filesystem::copy_options::overwrite_existing);
  {
    std::fstream f(copy / "Veltar.stx", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-70, std::ios::end);  // inside the trailer
    f.put('\x7F');
  }
  const TextSizes walked = sizes(true, copy.string());
  EXPECT_EQ(walked.origin, TextSizeOrigin::kPostingFile);
  EXPECT_EQ(walked.of_text, from_store.of_text);
  EXPECT_EQ(sizes(false).origin, TextSizeOrigin::kCacheFile);

  TextIndex index;
  ASSERT_EQ(index.open(index_word_file(dir_->path(), ""), index_posting_file(dir_->path(), "")), IndexStatus::Ok);
  const std::string cache = text_size_cache_path(index_posting_file(dir_->path(), ""), *index_fingerprint(index));
  const uintmax_t length = std::filesystem::file_size(cache);
  // A byte changed in the lead, the sizes, the table or the trailer, or
  // the file cut short: the sizes are walked again, the same.
  for (const uintmax_t at : {uintmax_t{3}, uintmax_t{16 + 4 * 100}, length - 60, length - 30, length - 1, length}) {
    SCOPED_TRACE(at);
    if (at == length) {
      std::filesystem::resize_file(cache, length - 8);
    } else {
      std::fstream f(cache, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(static_cast<std::streamoff>(at));
      const char c = static_cast<char>(f.get() ^ 0x5A);
      f.seekp(static_cast<std::streamoff>(at));
      f.put(c);
    }
    const TextSizes again = sizes(false);
    EXPECT_EQ(again.origin, TextSizeOrigin::kPostingFile);
    EXPECT_EQ(again.of_text, from_store.of_text);
    EXPECT_EQ(sizes(false).origin, TextSizeOrigin::kCacheFile);  // and written afresh
  }
  // A cache of another index (fingerprint) or another catalogue (count) is
  // not believed.
  const uint32_t texts = static_cast<uint32_t>(from_store.of_text.size());
  EXPECT_FALSE(read_text_size_cache(cache, *index_fingerprint(index) + 1, texts));
  EXPECT_FALSE(read_text_size_cache(cache, *index_fingerprint(index), texts + 1));
}

// What a scope term means, worked out from the oracle.
bool in_scope(const Oracle& o, const DDir& dir, const ScopeTerm& term, uint32_t line) {
  switch (term.kind) {
    case ScopeKind::kLine: {
      if (line == static_cast<uint32_t>(term.line)) return true;
      const TElement* e = dir.line(static_cast<int>(line));
      for (; e; e = e->parent())
        if (e->kind() == kLineKind && e->index() == term.line) return true;
      return false;
    }
    case ScopeKind::kCollection: {
      const std::u16string path = u" / " + o.path[line] + u" / ";
      return path.find(u" / " + term.name + u" / ") != std::u16string::npos;
    }
    case ScopeKind::kDynasty:
      return std::any_of(o.pairs[line].begin(), o.pairs[line].end(), [&](const AuthorPair& p) { return p.dynasty == term.name; });
    case ScopeKind::kAuthor:
      return std::any_of(o.pairs[line].begin(), o.pairs[line].end(), [&](const AuthorPair& p) { return p.author == term.name; });
  }
  return false;
}

ScopeTerm term(ScopeKind kind, std::u16string name, int line = -1) {
  ScopeTerm t;
  t.kind = kind;
  t.name = std::move(name);
  t.line = line;
  return t;
}

TEST_F(SampleFacets, ScopedSearch_EqualsTheUnscopedSearchFilteredAfterwards) {
  // A line with child lines in the subset: its scope takes them too.
  int parent_line = -1;
  for (int i = 0; i < dir_->line_count() && parent_line < 0; ++i)
    if (dir_->line(i)->child_count() > 0) parent_line = i;
  ASSERT_GE(parent_line, 0);
  const std::vector<std::vector<ScopeTerm>> scopes = {
      {term(ScopeKind::kCollection, u"詩經")},
      {term(ScopeKind::kCollection, u"全唐詩補遺")},
      {term(ScopeKind::kCollection, u"花間集")},
      {term(ScopeKind::kLine, u"", parent_line)},
      {term(ScopeKind::kLine, u"", 3)},
      {term(ScopeKind::kDynasty, u"唐")},
      {term(ScopeKind::kDynasty, u"元")},
      {term(ScopeKind::kAuthor, u"王禹偁")},
      {term(ScopeKind::kAuthor, u"柳永")},
      {term(ScopeKind::kDynasty, u"宋"), term(ScopeKind::kCollection, u"全宋詞")},
      {term(ScopeKind::kDynasty, u"宋"), term(ScopeKind::kAuthor, u"徐鉉")},
      {term(ScopeKind::kCollection, u"楚辭"), term(ScopeKind::kLine, u"", parent_line)},
      {term(ScopeKind::kCollection, u"全宋詞"), term(ScopeKind::kDynasty, u"唐")},  // none at all
  };
  for (const std::vector<ScopeTerm>& terms : scopes) {
    auto resolved = resolve_scope(*dir_, terms);
    ASSERT_TRUE(std::holds_alternative<ResolvedScope>(resolved));
    const ResolvedScope& scope = std::get<ResolvedScope>(resolved);
    SCOPED_TRACE(to_utf8(scope.label));
    auto inside = [&](uint32_t line) {
      return std::all_of(terms.begin(), terms.end(), [&](const ScopeTerm& t) { return in_scope(*oracle_, *dir_, t, line); });
    };
    uint32_t lines_inside = 0;
    for (uint32_t l = 0; l < oracle_->units.size(); ++l) lines_inside += inside(l);
    EXPECT_EQ(scope.line_count, lines_inside);
    for (const Units& query : *queries_) {
      SCOPED_TRACE(to_utf8(concat(query)));
      const CatalogueSearchResult all = search(query), scoped = search(query, &scope.scope);
      std::vector<uint32_t> want_lines, want_hits;
      for (size_t k = 0; k < all.lines.size(); ++k)
        if (inside(static_cast<uint32_t>(all.lines[k]->index()))) {
          want_lines.push_back(static_cast<uint32_t>(all.lines[k]->index()));
          want_hits.push_back(all.line_hits[k]);
        }
      ASSERT_EQ(ids_of(scoped), want_lines);
      EXPECT_EQ(scoped.line_hits, want_hits);
    }
  }
}

// The title and author searches take the same scope: the author search
// through the author catalogue's lines.
TEST_F(SampleFacets, TitleAndAuthorSearches_TakeTheScope) {
  const std::vector<ScopeTerm> terms = {term(ScopeKind::kDynasty, u"宋")};
  const ResolvedScope scope = std::get<ResolvedScope>(resolve_scope(*dir_, terms));
  const std::vector<int32_t> corpus_line_of = corpus_lines_of_author_catalogue(*authors_);
  ASSERT_EQ(corpus_line_of.size(), static_cast<size_t>(authors_->line_count()));
  const TextScope author_scope = scope_for_author_catalogue(scope.scope, corpus_line_of);
  for (const auto& [term_text, by_author] : {std::pair{u"春", false}, std::pair{u"山", false},
                                             std::pair{u"王", true}, std::pair{u"柳", true}}) {
    SCOPED_TRACE(to_utf8(term_text));
    {
      DirBase& dir = by_author ? static_cast<DirBase&>(*authors_) : *dir_;
      auto run = by_author ? author_search : title_search;
      CatalogueSearchResult all, scoped;
      ASSERT_EQ(run(dir, normalise_query(term_text), all, nullptr), IndexStatus::Ok);
      ASSERT_EQ(run(dir, normalise_query(term_text), scoped, by_author ? &author_scope : &scope.scope), IndexStatus::Ok);
      std::vector<uint32_t> want;
      for (const TLine* l : all.lines) {
        const int corpus_line = by_author ? corpus_line_of[static_cast<size_t>(l->index())] : l->index();
        if (corpus_line >= 0 && in_scope(*oracle_, *dir_, terms[0], static_cast<uint32_t>(corpus_line)))
          want.push_back(static_cast<uint32_t>(l->index()));
      }
      EXPECT_EQ(ids_of(scoped), want);
      EXPECT_FALSE(want.empty());
    }
  }
}

TEST_F(SampleFacets, BadScopes_SayWhatIsWrongAndNameTheNearNames) {
  struct Case {
    ScopeTerm term;
    std::u16string near;  // one of the names the message must offer
  };
  const std::vector<Case> cases = {
      {term(ScopeKind::kDynasty, u"唐朝"), u"唐"},
      {term(ScopeKind::kAuthor, u"柳永永"), u"柳永"},
      {term(ScopeKind::kCollection, u"詩經國風"), u"詩經国风周南"},
      {term(ScopeKind::kCollection, u"全唐诗补遗"), u""},  // found: folded
      {term(ScopeKind::kLine, u"", 1 << 30), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.term.name));
    const auto resolved = resolve_scope(*dir_, std::vector<ScopeTerm>{c.term});
    if (c.term.kind == ScopeKind::kCollection && c.near.empty()) {
      ASSERT_TRUE(std::holds_alternative<ResolvedScope>(resolved));
      EXPECT_GT(std::get<ResolvedScope>(resolved).line_count, 0u);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ScopeError>(resolved));
    const ScopeError& e = std::get<ScopeError>(resolved);
    EXPECT_FALSE(e.message.empty());
    if (!c.near.empty()) {
      EXPECT_NE(std::find(e.near.begin(), e.near.end(), c.near), e.near.end());
      EXPECT_NE(e.message.find(to_utf8(c.near)), std::string::npos) << e.message;
    }
  }
}

// A click on groups narrows the result to the texts a recount files under
// them: within a facet any of the picks, across facets all of them.
TEST_F(SampleFacets, Narrowing_KeepsTheTextsOfThePickedGroups) {
  const CatalogueSearchResult r = search(Units{u"山"});
  const std::vector<uint32_t> ids = ids_of(r);
  const FacetGroups& dynasties = groups_->facet(FacetKind::kDynasty);
  const FacetGroups& collections = groups_->facet(FacetKind::kCollection);
  auto group_named = [](const FacetGroups& g, std::u16string_view name) {
    for (uint32_t k = 0; k < g.group_count(); ++k)
      if (g.names[k] == name) return k;
    return kNoGroup;
  };
  FacetNarrowing narrowing;
  narrowing.pick_only(FacetKind::kDynasty, group_named(dynasties, u"唐"));
  narrowing.toggle(FacetKind::kDynasty, group_named(dynasties, u"宋"));
  narrowing.pick_only(FacetKind::kCollection, group_named(collections, u"全唐詩"));
  EXPECT_EQ(narrowing.label(*groups_), u"唐、宋 · 全唐詩");
  const std::vector<uint32_t> kept = passing_entries(narrowing.test(*groups_), ids);
  std::vector<uint32_t> want;
  for (uint32_t k = 0; k < ids.size(); ++k) {
    const std::u16string& d = oracle_->dynasty[ids[k]];
    if ((d == u"唐" || d == u"宋") && oracle_->path[ids[k]].starts_with(u"全唐詩 / ")) want.push_back(k);
  }
  EXPECT_EQ(kept, want);
  EXPECT_FALSE(want.empty());
  // The same pick again clears its facet; toggling the last pick away too.
  narrowing.pick_only(FacetKind::kCollection, group_named(collections, u"全唐詩"));
  narrowing.toggle(FacetKind::kDynasty, group_named(dynasties, u"宋"));
  narrowing.toggle(FacetKind::kDynasty, group_named(dynasties, u"唐"));
  EXPECT_TRUE(narrowing.empty());
  EXPECT_EQ(passing_entries(narrowing.test(*groups_), ids).size(), ids.size());
}

TEST_F(SampleFacets, TreeCounts_AreTheHitsOfTheLinesUnderEachNode) {
  TreeHitCounts counts;
  counts.build(*dir_);
  const CatalogueSearchResult r = search(Units{u"月"});
  counts.set_result(ids_of(r), r.line_hits);
  std::map<int, uint32_t> hits_of_line;
  for (size_t k = 0; k < r.lines.size(); ++k) hits_of_line[r.lines[k]->index()] = r.line_hits[k];
  auto brute = [&](const TElement* top) {
    int64_t n = 0;
    std::vector<const TElement*> stack{top};
    while (!stack.empty()) {
      const TElement* e = stack.back();
      stack.pop_back();
      if (e->kind() == kLineKind && hits_of_line.contains(e->index())) n += hits_of_line[e->index()];
      for (int i = 0; i < e->child_count(); ++i)
        if (e->child(i)) stack.push_back(e->child(i));
    }
    return n;
  };
  for (int p = 0; p < dir_->part_count(); ++p) EXPECT_EQ(counts.hits_under(kPartKind, p), brute(dir_->part(p))) << p;
  for (int b = 0; b < dir_->book_count(); ++b) EXPECT_EQ(counts.hits_under(kBookKind, b), brute(dir_->book(b))) << b;
  for (int l = 0; l < dir_->line_count(); ++l) ASSERT_EQ(counts.hits_under(kLineKind, l), brute(dir_->line(l))) << l;
  EXPECT_EQ(counts.hits_under(kPartKind, 0), r.hit_count);
  counts.clear_result();
  EXPECT_EQ(counts.hits_under(kPartKind, 0), 0);
}

}  // namespace
}  // namespace corvel
