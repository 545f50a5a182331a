// The query search on the demo data folder: the catalogue's answer with its
// hit column, the plan it reads by, the caller's scope, and the lines and
// stanzas from the store, from the texts when the store is missing or
// damaged (the same answer either way), and a refusal when there is
// neither.
#include "query/catalogue_query.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "corpus/base/byte_cursor.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/base/checked_blocks.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/searchable_text_store_build.h"
#include "corpus/index/text_index.h"
#include "fixture/demo_data.h"
#include "index_build.h"
#include "query/query_boundaries.h"
#include "query/query_hits.h"
#include "query/query_parser.h"
#include "text/decimal.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Query parsed(std::u16string_view typed) {
  ParsedQuery p = parse_query(typed);
  EXPECT_TRUE(p.query) << to_utf8(p.error.message);
  return p.query ? *p.query : Query();
}

class QuerySearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string((fs::temp_directory_path() / ("corvel-query-" + std::to_string(::getpid()))).string());
    std::string error;
    ASSERT_TRUE(fixture::write_demo_data(*folder_, &error)) << error;
    DDir catalogue;
    ASSERT_TRUE(catalogue.open(catalogue_path()));
    ASSERT_TRUE(build_catalogue_indexes(catalogue, nullptr, &error)) << error;
    ASSERT_TRUE(build_searchable_text_store(catalogue_path(), store_path(), &error)) << error;
  }
  static void TearDownTestSuite() {
    OpenIndexes::shared().clear();
    fs::remove_all(*folder_);
    delete folder_;
  }
  static std::string catalogue_path() { return *folder_ + "/Veltar.sdc"; }
  static std::string posting_file() { return index_posting_file(catalogue_path(), ""); }
  static std::string store_path() { return searchable_text_store_beside(posting_file()); }

  void SetUp() override {
    ASSERT_TRUE(catalogue_.open(catalogue_path()));
    ASSERT_EQ(index_.open(index_word_file(catalogue_path(), ""), posting_file()), IndexStatus::Ok);
    ASSERT_EQ(store_.open(store_path(), index_), SearchableTextStore::OpenResult::kOk);
  }

  // "line:hits ..." of the catalogue's answer, or the refusal.
  std::string answer(std::u16string_view typed, const SearchableTextStore* store, const TextScope* scope = nullptr) {
    CatalogueSearchResult result;
    std::u16string refusal;
    std::vector<uint32_t> hits;
    CatalogueQueryOptions options;
    options.store = store;
    options.scope = scope;
    options.line_hits = &hits;
    const IndexStatus status = query_full_text_search(catalogue_, parsed(typed), result, &refusal, options);
    if (status != IndexStatus::Ok) return "status " + std::to_string(static_cast<int>(status));
    if (!refusal.empty()) return "refused";
    std::string out;
    for (size_t k = 0; k < result.lines.size(); ++k) {
      if (!out.empty()) out += ' ';
      // The hit column the grid shows holds the same count.
      EXPECT_EQ(decimal_int(result.lines[k]->value_or_empty(catalogue_.column_count())), static_cast<int>(hits[k]));
      out += std::to_string(result.lines[k]->index()) + ":" + std::to_string(hits[k]);
    }
    int64_t sum = 0;
    for (uint32_t h : hits) sum += h;
    EXPECT_EQ(result.hit_count, sum);
    return out;
  }

  static std::string* folder_;
  DDir catalogue_;
  TextIndex index_;
  SearchableTextStore store_;
};
std::string* QuerySearchTest::folder_ = nullptr;

// The Heart Sutra's text: "色不異空，空不異色；色即是空，空即是色。" and the
// lines around it; the Daodejing's "道可道，非常道；…".
const char16_t* const kUnitQueries[] = {u"色 LINE 空", u"空 LINES/2 度", u"空 STANZA 苦厄",
                                        u"空 LINE -色", u"(空 色) WITHIN(line)", u"道 LINE 常"};

TEST_F(QuerySearchTest, LinesAndStanzas_FromTheStoreOrTheTexts_GiveOneAnswer) {
  for (const char16_t* q : kUnitQueries) {
    SCOPED_TRACE(to_utf8(q));
    const std::string from_store = answer(q, &store_);
    EXPECT_NE(from_store, "");
    EXPECT_NE(from_store, "refused");
    EXPECT_EQ(answer(q, nullptr), from_store);
  }
  EXPECT_EQ(answer(u"色 LINE 空", &store_), answer(u"空 LINE 色", &store_));
  // Without any source of lines the index search says so rather than
  // answer as if the texts had none.
  QuerySearchOptions none;
  const QueryResult refused = search_query(index_, parsed(u"色 LINE 空"), none);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.refusal, boundaries_refusal());
  EXPECT_TRUE(refused.texts.empty());
}

