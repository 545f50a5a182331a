// The searchable-text store on the demo data folder: it holds each text's
// searchable text and structure as the module gives them, it is tied to its
// index, damage anywhere in it changes no answer, and a store that would
// disagree with the posting file is never written.
#include "corpus/index/searchable_text_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "corpus/base/byte_cursor.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/searchable_text_store_build.h"
#include "corpus/index/text_index.h"
#include "corpus/results/concordance.h"
#include "fixture/demo_data.h"
#include "index_build.h"
#include "text/decimal.h"
#include "text/search_alphabet.h"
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

// The demo data folder with its indexes and its store, made once.
class StoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string((fs::temp_directory_path() / ("corvel-store-" + std::to_string(::getpid()))).string());
    std::string error;
    ASSERT_TRUE(fixture::write_demo_data(*folder_, &error)) << error;
    DDir catalogue;
    ASSERT_TRUE(catalogue.open(catalogue_path()));
    ASSERT_TRUE(build_catalogue_indexes(catalogue, nullptr, &error)) << error;
    StoreBuildReport report;
    ASSERT_TRUE(build_searchable_text_store(catalogue_path(), store_path(), &error, &report)) << error;
    ASSERT_GT(report.units, 0u);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
  }
  static std::string catalogue_path() { return *folder_ + "/Veltar.sdc"; }
  static std::string posting_file() { return index_posting_file(catalogue_path(), ""); }
  static std::string store_path() { return searchable_text_store_beside(posting_file()); }

  void SetUp() override {
    ASSERT_TRUE(catalogue_.open(catalogue_path()));
    ASSERT_EQ(index_.open(index_word_file(catalogue_path(), ""), posting_file()), IndexStatus::Ok);
  }

  // Every text's searchable text, as the module makes it from the text.
  std::vector<SearchableText> texts() {
    std::vector<SearchableText> out(static_cast<size_t>(catalogue_.line_count()));
    LineTextReader reader(catalogue_);
    for (int i = 0; i < catalogue_.line_count(); ++i)
      if (decimal_int(DirBase::column_value(*catalogue_.line(i), 2)) > 0) out[static_cast<size_t>(i)] = SearchableText(reader.text(i));
    return out;
  }

  static std::string* folder_;
  DDir catalogue_;
  TextIndex index_;
};
std::string* StoreTest::folder_ = nullptr;

TEST_F(StoreTest, HoldsEveryTextsUnitsAndStructureAsTheModuleGivesThem) {
  SearchableTextStore store;
  ASSERT_EQ(store.open(store_path(), index_), SearchableTextStore::OpenResult::kOk);
  ASSERT_EQ(store.text_count(), static_cast<uint32_t>(catalogue_.line_count()));
  EXPECT_EQ(store.code_count(), index_.unit_count());
  EXPECT_EQ(store.code_bytes(), 2u);
  const std::vector<SearchableText> want = texts();
  uint64_t units = 0;
  for (uint32_t t = 0; t < store.text_count(); ++t) {
    SCOPED_TRACE(t);
    const SearchableText& text = want[t];
    ASSERT_EQ(store.length(t), text.unit_count());
    const std::optional<UnitCodes> codes = store.units(t);
    ASSERT_TRUE(codes.has_value());
    ASSERT_EQ(codes->size(), text.unit_count());
    for (size_t p = 0; p < codes->size(); ++p) {
      ASSERT_EQ(store.unit_of((*codes)[p]), text.folded_unit(p));
      ASSERT_EQ(store.code_of(text.folded_unit(p)), (*codes)[p]);
    }
    const std::optional<TextBoundaries> b = store.boundaries(t);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->title_end, text.title_end());
    EXPECT_EQ(b->body_start, text.body_start());
    EXPECT_EQ(b->line_starts, text.line_starts());
    EXPECT_EQ(b->paragraph_starts, text.paragraph_starts());
    units += text.unit_count();
  }
  EXPECT_EQ(store.unit_count(), units);
  EXPECT_FALSE(store.units(store.text_count()).has_value());
  EXPECT_EQ(store.length(store.text_count()), 0u);
  EXPECT_FALSE(store.code_of(u"\U0002A6D6").has_value());
  EXPECT_FALSE(store.damaged());
}

TEST_F(StoreTest, BelongsToItsIndexOnly) {
  SearchableTextStore store;
  TextIndex titles;
  ASSERT_EQ(titles.open(index_word_file(catalogue_path(), "Title"), index_posting_file(catalogue_path(), "Title")),
            IndexStatus::Ok);
  EXPECT_EQ(store.open(store_path(), titles), SearchableTextStore::OpenResult::kStale);
  EXPECT_FALSE(store.is_open());
  EXPECT_EQ(store.open(store_path() + ".none", index_), SearchableTextStore::OpenResult::kMissing);
  EXPECT_EQ(open_searchable_text_store(store, index_, posting_file()), SearchableTextStore::OpenResult::kOk);
}

