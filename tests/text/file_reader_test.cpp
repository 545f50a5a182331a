/*
 * Writes small files byte by byte and reads them back through the buffered reader, in binary mode
 * as little-endian primitives and zero-terminated UTF-16 strings, in text mode as decoded lines.
 * The reader keeps a window of the file in memory, so several tests size their data from
 * kWindowBytes to place a value, a string or a line ending exactly on the boundary. A file must be
 * open before it is read, and a failed open or read is reported by the return value.
 */
#include "text/file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace corvel {
namespace {

namespace fs = std::filesystem;

class FileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart. A parameterised test's name contains a
    // slash, so the path may be two levels deep and needs create_directories.
    dir_ = fs::temp_directory_path() / ("corvel-reader-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    // Binary mode keeps CR and LF bytes as given, and the temporary stream closes at the end of
    // the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
};

std::string u16le(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    // Low byte first: 甲 (U+7532) becomes 32 75.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string u32le(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

TEST_F(FileReaderTest, Binary_ReadsEveryPrimitive) {
  // Offsets: the 32-bit value at 0, the 64-bit one at 4 with its low half first, the two-byte
  // booleans at 12 and 14, the strings at 16 and 22, 24 bytes in all. The zero units are built by
  // count because a literal would end at its first zero.
  std::string bytes = u32le(10003) + u32le(0x89ABCDEF) + u32le(0x01234567) + u16le(u"\x0001") + u16le(std::u16string(1, u'\0')) +
                      u16le(std::u16string(u"經名") + u'\0') + u16le(std::u16string(1, u'\0'));
  BufferedFileReader r;
  ASSERT_TRUE(r.open_binary(write("prims.bin", bytes)));
  uint32_t v = 0;
  uint64_t big = 0;
  // Each starts as the opposite of what is expected, so a read that succeeds without storing
  // anything is caught.
  bool b1 = false, b2 = true;
  std::u16string s1, s2;
  ASSERT_TRUE(r.read_u32(v));
  EXPECT_EQ(v, 10003u);
  ASSERT_TRUE(r.read_u64(big));
  EXPECT_EQ(big, 0x0123456789ABCDEFull);
  ASSERT_TRUE(r.read_bool(b1));
  ASSERT_TRUE(r.read_bool(b2));
  EXPECT_TRUE(b1);
  EXPECT_FALSE(b2);
  ASSERT_TRUE(r.read_string(s1));
  EXPECT_EQ(s1, u"經名");
  ASSERT_TRUE(r.read_string(s2));
  EXPECT_EQ(s2, u"");
  EXPECT_EQ(r.bytes_remaining(), 0u);
  // A read past the end fails and also drops the window.
  EXPECT_FALSE(r.read_u32(v));
  EXPECT_FALSE(r.has_window());
  // read_block still works once the window is gone.
  EXPECT_EQ(r.read_block(12, 6), (std::u16string{u'\x0001', u'\0', u'經'}));
}

TEST_F(FileReaderTest, Binary_MissingOrEmptyFileDoesNotOpen) {
  BufferedFileReader r;
  EXPECT_FALSE(r.open_binary((dir_ / "absent").string()));
  EXPECT_FALSE(r.open_binary(write("empty", "")));
  EXPECT_FALSE(r.is_open());
}

TEST_F(FileReaderTest, Binary_StringAcrossWindowBoundaryIsWhole) {
  const size_t window = BufferedFileReader::kWindowBytes;
  // The filler leaves six bytes of the first window, room for 跨越窗; the other four characters, the
  // terminator and the integer lie beyond it.
  std::string bytes(window - 6, '\x01');
  std::u16string s = u"跨越窗口的字串";
  bytes += u16le(s) + std::string(2, '\0') + u32le(42);
  BufferedFileReader r;
  ASSERT_TRUE(r.open_binary(write("big.bin", bytes)));
  ASSERT_TRUE(r.seek(window - 6));
  std::u16string got;
  ASSERT_TRUE(r.read_string(got));
  EXPECT_EQ(got, s);
  uint32_t v = 0;
  ASSERT_TRUE(r.read_u32(v));
  EXPECT_EQ(v, 42u);
  // An integer that straddles the boundary: 窗 is the window's last unit, 口 the next one's first.
  ASSERT_TRUE(r.seek(window - 2));
  uint32_t straddle = 0;
  ASSERT_TRUE(r.read_u32(straddle));
  EXPECT_EQ(straddle, (uint32_t{u'口'} << 16) | u'窗');
}

TEST_F(FileReaderTest, Binary_SeeksInsideAndOutsideTheWindow) {
  const size_t window = BufferedFileReader::kWindowBytes;
  std::string bytes;
  bytes.reserve(window * 2 + 8);
  // The integer at offset p is p / 4, so the value read after a seek proves where it landed:
  // offset 400 holds 100.
  for (uint32_t i = 0; bytes.size() < window * 2 + 8; ++i) bytes += u32le(i);
  BufferedFileReader r;
  ASSERT_TRUE(r.open_binary(write("seq.bin", bytes)));
  uint32_t v = 0;
  ASSERT_TRUE(r.seek(400));
  ASSERT_TRUE(r.read_u32(v));
  EXPECT_EQ(v, 100u);
  ASSERT_TRUE(r.seek(8));  // backwards, still inside
  ASSERT_TRUE(r.read_u32(v));
  EXPECT_EQ(v, 2u);
  ASSERT_TRUE(r.seek(window + 40));  // beyond the window
  ASSERT_TRUE(r.read_u32(v));
  EXPECT_EQ(v, (window + 40) / 4);
  ASSERT_TRUE(r.seek(4));  // back before the refilled window
  ASSERT_TRUE(r.read_u32(v));
  EXPECT_EQ(v, 1u);
  // The end of the file is not a valid position, but a refused seek leaves the reader open.
  EXPECT_FALSE(r.seek(bytes.size()));
  EXPECT_TRUE(r.is_open());
}

TEST_F(FileReaderTest, Binary_ReadBlockIsCutAtTheEndOfTheFile) {
  BufferedFileReader r;
  ASSERT_TRUE(r.open_binary(write("blk.bin", u16le(u"甲乙丙丁"))));
  EXPECT_EQ(r.read_block(2, 4), u"乙丙");
  // Offset and length are in bytes. Four bytes remain after offset 4, so the oversized length,
  // which does not fit in 32 bits, yields two units.
  EXPECT_EQ(r.read_block(4, 0xFFFFFFFFFFull), u"丙丁");
  EXPECT_EQ(r.read_block(100, 4), u"");
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::u16string> lines;
  // GoogleTest finds this function by argument type and prints the case name instead of the raw
  // bytes.
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class TextModeTest : public FileReaderTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextModeTest, YieldsTheLines) {
  const TextCase& c = GetParam();
  BufferedFileReader r;
  ASSERT_TRUE(r.open_text(write("t.txt", c.bytes)));
  // The loop tests whether a line is present, not whether it has text, so a blank line does not
  // end it.
  std::vector<std::u16string> got;
  while (auto line = r.read_line()) got.push_back(*line);
  EXPECT_EQ(got, c.lines);
}

// The big-endian bytes carry an explicit length because they contain zeros. A terminator at the
// very end adds no empty line: "a\rb\nc\r" gives three. The case names become part of the test
// names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TextModeTest,
    ::testing::Values(
        TextCase{"Utf16LE_CrLf", "\xFF\xFE" + u16le(u"甲\r\n乙\r\n"), {u"甲", u"乙"}},
        TextCase{"Utf16BE", std::string("\xFE\xFF\x75\x32\x00\x0D\x00\x0A\x4E\x59", 10), {u"甲", u"乙"}},
        TextCase{"Utf8Bom_LastLineWithoutTerminator", "\xEF\xBB\xBF經名\n著者", {u"經名", u"著者"}},
        // 甲乙 in code page 936, then a blank line kept as a line.
        TextCase{"CodePage936", "\xBC\xD7\xD2\xD2\r\n\r\nA", {u"甲乙", u"", u"A"}},
        TextCase{"LoneCrAndLf", "a\rb\nc\r", {u"a", u"b", u"c"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST_F(FileReaderTest, Text_RefusesUnsupportedByteOrderMarks) {
  // Both begin like a known mark and then differ, at the second byte and at the third. An empty
  // file also fails to open, but not as an encoding problem.
  for (std::string bom : {std::string("\xFF\xFF\x41\x00", 4), std::string("\xEF\xBB\x41", 3)}) {
    BufferedFileReader r;
    EXPECT_FALSE(r.open_text(write("bad.txt", bom)));
    EXPECT_TRUE(r.unsupported_encoding());
  }
  BufferedFileReader r;
  EXPECT_FALSE(r.open_text(write("empty.txt", "")));
  EXPECT_FALSE(r.unsupported_encoding());
}

TEST_F(FileReaderTest, Text_CrLfSplitAcrossWindowsYieldsNoEmptyLine) {
  const size_t window = BufferedFileReader::kWindowBytes;
  // Two lines; the first one's CR is the last byte of the first window and
  // its LF the first byte of the next.
  std::string bytes = "short\n" + std::string(window - 7, 'x') + "\r\nlast\n";
  BufferedFileReader r;
  ASSERT_TRUE(r.open_text(write("split.txt", bytes)));
  std::vector<size_t> lengths;
  while (auto line = r.read_line()) lengths.push_back(line->size());
  // Six bytes and window - 7 more put the CR at offset window - 1. If the LF after the refill
  // counted as a terminator of its own, a 0 would appear before the 4.
  EXPECT_EQ(lengths, (std::vector<size_t>{5, window - 7, 4}));
}

}  // namespace
}  // namespace corvel
