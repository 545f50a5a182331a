// The request corvel-cli hands its PDF writer: what is written reads back
// whole, and bytes that are no such request are refused with a reason,
// leaving nothing half read.
#include <gtest/gtest.h>

#include <string>

#include "cli/pdf_request.h"

namespace corvel::cli {
namespace {

PdfRequest sample_request() {
  PdfRequest r;
  r.out = "/tmp/a folder/part\n1.pdf";  // names may hold spaces and newlines
  // The empty font puts "font 0" in the encoded request, the text that the misnamed-field case
  // below looks for.
  r.glyph_font = "";
  r.title = "帝京篇十首";
  r.titles = {{0, 5}, {7, 12}};
  // The count 11 takes in the literal's own terminator: 10 written bytes and a NUL, then one more
  // NUL and the brace, 13 in all. The damage cases search for "rtf 13", so a change of length here
  // must be made there too.
  r.rtf = std::string("{\\rtf1 \x80\xff\n", 11) + std::string(1, '\0') + "}";
  return r;
}

TEST(PdfRequest, ReadsBackAsWritten) {
  const PdfRequest written = sample_request();
  PdfRequest read;
  std::string why;
  ASSERT_TRUE(decode_pdf_request(encode_pdf_request(written), read, &why)) << why;
  EXPECT_EQ(read.out, written.out);
  EXPECT_EQ(read.glyph_font, written.glyph_font);
  EXPECT_EQ(read.title, written.title);
  ASSERT_EQ(read.titles.size(), 2u);
  EXPECT_EQ(read.titles[1].start, 7);
  EXPECT_EQ(read.titles[1].end, 12);
  EXPECT_EQ(read.rtf, written.rtf);
}

TEST(PdfRequest, DamagedRequestsAreRefused) {
  const std::string sound = encode_pdf_request(sample_request());
  // Works on a copy of the sound request and changes the first match only. The text looked for
  // must occur: otherwise find gives npos and replace throws std::out_of_range.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = sound;
    return s.replace(s.find(from), from.size(), to);
  };
  PdfRequest no_file = sample_request();
  no_file.out.clear();
  PdfRequest backwards = sample_request();
  backwards.titles = {{5, 3}};
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"another form", replaced("request 1", "request 2")},
      {"cut in the RTF", sound.substr(0, sound.size() - 3)},
      {"a byte more", sound + "x"},
      {"a length past the end", replaced("rtf 13", "rtf 99")},
      {"a length that is no number", replaced("rtf 13", "rtf 1x")},
      {"a field misnamed", replaced("font 0", "fnot 0")},
      {"no file to write", encode_pdf_request(no_file)},
      {"a title range backwards", encode_pdf_request(backwards)},
  };
  for (const auto& c : cases) {
    PdfRequest read;
    // A value left from earlier use shows that a refusal clears the target; a fresh request would
    // have an empty name anyway.
    read.out = "left over";
    std::string why;
    EXPECT_FALSE(decode_pdf_request(c.bytes, read, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_TRUE(read.out.empty() && read.rtf.empty() && read.titles.empty()) << c.name;
  }
}

}  // namespace
}  // namespace corvel::cli
