// The bounds-checked cursor the binary readers decode with: every read
// either takes a whole value or fails leaving the position where it was.
#include "corpus/base/byte_cursor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "text/utf16.h"

namespace corvel {
namespace {

// Bytes are whitespace-separated hex pairs, so an empty string gives an empty vector, the input of
// the "nothing to read" case. A token that is not hex makes std::stoul throw.
std::vector<uint8_t> hex_bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  std::istringstream in(hex);
  for (std::string b; in >> b;) out.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
  return out;
}

// Runs the steps one after another and writes, per step, what it read (or
// "!" when it failed) and the position after it.
std::string run_steps(ByteCursor& c, const std::string& steps) {
  std::istringstream in(steps);
  std::string out;
  for (std::string step; in >> step;) {
    // Stays "!" unless the step succeeds, so a failed read shows up in the output together with
    // the position it left behind.
    std::string got = "!";
    char buf[32];
    if (step == "u8") {
      uint8_t v = 0xEE;
      if (c.read_u8(v)) got = std::to_string(v);
    } else if (step == "u16") {
      uint16_t v = 0xEEEE;
      if (c.read_u16(v)) got = std::to_string(v);
    } else if (step == "u32") {
      uint32_t v = 0xEEEEEEEE;
      // The comma keeps both the formatting and the assignment under the if; as two statements, a
      // failed read would copy an unset buffer.
      if (c.read_u32(v)) std::snprintf(buf, sizeof buf, "%x", v), got = buf;
    } else if (step == "u64") {
      uint64_t v = 0;
      if (c.read_u64(v)) std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v)), got = buf;
    } else if (step == "i32") {
      int32_t v = 0;
      if (c.read_i32(v)) got = std::to_string(v);
    } else if (step == "bool") {
      bool v = false;
      if (c.read_bool(v)) got = v ? "T" : "F";
    } else if (step == "str") {
      // The starting value is a sentinel: a failed read that still altered its output prints
      // "!changed", which matches none of the expected strings.
      std::u16string v = u"unchanged";
      if (c.read_string(v)) got = "'" + to_utf8(v) + "'";
      else if (v != u"unchanged") got = "!changed";
    } else if (step == "skipstr") {
      // Must be tested before the "skip" prefix below, which would also match "skipstr" and make
      // std::stoull throw on "str".
      if (c.skip_string()) got = "ok";
    } else if (step.rfind("units", 0) == 0) {
      // The count is glued to the name: "units2" matches the prefix and substr(5) leaves "2".
      std::u16string v;
      if (c.read_units(std::stoul(step.substr(5)), v)) got = "'" + to_utf8(v) + "'";
    } else if (step.rfind("skip", 0) == 0) {
      if (c.skip(std::stoull(step.substr(4)))) got = "ok";
    } else if (step.rfind("seek", 0) == 0) {
      if (c.seek(std::stoull(step.substr(4)))) got = "ok";
    } else {
      ADD_FAILURE() << "unknown step " << step;
    }
    if (!out.empty()) out += ' ';
    out += got + "@" + std::to_string(c.position());
  }
  return out;
}

// The steps and the expected results run in parallel, one space-separated result per step, written
// as value@position.
struct CursorCase {
  const char* what;
  const char* bytes;
  const char* steps;
  const char* expected;
};

