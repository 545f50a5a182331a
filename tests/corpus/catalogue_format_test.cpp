// Catalogue files laid out by hand, field by field, in each stored version
// and kind; and the writer's files read back.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "corpus/catalogue/catalogue_head.h"
#include "corpus/catalogue/dir_base.h"
#include "test_files.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace corvel {
namespace {
using testing::Layout;
using testing::TempDir;

constexpr uint32_t kNone = 0xFFFFFFFF;

// The header up to the body column, as the given version stores it.
void header(Layout& f, uint32_t version, uint32_t kind, size_t& trailer) {
  f.u32(version).u64_placeholder(trailer).str(u"根");
  if (version >= 10003) f.flag(true);  // keep-settings
  // years, author, part, kind, step-page, page-continue, three-texts
  f.u32(1).u32(1).u32(2).u32(kind).u32(1).u32(0).u32(1);
  f.u32(3).str(u"經號").str(u"經名").str(u"篇號");
  f.str(u"目錄名");
  // page, author, title, scan, number
  f.u32(kNone).u32(2).u32(1).u32(kNone).u32(0);
  if (version < 10003) f.u32(7).u32(8).u32(9);  // read and discarded
  f.u32(kNone);                                 // body column
}

// Part 0 holds book 0; book 0 holds a heading line 0 and line 1; line 1
// holds line 2 and a reference to a line that does not exist.
void elements(Layout& f, uint32_t version, uint32_t kind) {
  f.u32(1);                                             // parts
  f.u32(1).u32(1).u32(0).str(u"根");                    // -> book 0
  f.u32(1);                                             // books
  f.u32(2).u32(0).u32(0).u32(0).u32(1).str(u"長阿含經");  // -> line 0, line 1
  f.u32(1).u32(7);                                      // value one (heading), value two
  f.u32(2);                                             // entries
  f.str(u"卷上").str(u"").flag(false).flag(true).u32(3);
  if (version > 10002) f.str(u"T01\\a.pdf");
  f.str(u"卷下").str(u"缺").flag(true).flag(false).u32(kNone);
  if (version > 10002) f.str(u"");
  if (kind == 2) f.str(u"甲").str(u"乙");
  f.u32(3);  // lines
  // line 0: heading
  f.u32(0).str(u"序").u32(3).str(u"0001").str(u"序").str(u"").flag(true);
  if (version >= 10002) f.u32(0);
  if (kind == 1) f.u32(kNone);
  if (kind == 2) f.str(u"p1");
  // line 1
  f.u32(2).u32(0).u32(2).u32(0).u32(99).str(u"卷一").u32(3).str(u"0001").str(u"卷一").str(u"1").flag(false);
  if (version >= 10002) f.u32(0);
  if (kind == 1) f.u32(0);
  if (kind == 2) f.str(u"p2");
  // line 2: stored with no values
  f.u32(0).str(u"品").u32(0).flag(false);
  if (version >= 10002) f.u32(0);
  if (kind == 1) f.u32(1);
  if (kind == 2) f.str(u"");
}

std::vector<uint8_t> hand_laid(uint32_t version, uint32_t kind) {
  Layout f;
  size_t trailer = 0;
  header(f, version, kind, trailer);
  elements(f, version, kind);
  if (version < 10003) f.u32(12345);  // read and discarded
  // author table: one dynasty, two authors; the second names a line out of
  // range and a book
  f.u32(1).str(u"唐");
  f.u32(2);
  f.u32(2).u32(0).u32(1).u32(0).u32(2).str(u"張三");
  f.u32(2).u32(0).u32(3).u32(1).u32(0).str(u"李四");
  f.set_here(trailer);
  f.u32(1).str(u"長阿含經").u32(0);
  return f.bytes();
}

struct VersionKind {
  uint32_t version;
  uint32_t kind;
};

std::string version_kind_name(const ::testing::TestParamInfo<VersionKind>& info) {
  std::string name = "V";
  name.append(std::to_string(info.param.version)).append("Kind").append(std::to_string(info.param.kind));
  return name;
}

class HandLaidCatalogue : public ::testing::TestWithParam<VersionKind> {};

TEST_P(HandLaidCatalogue, ReadsEveryField) {
  const auto [version, kind] = GetParam();
  TempDir dir;
  testing::write_bytes(dir.file("c.sdc"), hand_laid(version, kind));
  DDir d;
  ASSERT_TRUE(d.open(dir.file("c.sdc")));

  EXPECT_EQ(d.version(), version);
  EXPECT_EQ(d.keep_settings(), version >= 10003);
  EXPECT_EQ(d.name(), u"目錄名");
  EXPECT_EQ(d.years_mode(), 1);
  EXPECT_EQ(d.author_mode(), 1);
  EXPECT_EQ(d.part_mode(), 2);
  EXPECT_EQ(d.kind(), static_cast<int>(kind));
  EXPECT_EQ(d.step_page(), 1);
  EXPECT_EQ(d.page_continue(), 0);
  EXPECT_EQ(d.three_texts(), 1);
  ASSERT_EQ(d.column_count(), 3);
  EXPECT_EQ(d.columns()[2].name, u"篇號");
  EXPECT_EQ(d.page_column(), -1);
  EXPECT_EQ(d.author_column(), 2);
  EXPECT_EQ(d.title_column(), 1);
  EXPECT_EQ(d.scan_column(), -1);
  EXPECT_EQ(d.number_column(), 0);
  EXPECT_EQ(d.body_column(), -1);

  ASSERT_EQ(d.part_count(), 1);
  ASSERT_EQ(d.book_count(), 1);
  ASSERT_EQ(d.line_count(), 3);
  TBook& b = *d.book(0);
  EXPECT_EQ(b.name(), u"長阿含經");
  EXPECT_EQ(b.heading_count(), 1);
  EXPECT_EQ(b.book_number(), 7);
  ASSERT_EQ(b.entry_count(), 2);
  EXPECT_EQ(b.entry(0).name, u"卷上");
  EXPECT_TRUE(b.entry(0).unselectable);
  EXPECT_FALSE(b.entry(0).missing);
  EXPECT_EQ(b.entry(0).page_offset, 3);
  EXPECT_EQ(b.entry(0).path, version > 10002 ? u"T01\\a.pdf" : u"");
  EXPECT_EQ(b.entry(1).note, u"缺");
  EXPECT_TRUE(b.entry(1).missing);
  EXPECT_EQ(b.entry(1).page_offset, -1);
  EXPECT_EQ(b.first_extra_text(), kind == 2 ? u"甲" : u"");
  EXPECT_EQ(b.second_extra_text(), kind == 2 ? u"乙" : u"");
  EXPECT_TRUE(b.IsMarked());
  EXPECT_EQ(d.plain_book_count(), 0);

  const TLine& heading = *d.line(0);
  EXPECT_TRUE(heading.heading());
  EXPECT_EQ(heading.value_count(), 3);
  EXPECT_EQ(heading.book_index(), version >= 10002 ? 0 : -1);
  EXPECT_EQ(heading.text_number(), -1);
  const TLine& l1 = *d.line(1);
  EXPECT_EQ(l1.name(), u"卷一");
  EXPECT_EQ(l1.value(2), u"1");
  EXPECT_FALSE(l1.heading());
  EXPECT_EQ(l1.text_number(), kind == 1 ? 0 : -1);
  EXPECT_EQ(d.line(2)->text_number(), kind == 1 ? 1 : -1);
  EXPECT_EQ(d.line(2)->value_count(), 0);
  EXPECT_EQ(d.line(1)->page_text(), kind == 2 ? u"p2" : u"");

  // linking
  EXPECT_EQ(d.part(0)->child(0), d.book(0));
  EXPECT_EQ(d.book(0)->parent(), d.part(0));
  EXPECT_EQ(d.line(1)->parent(), d.book(0));
  EXPECT_EQ(d.line(2)->parent(), d.line(1));
  ASSERT_EQ(d.line(1)->child_count(), 2);
  EXPECT_EQ(d.line(1)->child(1), nullptr);
  EXPECT_EQ(d.line(1)->children()[1].index, 99);
  EXPECT_EQ(d.line(2)->catalogue(), &d);
  EXPECT_EQ(enclosing_book(d.line(2)), d.book(0));

  // author table, references resolved against the lines
  ASSERT_EQ(d.author_table().dynasties.size(), 1u);
  const DynastyEntry& tang = d.author_table().dynasties[0];
  EXPECT_EQ(tang.name, u"唐");
  ASSERT_EQ(tang.authors.size(), 2u);
  EXPECT_EQ(tang.authors[0].name, u"張三");
  EXPECT_EQ(tang.authors[0].lines, (std::vector<TLine*>{d.line(1), d.line(2)}));
  EXPECT_EQ(tang.authors[1].lines, (std::vector<TLine*>{nullptr, nullptr}));
}

INSTANTIATE_TEST_SUITE_P(VersionsAndKinds, HandLaidCatalogue,
                         ::testing::Values(VersionKind{10001, 0}, VersionKind{10001, 1}, VersionKind{10001, 2},
                                           VersionKind{10002, 0}, VersionKind{10002, 1}, VersionKind{10002, 2},
                                           VersionKind{10003, 0}, VersionKind{10003, 1}, VersionKind{10003, 2},
                                           VersionKind{10000, 1}, VersionKind{10003, 5}),
                         version_kind_name);

TEST(OpenCatalogue, RefusesMissingEmptyAndOldFiles) {
  TempDir dir;
  DDir d;
  EXPECT_FALSE(d.open(dir.file("missing.sdc")));
  testing::write_bytes(dir.file("empty.sdc"), {});
  EXPECT_FALSE(d.open(dir.file("empty.sdc")));
  std::vector<uint8_t> old = hand_laid(10003, 1);
  old[0] = 0x0F;  // 10003 = 0x2713 -> 0x270F = 9999
  ASSERT_EQ(old[1], 0x27);
  testing::write_bytes(dir.file("old.sdc"), old);
  EXPECT_FALSE(d.open(dir.file("old.sdc")));
  EXPECT_EQ(d.line_count(), 0);
  EXPECT_EQ(d.path(), "");
}

// Each refusal says what was wrong, for the window's start-up message.
TEST(OpenCatalogue, RefusedFiles_SayWhy) {
  TempDir dir;
  struct Case {
    const char* what;
    size_t offset;  // byte to change in a sound 10003 file
    uint8_t value;
    const char* says;
  };
  // Version at 0; the seven modes follow the trailer offset (8), the title
  // "根" (4) and the keep-settings flag (2): years mode at 18, author at 22.
  const Case cases[] = {
      {"version 10004", 0, 0x14, "版本 10004"},
      {"version 0x27FF", 0, 0xFF, "版本 10239"},
      {"years mode 2", 18, 2, "年代模式 2"},
      {"author mode 7", 22, 7, "著者模式 7"},
      {"author mode high byte", 25, 0x80, "著者模式 -2147483647"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = hand_laid(10003, 1);
    bytes[c.offset] = c.value;
    testing::write_bytes(dir.file("bad.sdc"), bytes);
    DDir d;
    EXPECT_FALSE(d.open(dir.file("bad.sdc"))) << c.what;
    EXPECT_NE(d.open_error().find(c.says), std::string::npos) << c.what << ": " << d.open_error();
    EXPECT_EQ(d.line_count(), 0) << c.what;
  }
  DDir d;
  EXPECT_FALSE(d.open(dir.file("missing.sdc")));
  EXPECT_EQ(d.open_error(), "文件不存在");
  testing::write_bytes(dir.file("empty.sdc"), {});
  EXPECT_FALSE(d.open(dir.file("empty.sdc")));
  EXPECT_EQ(d.open_error(), "文件为空");
  EXPECT_FALSE(d.open(dir.path()));
  EXPECT_EQ(d.open_error(), "不是普通檔案（資料夾、管道或裝置）");
  // A FIFO is refused at once, never waited on for a writer.
  ASSERT_EQ(::mkfifo(dir.file("fifo.sdc").c_str(), 0600), 0);
  EXPECT_FALSE(d.open(dir.file("fifo.sdc")));
  EXPECT_EQ(d.open_error(), "不是普通檔案（資料夾、管道或裝置）");
  std::vector<uint8_t> cut = hand_laid(10003, 0);
  cut.resize(cut.size() - 40);
  testing::write_bytes(dir.file("cut.sdc"), cut);
  EXPECT_FALSE(d.open(dir.file("cut.sdc")));
  EXPECT_NE(d.open_error().find("文件已损坏"), std::string::npos) << d.open_error();
  // The current form ends with its trailer, where the header says it is.
  const std::vector<uint8_t> sound = hand_laid(10003, 0);
  std::vector<uint8_t> padded = sound;
  padded.push_back(0);
  std::vector<uint8_t> moved = sound;
  moved[4] += 2;  // the trailer offset
  for (const auto& [what, bytes] : {std::pair{"one byte cut", std::vector<uint8_t>(sound.begin(), sound.end() - 1)},
                                    std::pair{"one byte added", padded}, std::pair{"trailer moved", moved}}) {
    testing::write_bytes(dir.file("trailer.sdc"), bytes);
    EXPECT_FALSE(d.open(dir.file("trailer.sdc"))) << what;
    EXPECT_NE(d.open_error().find("文件已损坏"), std::string::npos) << what;
  }
  testing::write_bytes(dir.file("good.sdc"), hand_laid(10003, 1));
  EXPECT_TRUE(d.open(dir.file("good.sdc")));
  EXPECT_EQ(d.open_error(), "");
}

TEST(OpenCatalogue, TruncatedFile_FailsAndLeavesItEmpty) {
  TempDir dir;
  std::vector<uint8_t> bytes = hand_laid(10003, 0);
  // Cut inside the author table: everything before it was readable.
  bytes.resize(bytes.size() - 40);
  testing::write_bytes(dir.file("cut.sdc"), bytes);
  DDir d;
  EXPECT_FALSE(d.open(dir.file("cut.sdc")));
  EXPECT_EQ(d.part_count(), 0);
  EXPECT_EQ(d.line_count(), 0);
  EXPECT_TRUE(d.author_table().dynasties.empty());
}

TEST(OpenCatalogue, NoColumnsAndEmptyStrings) {
  // The smallest catalogue: every string empty, no columns, no records.
  Layout f;
  size_t trailer = 0;
  f.u32(10003).u64_placeholder(trailer).str(u"").flag(false);
  for (int i = 0; i < 7; ++i) f.u32(0);
  f.u32(0).str(u"");
  for (int i = 0; i < 6; ++i) f.u32(kNone);
  f.u32(0).u32(0).u32(0).u32(0);
  f.set_here(trailer).u32(0).u32(0);
  TempDir dir;
  testing::write_bytes(dir.file("min.sdc"), f.bytes());
  DDir d;
  ASSERT_TRUE(d.open(dir.file("min.sdc")));
  EXPECT_EQ(d.column_count(), 0);
  EXPECT_EQ(d.name(), u"");
  EXPECT_EQ(d.top(), nullptr);
  EXPECT_EQ(d.element(0, 0), nullptr);
}

// The writer's files, read back: the same catalogue in every version and kind.
writers::CatalogueRecord written(uint32_t version, uint32_t kind) {
  writers::CatalogueRecord c;
  c.version = version;
  c.kind = kind;
  c.title = u"根";
  c.name = u"名";
  c.columns = {u"a", u"b"};
  c.title_column = 1;
  c.parts = {{{{1, 0}, {1, 1}}, u"根"}};
  c.books.resize(2);
  c.books[0].name = u"B0";
  c.books[0].children = {{0, 0}};
  c.books[0].entries[0].file = u"f.pdf";
  c.books[1].name = u"B1";
  c.books[1].children = {{0, 1}};
  c.books[1].first_extra_text = u"x";
  c.lines.resize(2);
  c.lines[0].values = {u"1", u"一"};
  c.lines[0].text_number = 4;
  c.lines[0].book_index = 0;
  c.lines[1].values = {u"2", u"二"};
  c.lines[1].page_text = u"page";
  c.lines[1].book_index = 1;
  c.authors = {{u"唐", {{u"甲", {{0, 1}}}}}};
  return c;
}

class WrittenCatalogue : public ::testing::TestWithParam<VersionKind> {};

TEST_P(WrittenCatalogue, ReadsBackWhatWasWritten) {
  const auto [version, kind] = GetParam();
  TempDir dir;
  ASSERT_TRUE(writers::write_catalogue(dir.file("w.sdc"), written(version, kind)));
  DDir d;
  ASSERT_TRUE(d.open(dir.file("w.sdc")));
  ASSERT_EQ(d.line_count(), 2);
  EXPECT_EQ(d.line(1)->value(1), u"二");
  EXPECT_EQ(d.line(0)->text_number(), kind == 1 ? 4 : -1);
  EXPECT_EQ(d.line(1)->book_index(), version >= 10002 ? 1 : -1);
  EXPECT_EQ(d.line(1)->page_text(), kind == 2 ? u"page" : u"");
  EXPECT_EQ(d.book(1)->first_extra_text(), kind == 2 ? u"x" : u"");
  EXPECT_EQ(d.book(0)->first_entry_path(), version > 10002 ? u"f.pdf" : u"");
  EXPECT_EQ(d.book(1)->child(0), d.line(1));
  ASSERT_EQ(d.author_table().dynasties.size(), 1u);
  EXPECT_EQ(d.author_table().dynasties[0].authors[0].lines[0], d.line(1));
}

// The lines read their values in the mapped file: a value changed is the
// line's own from then on, the other values and lines read as before, and a
// file published over the open one (as every writer publishes) does not
// change what the open catalogue reads.
TEST(OpenCatalogue, ValuesReadInTheFile_ChangesStayTheLines) {
  TempDir dir;
  const std::string path = dir.file("w.sdc");
  ASSERT_TRUE(writers::write_catalogue(path, written(10003, 1)));
  DDir d;
  ASSERT_TRUE(d.open(path));
  writers::CatalogueRecord other = written(10003, 1);
  other.lines[0].values = {u"9", u"九"};
  other.lines[1].values = {u"8", u"八"};
  ASSERT_TRUE(writers::write_catalogue(path, other));
  EXPECT_EQ(d.line(0)->value(1), u"一");
  EXPECT_EQ(d.line(1)->value(0), u"2");

  TLine& line = *d.line(0);
  line.set_value(0, line.value(1));  // a view into the file, copied in
  EXPECT_EQ(line.value(0), u"一");
  EXPECT_EQ(line.value(1), u"一");
  line.append_value(u"三");
  ASSERT_EQ(line.value_count(), 3);
  EXPECT_EQ(line.value(2), u"三");
  EXPECT_EQ(d.line(1)->value(1), u"二");

  ASSERT_TRUE(d.open(path));  // reopened: the new file, the old line gone
  EXPECT_EQ(d.line(0)->value(1), u"九");
  EXPECT_EQ(d.line(0)->value_count(), 2);
}

INSTANTIATE_TEST_SUITE_P(VersionsAndKinds, WrittenCatalogue,
                         ::testing::Values(VersionKind{10001, 0}, VersionKind{10001, 1}, VersionKind{10001, 2},
                                           VersionKind{10002, 0}, VersionKind{10002, 1}, VersionKind{10002, 2},
                                           VersionKind{10003, 0}, VersionKind{10003, 1}, VersionKind{10003, 2}),
                         version_kind_name);

// The trailer the writer appends: book names, and for the generic kind the
// offset of every line record, at which the record really begins.
TEST(CatalogueWriter, TrailerListsBooksAndLineOffsets) {
  for (uint32_t kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> b = writers::encode_catalogue(written(10003, kind));
    auto u32_at = [&](size_t at) {
      return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    size_t at = u32_at(4);  // the trailer offset is below 4 GiB here
    ASSERT_LT(at, b.size());
    EXPECT_EQ(u32_at(at), 2u);
    at += 4;
    EXPECT_EQ(b[at], 'B');
    at += 3 * 2 * 2;  // "B0", "B1" with terminators
    uint32_t offsets = u32_at(at);
    EXPECT_EQ(offsets, kind == 0 ? 2u : 0u);
    EXPECT_EQ(b.size(), at + 4 + 4 * offsets);
    if (kind == 0) {
      // Line 1's record: no children, empty name, two values "2", "二".
      size_t line1 = u32_at(at + 8);
      EXPECT_EQ(u32_at(line1), 0u);
      EXPECT_EQ(b[line1 + 4], 0);
      EXPECT_EQ(u32_at(line1 + 6), 2u);
      EXPECT_EQ(b[line1 + 10], '2');
    }
  }
}

// Written to a file a piece at a time, a catalogue of several megabytes
// holds the bytes of its encoding in memory, its trailer offset patched in
// after the head has gone to the file.
TEST(CatalogueWriter, WrittenInPieces_SameBytesAsEncodedWhole) {
  for (uint32_t kind : {0u, 1u}) {
    SCOPED_TRACE(kind);
    writers::CatalogueRecord c = written(10003, kind);
    for (int i = 0; i < 60000; ++i) {
      writers::LineRecord l;
      l.name.assign(1, u'題').append(size_t(i % 7), u'之');
      std::u16string code(1, u'C');
      code.append(size_t(i % 3), u'一');
      l.values = {code, u"【宋】某", u"1"};
      l.book_index = 1;
      c.lines.push_back(std::move(l));
    }
    TempDir dir;
    ASSERT_TRUE(writers::write_catalogue(dir.file("V.sdc"), c));
    const std::vector<uint8_t> whole = writers::encode_catalogue(c);
    ASSERT_GT(whole.size(), size_t{2} << 20);
    EXPECT_EQ(testing::read_bytes(dir.file("V.sdc")), whole);
  }
}

// The head the command line checks an index against, read without loading:
// it refuses what the loader refuses, the same way, and agrees with the
// loader on what it reads.
TEST(CatalogueHead, ReadsWhatTheLoaderReads_RefusesWhatItRefuses) {
  TempDir dir;
  struct Case {
    uint32_t laid_as;  // the layout written
    uint32_t stored;   // the version then stored in it
    bool reads;
  };
  const Case cases[] = {
      {10000, 10000, true}, {10001, 10001, true}, {10002, 10002, true}, {10003, 10003, true},
      {10000, 9999, false}, {10003, 10004, false}, {10003, 20000, false}, {10003, 0xFFFFFFFF, false},
      {10000, 0, false},
  };
  for (const Case& c : cases) {
    for (uint32_t kind : {0u, 1u, 2u}) {
      SCOPED_TRACE(::testing::Message() << "laid as " << c.laid_as << ", stored " << c.stored << ", kind " << kind);
      std::vector<uint8_t> bytes = hand_laid(c.laid_as, kind);
      for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(c.stored >> (8 * i));
      const std::string path = dir.file("head.sdc");
      testing::write_bytes(path, bytes);
      DDir loaded;
      EXPECT_EQ(loaded.open(path), c.reads);
      CatalogueHead head;
      head.lines = 77;
      EXPECT_EQ(read_catalogue_head(path, head), c.reads);
      EXPECT_EQ(head.version, c.reads ? c.stored : 0u);
      EXPECT_EQ(head.kind, c.reads ? static_cast<int>(kind) : 0);
      EXPECT_EQ(head.columns, c.reads ? 3u : 0u);
      EXPECT_EQ(head.lines, c.reads ? 3u : 0u);
    }
  }
}

TEST(CatalogueHead, LongHeadsCutFilesAndFifos) {
  TempDir dir;
  // Records before the lines far longer than the first piece read.
  writers::CatalogueRecord c = written(10003, 0);
  c.books.resize(3000);
  for (size_t b = 0; b < c.books.size(); ++b) {
    c.books[b].name = u"B" + std::u16string(40, u'經');
    c.books[b].entries[0].note = std::u16string(20, u'注');
  }
  const std::vector<uint8_t> bytes = writers::encode_catalogue(c);
  ASSERT_GT(bytes.size(), 4u * 64 * 1024);
  testing::write_bytes(dir.file("long.sdc"), bytes);
  CatalogueHead head;
  ASSERT_TRUE(read_catalogue_head(dir.file("long.sdc"), head));
  EXPECT_EQ(head.lines, c.lines.size());
  // Cut anywhere before the line count: no head. Cut after it: the head
  // does not reach further, so it still reads (the loader finds the cut).
  const size_t line_count_end = bytes.size() - 1024;  // well inside the lines and trailer
  for (size_t size : {size_t{0}, size_t{3}, size_t{64 * 1024}, size_t{64 * 1024 + 1}, bytes.size() / 2}) {
    testing::write_bytes(dir.file("cut.sdc"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
    EXPECT_FALSE(read_catalogue_head(dir.file("cut.sdc"), head)) << size;
  }
  testing::write_bytes(dir.file("cut.sdc"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + line_count_end));
  EXPECT_TRUE(read_catalogue_head(dir.file("cut.sdc"), head));
  // Not regular files: refused at once, never waited on.
  ASSERT_EQ(::mkfifo(dir.file("fifo.sdc").c_str(), 0600), 0);
  EXPECT_FALSE(read_catalogue_head(dir.file("fifo.sdc"), head));
  EXPECT_FALSE(read_catalogue_head(dir.path(), head));
  EXPECT_FALSE(read_catalogue_head(dir.file("missing.sdc"), head));
}

}  // namespace
}  // namespace corvel
