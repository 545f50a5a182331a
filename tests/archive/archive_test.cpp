/*
 * Pins down the byte format of ArchiveWriter and ArchiveReader and how they behave on bad input
 * and failing file operations. Expected bytes are spelled out by hand, so a matching mistake in
 * writer and reader would still show. Parameterised suites cover the string length forms and
 * malformed strings, and a loop cuts one stream at each byte. The file tests work in a temporary
 * folder of their own and count its entries to notice stray files.
 */
#include "text/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/file_bytes.h"

namespace corvel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes string_bytes(std::u16string_view s) {
  ArchiveWriter w;
  w.write_string(s);
  return w.bytes();
}

TEST(ArchiveTest, Primitives_AreLittleEndianWithoutPadding) {
  ArchiveWriter w;
  w.write_byte(0xAB);
  w.write_bool(true);
  w.write_bool(false);
  w.write_i32(-2);
  w.write_u32(0x01020304);
  const int32_t list[] = {7, -1};
  w.write_int_list(list);
  w.write_string(u"A甲");
  // The -2 becomes FE FF FF FF, and the list has a four-byte count before its values. The string
  // is the mark FF FE FF, a length byte of 2 for two UTF-16 units, then 41 00 and 32 75 for
  // U+7532.
  const Bytes expected = {0xAB, 1, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1,
                          2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFE, 0xFF, 2, 0x41, 0x00, 0x32, 0x75};
  EXPECT_EQ(w.bytes(), expected);

  ArchiveReader r(w.bytes());
  uint8_t b;
  bool t, f;
  int32_t i;
  uint32_t u;
  std::vector<int32_t> l;
  std::u16string s;
  // The && reads the values in the order they were written. ASSERT stops the test on failure,
  // since the variables below would otherwise be compared unset.
  ASSERT_TRUE(r.read_byte(b) && r.read_bool(t) && r.read_bool(f) && r.read_i32(i) && r.read_u32(u) &&
              r.read_int_list(l) && r.read_string(s));
  EXPECT_EQ(b, 0xAB);
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(u, 0x01020304u);
  EXPECT_EQ(l, (std::vector<int32_t>{7, -1}));
  EXPECT_EQ(s, u"A甲");
  EXPECT_EQ(r.bytes_remaining(), 0u);
  EXPECT_FALSE(r.read_byte(b));
}

// Length form by length: the header after FF FFFE, and the total size.
struct LengthCase {
  // Counted in UTF-16 units, not bytes.
  size_t length;
  Bytes header;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// messages.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << "length " << c.length; }

class ArchiveStringLength : public testing::TestWithParam<LengthCase> {};

TEST_P(ArchiveStringLength, UsesTheShortestFormAndReadsBack) {
  const LengthCase& c = GetParam();
  std::u16string s(c.length, u'\0');
  // The units run from 0x4E00 to 0x9DFF and then repeat, so none is zero or a surrogate, and
  // neighbours differ, which would reveal a lost or shifted unit.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(0x4E00 + i % 0x5000);
  const Bytes bytes = string_bytes(s);
  // Three bytes of mark, the length, two bytes a unit: length 255 gives 3 + 3 + 510 = 516.
  ASSERT_EQ(bytes.size(), 3 + c.header.size() + 2 * c.length);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (Bytes{0xFF, 0xFE, 0xFF}));
  EXPECT_EQ(Bytes(bytes.begin() + 3, bytes.begin() + 3 + static_cast<long>(c.header.size())), c.header);
  ArchiveReader r(bytes);
  std::u16string back;
  ASSERT_TRUE(r.read_string(back));
  EXPECT_EQ(back, s);
  EXPECT_EQ(r.bytes_remaining(), 0u);
}

