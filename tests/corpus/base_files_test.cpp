// Book text files and catalogue text stores.
#include <gtest/gtest.h>

#include <filesystem>

#include "corpus/texts/book_text.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/texts/text_store.h"
#include "test_files.h"
#include "text/utf16.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"

namespace corvel {
namespace {
using testing::Layout;
using testing::TempDir;

// A book file laid out by hand: two blocks, "甲乙" and "丙".
std::vector<uint8_t> hand_laid_book(uint32_t version) {
  Layout f;
  size_t table = 0;
  f.u32(version).u64_placeholder(table);
  f.units(u"甲乙").units(u"丙");  // blocks at 12 and 16, end 18
  f.set_here(table);
  f.u32(2).str(u"一").u32(12).str(u"二").u32(16).str(u"T0001").u32(18);
  return f.bytes();
}

TEST(BookText, ReadsBlocksOfAHandLaidFile) {
  TempDir dir;
  testing::write_bytes(dir.file("T0001.sdt"), hand_laid_book(10003));
  BookText b;
  ASSERT_TRUE(b.open_book(dir.path(), u"T0001"));
  EXPECT_EQ(b.path(), dir.file("T0001.sdt"));
  EXPECT_EQ(b.book_name(), u"T0001");
  EXPECT_EQ(b.stored_name(), u"T0001");
  ASSERT_EQ(b.block_count(), 2);
  EXPECT_EQ(b.block_name(1), u"二");
  EXPECT_EQ(b.block(0), u"甲乙");
  EXPECT_EQ(b.block(1), u"丙");  // the last block ends at the end value
  EXPECT_EQ(b.block(2), u"");
  EXPECT_EQ(b.block(-1), u"");
}

TEST(BookText, AddressedAsSdoReadFromSdt) {
  EXPECT_EQ(book_text_address("/d", u"T0001"), "/d/T0001.sdo");
  EXPECT_EQ(book_text_file("/d", u"T0001"), "/d/T0001.sdt");
  EXPECT_EQ(book_text_file("/d", u"T01\\T0001.v2"), "/d/T01/T0001.v2.sdt");
}

TEST(BookText, RefusesOtherVersionsAndMissingFiles) {
  TempDir dir;
  BookText b;
  EXPECT_FALSE(b.open_book(dir.path(), u"missing"));
  testing::write_bytes(dir.file("new.sdt"), hand_laid_book(10003));
  // Older forms are dropped; newer ones are forms this reader cannot know.
  for (uint32_t version : {10002u, 10004u, 20000u, 0xFFFFFFFFu}) {
    testing::write_bytes(dir.file("other.sdt"), hand_laid_book(version));
    EXPECT_FALSE(b.open_book(dir.path(), u"other")) << version;
  }
  ASSERT_TRUE(b.open_book(dir.path(), u"new"));
  EXPECT_FALSE(b.open_book(dir.path(), u"other"));  // the previous book is closed all the same
  EXPECT_FALSE(b.is_open());
  EXPECT_EQ(b.block_count(), 0);
  EXPECT_EQ(b.block(0), u"");
  EXPECT_EQ(b.book_name(), u"");
}

TEST(BookText, EmptyTableAndBadOffsets) {
  TempDir dir;
  {
    writers::BookTextRecord r;
    ASSERT_TRUE(writers::write_book_text(dir.file("empty.sdt"), r));
  }
  BookText b;
  ASSERT_TRUE(b.open_book(dir.path(), u"empty"));
  EXPECT_EQ(b.block_count(), 0);
  EXPECT_EQ(b.block(0), u"");

  // Block offsets that would cut the texts at other places: out of order,
  // not at the first block, or half a unit off.
  struct OffsetCase {
    const char* what;
    uint32_t first, second, third;
    bool opens;
  };
  for (const OffsetCase& c : {OffsetCase{"sound", 12, 14, 16, true}, OffsetCase{"an empty block", 12, 12, 16, true},
                              OffsetCase{"backwards", 16, 12, 14, false}, OffsetCase{"first not at 12", 14, 14, 16, false},
                              OffsetCase{"odd", 12, 15, 16, false}, OffsetCase{"past the end", 12, 14, 20, false}}) {
    Layout f;
    size_t table = 0;
    f.u32(10003).u64_placeholder(table).units(u"甲乙丙");
    f.set_here(table).u32(3).str(u"a").u32(c.first).str(u"b").u32(c.second).str(u"c").u32(c.third).str(u"").u32(18);
    testing::write_bytes(dir.file("offsets.sdt"), f.bytes());
    EXPECT_EQ(b.open_book(dir.path(), u"offsets"), c.opens) << c.what;
  }

  // The end must be where the table starts, and the table must end the
  // file: an end past the file, a byte after the table, or a catalogue put
  // where the book file belongs (its version and u64 look the same).
  const std::vector<uint8_t> sound = hand_laid_book(10003);
  std::vector<uint8_t> far_end = sound;
  far_end[far_end.size() - 4] = 0xA0;  // end 18 -> 160
  std::vector<uint8_t> padded = sound;
  padded.push_back(0);
  padded.push_back(0);
  writers::CatalogueRecord catalogue;
  catalogue.title = catalogue.name = u"測試藏";
  catalogue.columns = {u"經名"};
  catalogue.parts.resize(1);
  catalogue.parts[0].children = {{1, 0}};
  catalogue.books.resize(1);
  catalogue.books[0].name = u"T0001";
  ASSERT_TRUE(writers::write_catalogue(dir.file("catalogue.sdt"), catalogue));
  testing::write_bytes(dir.file("far_end.sdt"), far_end);
  testing::write_bytes(dir.file("padded.sdt"), padded);
  for (const char16_t* name : {u"far_end", u"padded", u"catalogue"}) {
    EXPECT_FALSE(b.open_book(dir.path(), name)) << to_utf8(name);
  }

  // A table offset past the end, and a count the file cannot hold.
  Layout g;
  g.u32(10003).u64(1 << 20).u32(0);
  testing::write_bytes(dir.file("far.sdt"), g.bytes());
  EXPECT_FALSE(b.open_book(dir.path(), u"far"));
  Layout h;
  h.u32(10003).u64(12).u32(0x7FFFFFFF).str(u"a").u32(0);
  testing::write_bytes(dir.file("count.sdt"), h.bytes());
  EXPECT_FALSE(b.open_book(dir.path(), u"count"));
}

TEST(BookText, WriterRoundTrip) {
  TempDir dir;
  writers::BookTextRecord r;
  r.blocks = {{u"序", u"¤L0001a01¤L如是我聞"}, {u"卷一", u""}, {u"卷二", u"一時佛在"}};
  r.file_name = u"T0001";
  ASSERT_TRUE(writers::write_book_text(dir.file("T0001.sdt"), r));
  BookText b;
  ASSERT_TRUE(b.open_file(dir.file("T0001.sdt")));
  ASSERT_EQ(b.block_count(), 3);
  EXPECT_EQ(b.block(0), u"¤L0001a01¤L如是我聞");
  EXPECT_EQ(b.block(1), u"");
  EXPECT_EQ(b.block(2), u"一時佛在");
}

TEST(TextStore, HandLaidStore) {
  TempDir dir;
  Layout f;
  f.u32(3).u32(20).u32(24).u32(24).u32(26).units(u"道德").units(u"經");
  testing::write_bytes(dir.file("s.sdt"), f.bytes());
  TextStore s;
  ASSERT_TRUE(s.open_store(dir.file("s.sdt")));
  EXPECT_EQ(s.text_count(), 3);
  EXPECT_EQ(s.text(0), u"道德");
  EXPECT_EQ(s.text(1), u"");
  EXPECT_EQ(s.text(2), u"經");
  EXPECT_EQ(s.text(3), std::nullopt);
  EXPECT_EQ(s.text(-1), std::nullopt);
}

TEST(TextStore, BadTablesAndOffsets) {
  TempDir dir;
  TextStore s;
  EXPECT_FALSE(s.open_store(dir.file("missing.sdt")));
  EXPECT_EQ(s.text(0), std::nullopt);
  Layout big;
  big.u32(1000).u32(8).u32(8);
  testing::write_bytes(dir.file("big.sdt"), big.bytes());
  EXPECT_FALSE(s.open_store(dir.file("big.sdt")));
  EXPECT_EQ(s.text_count(), 0);
  // A store is its table, then its texts one after another to the end of
  // the file: anything else would cut texts at other places, in silence.
  struct Case {
    const char* what;
    std::vector<uint32_t> table;  // count, offsets, end
    size_t extra_bytes;           // after the four bytes of "甲乙"
    bool opens;
  };
  for (const Case& c : {Case{"sound", {2, 16, 18, 20}, 0, true}, Case{"an empty text", {2, 16, 16, 20}, 0, true},
                        Case{"backwards", {2, 18, 16, 20}, 0, false}, Case{"end past the file", {2, 16, 18, 900}, 0, false},
                        Case{"first not after the table", {2, 18, 18, 20}, 0, false},
                        Case{"half a unit", {2, 16, 17, 20}, 0, false}, Case{"bytes after the end", {2, 16, 18, 20}, 2, false},
                        Case{"count one lower", {1, 16, 18, 20}, 0, false}}) {
    Layout f;
    for (uint32_t v : c.table) f.u32(v);
    f.units(u"甲乙");
    std::vector<uint8_t> bytes = f.bytes();
    bytes.resize(bytes.size() + c.extra_bytes, 0);
    testing::write_bytes(dir.file("bad.sdt"), bytes);
    EXPECT_EQ(s.open_store(dir.file("bad.sdt")), c.opens) << c.what;
  }
}

// Written text by text, the store holds the bytes of the store written
// whole; one that gets fewer texts than announced is not published, and
// none is taken past the count.
TEST(TextStore, WrittenTextByText_SameBytesAsWrittenWhole) {
  TempDir dir;
  for (const std::vector<std::u16string>& texts :
       std::vector<std::vector<std::u16string>>{{}, {u""}, {u"一", u"", u"[木*目]二𠀀"}, std::vector<std::u16string>(5000, u"之乎者也")}) {
    writers::TextStoreWriter w(dir.file("S.sdt"), static_cast<uint32_t>(texts.size()));
    for (const std::u16string& t : texts) ASSERT_TRUE(w.add(t));
    EXPECT_FALSE(w.add(u"多"));
    ASSERT_TRUE(w.finish());
    const writers::Bytes whole = writers::encode_text_store(texts);
    EXPECT_EQ(testing::read_bytes(dir.file("S.sdt")), whole)
        << texts.size() << " texts";
  }
  writers::TextStoreWriter short_of_one(dir.file("T.sdt"), 2);
  ASSERT_TRUE(short_of_one.add(u"一"));
  std::string error;
  EXPECT_FALSE(short_of_one.finish(&error));
  EXPECT_NE(error.find("1 of 2"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("T.sdt")));
}

TEST(TextStore, OpenedWithAFullTextCatalogue) {
  TempDir dir;
  writers::CatalogueRecord c;
  c.kind = 1;
  c.lines.resize(2);
  c.lines[0].text_number = 1;
  ASSERT_TRUE(writers::write_catalogue(dir.file("V.sdc"), c));
  DDir d;
  // Missing stores: the catalogue still loads, every text is none.
  ASSERT_TRUE(d.open(dir.file("V.sdc")));
  EXPECT_FALSE(d.text_store().is_open());
  EXPECT_EQ(d.text_store().text(d.line(0)->text_number()), std::nullopt);

  ASSERT_TRUE(writers::write_text_store(dir.file("V.sdt"), {u"一", u"二"}));
  ASSERT_TRUE(writers::write_text_store(dir.file("VTO.sdt"), {u"三"}));
  ASSERT_TRUE(d.open(dir.file("V.sdc")));
  EXPECT_EQ(d.text_store().text(d.line(0)->text_number()), u"二");
  EXPECT_EQ(d.second_text_store().text(0), u"三");
  EXPECT_FALSE(d.third_text_store().is_open());

  // Other kinds have no stores.
  c.kind = 2;
  ASSERT_TRUE(writers::write_catalogue(dir.file("V.sdc"), c));
  ASSERT_TRUE(d.open(dir.file("V.sdc")));
  EXPECT_FALSE(d.text_store().is_open());
}

}  // namespace
}  // namespace corvel