TEST(ByteCursor, ReadsWholeValuesOrFailsInPlace) {
  // Two of the traces: in the bool case 00 01 is the unit 0x0100, so a non-zero high byte alone
  // reads as true. In the byte pair case 41 00 | 00 42 | 00 00 are the units 0x0041, 0x4200 and 0,
  // so the adjacent zero bytes at offsets 1 and 2 end nothing and the string stops at 6.
  const CursorCase cases[] = {
      {"little-endian widths", "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f", "u8 u16 u32 u64",
       "1@1 770@3 7060504@7 f0e0d0c0b0a0908@15"},
      {"a value one byte short fails, then smaller ones fit", "01 02 03", "u32 u16 u8 u8", "!@0 513@2 3@3 !@3"},
      {"u64 short by one", "01 02 03 04 05 06 07", "u64 u32", "!@0 4030201@4"},
      {"i32 is two's complement", "ff ff ff ff fe ff ff ff", "i32 i32", "-1@4 -2@8"},
      {"a bool is a whole unit", "00 00 01 00 00 01 05", "bool bool bool bool", "F@2 T@4 T@6 !@6"},
      {"a string stops at its 0 unit", "41 00 42 00 00 00 43 00", "str u16", "'AB'@6 67@8"},
      {"an empty string", "00 00", "str", "''@2"},
      {"no 0 unit: nothing read, output untouched", "41 00 42 00", "str u16", "!@0 65@2"},
      {"a 0 byte pair across two units is no terminator", "41 00 00 42 00 00", "str", "'A䈀'@6"},
      {"an odd last byte is not a unit", "41 00 00", "str skipstr", "!@0 !@0"},
      {"skip_string moves as read_string does", "41 00 00 00 07", "skipstr u8", "ok@4 7@5"},
      {"units counted, not terminated", "41 00 00 00 42 00", "units2 units1 units1", "'A\\0'@4 'B'@6 !@6"},
      {"units beyond the end", "41 00 42", "units2 units1", "!@0 'A'@2"},
      {"seek to the end is a position, past it is not", "01 02 03 04", "seek4 seek5 seek1 u8 skip3 skip1 skip2",
       "ok@4 !@4 ok@1 2@2 !@2 ok@3 !@3"},
      {"nothing to read", "", "u8 str bool seek0 seek1", "!@0 !@0 !@0 ok@0 !@0"},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = hex_bytes(c.bytes);
    ByteCursor cursor(bytes);
    std::string got = run_steps(cursor, c.steps);
    // "\0" inside a string is printed as such.
    for (size_t at; (at = got.find('\0')) != std::string::npos;) got.replace(at, 1, "\\0");
    EXPECT_EQ(got, c.expected);
    // Holds after failed steps too, since position and bytes left must add up to the whole input.
    EXPECT_EQ(cursor.remaining(), bytes.size() - cursor.position());
  }
}

TEST(ByteCursor, CountsAreCheckedAgainstTheBytesLeftWithoutOverflow) {
  const std::vector<uint8_t> bytes(20);
  ByteCursor c(bytes);
  ASSERT_TRUE(c.skip(4));  // 16 left
  EXPECT_TRUE(c.fits(4, 4));
  // Needs 20 bytes, the size of the whole buffer, so it fails only if the 4 skipped bytes are
  // counted out.
  EXPECT_FALSE(c.fits(5, 4));
  EXPECT_TRUE(c.fits(16, 1));
  EXPECT_FALSE(c.fits(17, 1));
  // A zero count or a zero size needs no bytes, however large the other factor is.
  EXPECT_TRUE(c.fits(0, 1u << 30));
  EXPECT_TRUE(c.fits(1u << 30, 0));
  // count x size wraps to a small number in 64 bits; it must still fail.
  EXPECT_FALSE(c.fits(uint64_t{1} << 62, 8));
  // This product wraps to 1 and the one before it (2^65) to 0, so a check that simply multiplied
  // would accept both with 16 bytes left.
  EXPECT_FALSE(c.fits(UINT64_MAX, UINT64_MAX));
}

TEST(ByteCursor, TakeGivesARecordItsOwnEnd) {
  const std::vector<uint8_t> bytes = hex_bytes("01 00 02 00 03 00 00 00");
  ByteCursor c(bytes);
  ByteCursor record;
  ASSERT_TRUE(c.take(4, record));
  EXPECT_EQ(c.position(), 4u);
  uint32_t v = 0;
  // The first read succeeds and the second fails. The position check that follows is needed,
  // because this line would also pass if the first read had failed.
  EXPECT_FALSE(record.read_u32(v) && record.read_u32(v));  // the record ends at 4 bytes
  EXPECT_EQ(record.position(), 4u);
  EXPECT_TRUE(c.read_u32(v));
  EXPECT_EQ(v, 3u);
  // The parent cursor is now at 8, the end of the input, so not even one byte can be taken.
  EXPECT_FALSE(c.take(1, record));
  // A view of bytes is no copy, and also bounded.
  c.seek(2);
  std::span<const uint8_t> view;
  ASSERT_TRUE(c.read_bytes(3, view));
  EXPECT_EQ(view.data(), bytes.data() + 2);
  // Only 3 bytes remain after position 5.
  EXPECT_FALSE(c.read_bytes(4, view));
  EXPECT_EQ(c.position(), 5u);
}

}  // namespace
}  // namespace corvel