TEST_F(QuerySearchTest, DamageToTheStore_ChangesNoAnswer) {
  std::vector<std::string> truth;
  for (const char16_t* q : kUnitQueries) truth.push_back(answer(q, &store_));
  const std::vector<uint8_t> good = read_all(store_path());
  uint64_t table_at = 0;
  std::memcpy(&table_at, good.data() + good.size() - 64 + 32, 8);
  ByteCursor cursor(good.data(), good.size());
  ASSERT_TRUE(cursor.seek(table_at));
  BlockTable table;
  ASSERT_TRUE(table.read(cursor, good.size()));
  const std::string damaged_path = *folder_ + "/index/Damaged.stx";
  int set_aside = 0;
  for (const CheckedBlock& b : table.blocks()) {
    std::vector<uint8_t> bytes = good;
    bytes[static_cast<size_t>(b.offset + b.length / 2)] ^= 0x5A;
    write_all(damaged_path, bytes);
    SearchableTextStore store;
    if (store.open(damaged_path, index_) != SearchableTextStore::OpenResult::kOk) continue;
    for (size_t k = 0; k < std::size(kUnitQueries); ++k) EXPECT_EQ(answer(kUnitQueries[k], &store), truth[k]);
    set_aside += store.damaged();
  }
  EXPECT_GT(set_aside, 0);
  fs::remove(damaged_path);
}

TEST_F(QuerySearchTest, TheAnswerAndItsHitColumn) {
  // Line numbers of the demo catalogue: the Heart Sutra's text and the two
  // of the Daodejing.
  const std::string heart = answer(u"觀自在", &store_);
  ASSERT_NE(heart.find(':'), std::string::npos);
  const std::string heart_line = heart.substr(0, heart.find(':'));
  EXPECT_EQ(answer(u"空 色", &store_), heart_line + ":10");  // 空 6 times, 色 4 times
  EXPECT_EQ(answer(u"色即是空 | 空即是色", &store_), heart_line + ":2");
  // 色不異空, 空不異色, 色即是空, 空即是色: the pairs two apart.
  EXPECT_EQ(answer(u"色 NEAR/2 空", &store_), heart_line + ":4");
  EXPECT_EQ(answer(u"色 NEAR/1 空", &store_), "");
  EXPECT_EQ(answer(u"道 -德", &store_).find(':'), answer(u"道可道", &store_).find(':'));
  EXPECT_EQ(answer(u"色 -空", &store_), "");
  EXPECT_EQ(answer(u"故鄉 | 明月", &store_), "");
}

TEST_F(QuerySearchTest, TheScope_NarrowsTheAnswerToItsTexts) {
  const std::string all = answer(u"德 | 空", &store_);
  const uint32_t first = static_cast<uint32_t>(std::stoul(all.substr(0, all.find(':'))));
  const TextScope only_first = TextScope::of_ranges({{first, first + 1}});
  EXPECT_EQ(answer(u"德 | 空", &store_, &only_first), all.substr(0, all.find(' ')));
  const TextScope nothing = TextScope::of_ranges({});
  EXPECT_EQ(answer(u"德 | 空", &store_, &nothing), "");
}

TEST_F(QuerySearchTest, ThePlan_SearchesTheCheapestFirstAndNarrowsTheRest) {
  QueryExplain explain;
  QuerySearchOptions options;
  options.explain = &explain;
  const QueryResult r = search_query(index_, parsed(u"是 觀自在 -舍利"), options);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(explain.steps.size(), 3u);
  // The cheaper operand over every text, the other only within what it
  // found, the NOT term last within what both left.
  EXPECT_FALSE(explain.steps[0].scope);
  EXPECT_LE(explain.steps[0].cost.bytes, explain.steps[1].cost.bytes);
  EXPECT_EQ(explain.steps[1].scope, explain.steps[0].texts);
  EXPECT_TRUE(explain.steps[2].negated);
  EXPECT_EQ(explain.steps[2].scope, explain.steps[1].texts);
  EXPECT_EQ(to_utf8(explain.steps[2].phrase), "舍利");
  EXPECT_GT(explain.read_bytes(), 0u);
  EXPECT_EQ(explain.candidates, 1u);
  EXPECT_TRUE(r.texts.empty());  // the Heart Sutra has 舍利子
}

}  // namespace
}  // namespace corvel