// Damage in any region of the file: the store is refused, or set aside at
// the first block that does not match, and every answer is the one the
// texts give.
TEST_F(StoreTest, DamageAnywhere_ChangesNoAnswer) {
  const std::vector<uint8_t> good = read_all(store_path());
  SearchableTextStore intact;
  ASSERT_EQ(intact.open(store_path(), index_), SearchableTextStore::OpenResult::kOk);
  // The places to damage: the lead, a byte inside every region of the block
  // table (its first, middle and last bytes), the table itself, the trailer.
  std::vector<uint64_t> places = {0, 9, 12};
  ByteCursor cursor(good.data(), good.size());
  uint64_t table_at = 0;
  std::memcpy(&table_at, good.data() + good.size() - 64 + 32, 8);
  ASSERT_TRUE(cursor.seek(table_at));
  BlockTable table;
  ASSERT_TRUE(table.read(cursor, good.size()));
  for (const CheckedBlock& b : table.blocks())
    for (uint64_t at : {b.offset, b.offset + b.length / 2, b.offset + b.length - 1}) places.push_back(at);
  for (uint64_t at = table_at; at < good.size(); at += 13) places.push_back(at);
  places.push_back(good.size() - 1);

  const std::vector<std::u16string> terms = {normalise_query(u"經"), normalise_query(u"如是"), normalise_query(u"道")};
  auto body_counts = [&](const SearchableTextStore* store) {
    std::vector<size_t> out;
    for (const std::u16string& term : terms) {
      CatalogueSearchResult result;
      EXPECT_EQ(full_text_search(catalogue_, term, result), IndexStatus::Ok);
      Concordance c(catalogue_, result.lines, term, 5, HitSelection::kBodyOnly, store);
      out.push_back(c.row_count());
    }
    return out;
  };
  const std::vector<size_t> truth = body_counts(nullptr);
  EXPECT_EQ(body_counts(&intact), truth);
  const std::vector<SearchableText> want = texts();

  const std::string damaged_path = *folder_ + "/index/Damaged.stx";
  int refused = 0, set_aside = 0;
  for (uint64_t at : places) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> bytes = good;
    bytes[static_cast<size_t>(at)] ^= 0x5A;
    write_all(damaged_path, bytes);
    SearchableTextStore store;
    if (store.open(damaged_path, index_) != SearchableTextStore::OpenResult::kOk) {
      ++refused;
      continue;
    }
    EXPECT_EQ(body_counts(&store), truth);
    for (uint32_t t = 0; t < store.text_count(); ++t) {
      EXPECT_EQ(store.length(t), want[t].unit_count());
      const std::optional<UnitCodes> codes = store.units(t);
      if (!codes) continue;
      for (size_t p = 0; p < codes->size(); ++p) ASSERT_EQ(store.unit_of((*codes)[p]), want[t].folded_unit(p));
      const std::optional<TextBoundaries> b = store.boundaries(t);
      if (b) {
        EXPECT_EQ(b->line_starts, want[t].line_starts());
      }
    }
    set_aside += store.damaged();
  }
  // Every damaged byte was caught one way or the other.
  EXPECT_EQ(refused + set_aside, static_cast<int>(places.size()));
  EXPECT_GT(set_aside, 0);
  fs::remove(damaged_path);
}

// A text changed after its index was built: the units no longer match the
// posting file, the build says where, and no file is written.
TEST_F(StoreTest, UnitsThatDisagreeWithThePostingFile_AreNeverWritten) {
  const std::string copy = *folder_ + "-changed";
  fs::remove_all(copy);
  fs::copy(*folder_, copy, fs::copy_options::recursive);
  fs::remove(copy + "/index/Veltar.stx");
  // Swap two characters of a book text in place: same length, other units.
  for (const auto& entry : fs::directory_iterator(copy)) {
    if (entry.path().extension() != ".sdt" || entry.path().filename().string().rfind("Veltar", 0) == 0) continue;
    std::vector<uint8_t> bytes = read_all(entry.path().string());
    const std::u16string from = u"如是", to = u"是如";
    for (size_t i = 0; i + 4 <= bytes.size(); i += 2) {
      if (bytes[i] == (from[0] & 0xFF) && bytes[i + 1] == (from[0] >> 8) && bytes[i + 2] == (from[1] & 0xFF) &&
          bytes[i + 3] == (from[1] >> 8)) {
        bytes[i] = to[0] & 0xFF;
        bytes[i + 1] = to[0] >> 8;
        bytes[i + 2] = to[1] & 0xFF;
        bytes[i + 3] = to[1] >> 8;
      }
    }
    write_all(entry.path().string(), bytes);
  }
  std::string error;
  EXPECT_FALSE(build_searchable_text_store(copy + "/Veltar.sdc", copy + "/index/Veltar.stx", &error));
  EXPECT_NE(error.find("posting list"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(copy + "/index/Veltar.stx"));
  fs::remove_all(copy);
}

}  // namespace
}  // namespace corvel
