#pragma once
// Reading back the RTF that the RTF document writes, for the reading pane.
//
// The reader covers what TRtfDocument emits and little more: the font and
// colour tables, \f \fs \cf \b \i \super \sub \nosupersub \plain \par \tab,
// \'hh decoded on the code page of the current font's charset (950 for
// Big5, 936 for GB2312, the document's \ansicpg for any other charset;
// codepage_for_charset in text/codepage.h), \uN with \ucN skipping, and \pict groups
// holding a \wmetafile8 whose drawing is one StretchDIBits of a 24-bit DIB.
// Other control words are ignored; groups that start with \* and the known
// non-text destinations are skipped whole.
//
// Positions: the result is a list of pieces whose lengths add up exactly as
// the formatter counts its output: a text unit (UTF-16) is one position, a
// paragraph break is one, a picture is one whether or not it decodes.
//
// Errors: the input is untrusted. Nesting deeper than RtfReaderLimits, a
// document that ends inside a group, a control word or number that is too
// long, or a \bin that runs past the end stops the read with a message; the
// pieces read so far are kept but the caller should not show them. A picture
// that does not decode is not an error: it is kept as an undecoded picture.
// Nothing is allocated beyond a small multiple of the input size.
//
// Plain C++ with no Qt, so tests drive it directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

struct RtfReaderLimits {
  static constexpr int kMaxGroupDepth = 200;
  static constexpr size_t kMaxControlWordLetters = 32;
  static constexpr size_t kMaxParameterDigits = 10;
  // Font sizes in half-points are clamped into this range.
  static constexpr int kMinHalfPoints = 2;
  static constexpr int kMaxHalfPoints = 800;
  // Picture scales in percent are clamped into this range.
  static constexpr int kMaxScalePercent = 1000;
};

struct RtfFont {
  int number = 0;
  std::u16string face;
  unsigned charset = 0;
};

// Character attributes of one text piece, already resolved against the
// tables: face and charset of the font in effect, size in half-points, and
// the text colour (none for the automatic colour).
struct RtfCharFormat {
  int font_number = -1;  // as written by \f; -1 when none was given
  std::u16string face;
  unsigned charset = 0;
  int half_points = 24;
  bool bold = false;
  bool italic = false;
  bool superscript = false;
  bool subscript = false;
  std::optional<uint32_t> colour;  // Windows layout: red in the low byte

  bool operator==(const RtfCharFormat&) const = default;
};

// A 24-bit picture ready to be shown: rows top-down, red-green-blue.
struct RtfBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

struct RtfPicture {
  // Goal size in twips as written (\picwgoal, \pichgoal; 0 when absent) and
  // the scales in percent (100 when absent).
  int goal_width = 0;
  int goal_height = 0;
  int scaleX = 100;
  int scaleY = 100;
  std::string metafile;          // the \wmetafile8 bytes; empty for other kinds
  std::optional<RtfBitmap> bitmap;  // none when the picture did not decode

  // The shown size in pixels at dpi pixels per inch: goal size x scale, or
  // the bitmap's own size when no goal was given; each side 1..16384.
  int display_width(double dpi) const;
  int display_height(double dpi) const;
};

struct RtfPiece {
  enum Kind { kText, kParagraph, kPicture };
  Kind kind = kText;
  std::u16string text;    // kText only
  RtfCharFormat format;   // the attributes in effect (for pictures and breaks too)
  int picture = -1;       // kPicture: index into RtfContent::pictures

  // Positions this piece takes in the document.
  int length() const { return kind == kText ? static_cast<int>(text.size()) : 1; }
};

struct RtfContent {
  std::vector<RtfFont> fonts;
  std::vector<std::optional<uint32_t>> colours;  // entry 0 is the automatic colour
  std::vector<RtfPiece> pieces;                   // adjacent text of one format is merged
  std::vector<RtfPicture> pictures;

  int length() const;                 // sum of the pieces' lengths
  std::u16string plain_text() const;  // paragraph breaks as "\n", pictures as U+FFFC
};

struct RtfReadResult {
  bool ok = false;
  std::string error;  // what went wrong, when !ok
  RtfContent content;
};

RtfReadResult read_rtf(std::string_view rtf);

// The 24-bit DIB drawn by a metafile's one StretchDIBits record (a
// placeable header is allowed). None when the metafile is malformed, holds no
// such record or more than one, or its bitmap is not an uncompressed 24-bit
// DIB within the writer's picture limits.
std::optional<RtfBitmap> decode_dib_metafile(std::string_view metafile);

}  // namespace corvel
