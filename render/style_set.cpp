#include "render/style_set.h"
#include <algorithm>
#include <climits>

namespace corvel {
namespace {

constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x008000;

TRtfStyleDef with_id(TRtfStyleDef def, int id) {
  def.id = id;
  return def;
}

}  // namespace

int open_note_size(int body_half_points) {
  // Rounded to whole half-points, never below one.
  return std::max(1, static_cast<int>((int64_t{body_half_points} * 5 + 3) / 6));
}

TRtfStyleDef style_def_from_font(int id, const TFontAndColor& font) {
  const TLogicalFont& lf = font.logical_font();
  TRtfStyleDef def;
  def.id = id;
  def.face = font.face;
  def.charset = lf.charset;
  def.family = lf.pitch_and_family >> 4;
  // Sizes come from the settings file; keep the doubling inside int.
  def.size = font.size > INT32_MAX / 2 ? INT32_MAX : font.size < INT32_MIN / 2 ? INT32_MIN : font.size * 2;
  def.bold = lf.weight != kWeightNormal;
  def.italic = lf.italic;
  def.textColour = font.textColour;
  def.backColour = font.backColour;
  return def;
}

void BuildStyleSet(TRtfDocument& doc, const TFontAndColor& title, const TFontAndColor& body,
                   const TFontAndColor& note) {
  doc.reset();

  const TRtfStyleDef b = style_def_from_font(kStyleIdBody, body);
  doc.AddStyle(b);
  TRtfStyleDef d = with_id(b, kStyleIdBodySuper);
  d.superscript = true;
  doc.AddStyle(d);
  d = with_id(b, kStyleIdBodyBlue);
  d.textColour = kBlue;
  doc.AddStyle(d);
  doc.AddStyle(with_id(d, kStyleIdBlue));

  const TRtfStyleDef t = style_def_from_font(kStyleIdTitle, title);
  doc.AddStyle(t);
  d = with_id(t, kStyleIdTitleSuper);
  d.superscript = true;
  doc.AddStyle(d);

  const TRtfStyleDef n = style_def_from_font(kStyleIdNote, note);
  doc.AddStyle(n);
  d = with_id(n, kStyleIdNoteSuper);
  d.superscript = true;
  doc.AddStyle(d);
  d = with_id(n, kStyleIdNoteContent);
  d.textColour = kGreen;
  // An open note is set smaller than the text it opens in, as a printed
  // note is: at most five sixths of the body (10 points beside 12), even
  // when the note font is as large as the body (as it is by default: it
  // also sets note-size text such as the attribution, which stays as it is).
  d.size = std::min(d.size, open_note_size(b.size));
  doc.AddStyle(d);

  TRtfStyleDef g = with_id(b, kStyleIdGlyphBody);
  g.face = kGlyphFontFace;
  g.charset = kCharsetBig5;
  doc.AddStyle(g);
  for (const auto& [id, from] : {std::pair<int, const TRtfStyleDef*>{kStyleIdGlyphNote, &n},
                                 std::pair<int, const TRtfStyleDef*>{kStyleIdGlyphTitle, &t}}) {
    TRtfStyleDef s = with_id(g, id);
    s.size = from->size;
    s.textColour = from->textColour;
    s.backColour = from->backColour;
    doc.AddStyle(s);
  }
}

}  // namespace corvel