// 254 is the last length in one byte; from 255 on, FF announces a 16-bit length. 65534 would be
// FFFE there, the same bytes as the mark, so it moves to the 32-bit form after FF FF FF. 70000 is
// 0x11170, stored as 70 11 01 00.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ArchiveStringLength,
    testing::Values(LengthCase{0, {0x00}}, LengthCase{1, {0x01}}, LengthCase{254, {0xFE}},
                    LengthCase{255, {0xFF, 0xFF, 0x00}}, LengthCase{65533, {0xFF, 0xFD, 0xFF}},
                    LengthCase{65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                    LengthCase{65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                    LengthCase{70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}));

// Byte sequences that are not a well-formed string.
struct BadString {
  const char* what;
  Bytes bytes;
};

void PrintTo(const BadString& c, std::ostream* os) { *os << c.what; }

class ArchiveBadString : public testing::TestWithParam<BadString> {};

TEST_P(ArchiveBadString, FailsAndLeavesTheOutputAlone) {
  ArchiveReader r(GetParam().bytes);
  // A recognisable value, so that a partial write to the output would be noticed.
  std::u16string out = u"kept";
  EXPECT_FALSE(r.read_string(out)) << GetParam().what;
  EXPECT_EQ(out, u"kept");
  EXPECT_FALSE(r.ok());
}

// The narrow strings carry all their text, so they fail for lacking the mark and not for running
// out of bytes. The later cases run short: a length of 1 needs two bytes and finds one, a length
// of 3 needs six and finds two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveBadString,
    testing::Values(
        BadString{"empty buffer", {}},
        BadString{"narrow string, short length", {0x02, 'a', 'b'}},
        BadString{"narrow string, 16-bit length", {0xFF, 0x02, 0x00, 'a', 'b'}},
        BadString{"narrow string, 32-bit length", {0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 'a', 'b'}},
        BadString{"mark cut short", {0xFF, 0xFE}},
        BadString{"length missing", {0xFF, 0xFE, 0xFF}},
        BadString{"16-bit length cut short", {0xFF, 0xFE, 0xFF, 0xFF, 0x00}},
        BadString{"second mark instead of a length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00}},
        BadString{"32-bit length cut short", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        BadString{"odd number of text bytes", {0xFF, 0xFE, 0xFF, 0x01, 0x41}},
        BadString{"units missing", {0xFF, 0xFE, 0xFF, 0x03, 0x41, 0x00}},
        BadString{"huge 32-bit length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00}}));

TEST(ArchiveTest, IntList_HugeCountFailsBeforeAllocating) {
  // The count claims 0xFFFFFFFF values, while the four bytes after it hold just one.
  const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
  ArchiveReader r(bytes);
  std::vector<int32_t> out = {9};
  EXPECT_FALSE(r.read_int_list(out));
  EXPECT_EQ(out, std::vector<int32_t>{9});
}

TEST(ArchiveTest, Failure_IsStickyEvenWhenBytesRemain) {
  // The first byte is not the mark, so the string fails with eight bytes unread. They would be
  // enough for a u32, yet that read fails too, and the reader reports nothing left.
  const Bytes bytes = {0x05, 1, 2, 3, 4, 5, 6, 7, 8};
  ArchiveReader r(bytes);
  std::u16string s;
  EXPECT_FALSE(r.read_string(s));
  uint32_t u = 0;
  EXPECT_FALSE(r.read_u32(u));
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(r.bytes_remaining(), 0u);
}

TEST(ArchiveTest, Bool_AnyNonZeroByteIsTrue) {
  const Bytes bytes = {0, 1, 2, 0xFF};
  ArchiveReader r(bytes);
  bool v[4];
  for (bool& b : v) ASSERT_TRUE(r.read_bool(b));
  EXPECT_FALSE(v[0]);
  EXPECT_TRUE(v[1] && v[2] && v[3]);
}

TEST(ArchiveTest, CheckCount_ComparesAgainstTheBytesLeft) {
  const Bytes bytes(16, 0);
  ArchiveReader r(bytes);
  // Sixteen bytes hold 4 items of 4 exactly, but not 5, which need 20. The failing check comes
  // last because it puts the reader in its failed state.
  EXPECT_TRUE(r.check_count(4, 4));
  EXPECT_TRUE(r.check_count(0, 100));
  EXPECT_FALSE(r.check_count(5, 4));
  EXPECT_FALSE(r.ok());
}

// Every cut of a well-formed record stream must fail cleanly at the value
// that was cut, never read past the end.
TEST(ArchiveTest, TruncatedStream_FailsAtEveryCut) {
  ArchiveWriter w;
  w.write_u32(10000);
  // At 300 units the length takes the 16-bit form, so some cuts fall inside the length itself.
  w.write_string(std::u16string(300, u'字'));
  const int32_t list[] = {1, 2, 3};
  w.write_int_list(list);
  w.write_bool(true);
  // Even an empty string writes its mark and a zero length, so the last cuts still break a value.
  w.write_string(u"");
  const Bytes& full = w.bytes();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    // Copied into a buffer of its own, so the bytes after the cut are not lying just behind it.
    const Bytes part(full.begin(), full.begin() + static_cast<long>(cut));
    ArchiveReader r(part);
    uint32_t version;
    std::u16string s1, s2;
    std::vector<int32_t> l;
    bool b;
    const bool all = r.read_u32(version) && r.read_string(s1) && r.read_int_list(l) && r.read_bool(b) &&
                     r.read_string(s2);
    EXPECT_FALSE(all) << "cut at " << cut;
  }
}

class ArchiveFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("corvel-archive-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name, since the tests count
    // entries.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  size_t entries() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::filesystem::path dir_;
};

TEST_F(ArchiveFileTest, Save_ReplacesTheFileAndLeavesNoTemporary) {
  const std::string file = path("settings.ini");
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before save() runs. Its text is longer than the new content, so overwriting without truncation
  // would leave a tail.
  std::ofstream(file) << "old content that is longer than the new";
  ArchiveWriter w;
  w.write_string(u"新");
  ASSERT_TRUE(w.save(file));
  Bytes back;
  ASSERT_TRUE(read_file_bytes(file, back));
  EXPECT_EQ(back, w.bytes());
  // One entry means that only the saved file itself is there.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ArchiveFileTest, Save_IntoAMissingFolderFailsAndCreatesNothing) {
  ArchiveWriter w;
  w.write_u32(1);
  EXPECT_FALSE(w.save(path("missing/settings.ini")));
  // Zero also shows that the missing folder was not created on the way.
  EXPECT_EQ(entries(), 0u);
}

TEST_F(ArchiveFileTest, Save_OverADirectoryFailsAndKeepsIt) {
  std::filesystem::create_directory(path("taken"));
  ArchiveWriter w;
  w.write_u32(1);
  EXPECT_FALSE(w.save(path("taken")));
  EXPECT_TRUE(std::filesystem::is_directory(path("taken")));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ArchiveFileTest, ReadFileBytes_RefusesMissingDirectoriesAndOversizedFiles) {
  // The 42 must survive the three refused reads.
  Bytes out = {42};
  EXPECT_FALSE(read_file_bytes(path("none"), out));
  EXPECT_FALSE(read_file_bytes(dir_.string(), out));
  std::ofstream(path("big")) << std::string(100, 'x');
  // The limit is inclusive: 100 bytes are refused at 99 and accepted at 100.
  EXPECT_FALSE(read_file_bytes(path("big"), out, 99));
  EXPECT_EQ(out, Bytes{42});
  ASSERT_TRUE(read_file_bytes(path("big"), out, 100));
  EXPECT_EQ(out.size(), 100u);
}

}  // namespace
}  // namespace corvel
