/*
 * Turns a chosen face, charset, size and style into the logical-font record and, for the rich-text
 * control, a character format. Free functions work out each value, and the font classes hold the
 * state and call them in order. Setting a reference window picks a default face, stores a first
 * record from it, then rebuilds that record for the window's device. Each rebuild starts from the
 * stored record, so fields it does not set carry over from one to the next. The archive functions
 * move only the user's choice and leave the device record as it was.
 */
#include "render/fonts.h"

#include <climits>

#include "text/archive.h"

namespace corvel {
namespace {

// Only A to Z change, so Chinese face names compare unit by unit, exactly.
char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equal_ignoring_case(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

int clamp_to_int(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

}  // namespace

std::vector<TEnumeratedFace> filter_enumerated_faces(const std::vector<TEnumeratedFace>& raw) {
  std::vector<TEnumeratedFace> kept;
  const std::u16string* previous = nullptr;
  for (const TEnumeratedFace& f : raw) {
    const bool repeat = previous && *previous == f.face;
    // Moves on before the skip below, so a dropped face still counts as the previous one: a symbol
    // face followed by the same name in charset 134 loses both entries. The pointer stays good
    // because raw is not changed here.
    previous = &f.face;
    if (f.charset == kSymbolCharset || repeat) continue;
    kept.push_back(f);
  }
  return kept;
}

std::optional<TFaceChoice> choose_default_face_for(std::optional<unsigned> oem_code_page,
                                                   const TFontReferenceWindow* window) {
  if (!oem_code_page) return std::nullopt;
  if (*oem_code_page == kCodePageGbk) return TFaceChoice{u"宋体", kCharsetGb2312};
  if (*oem_code_page == kCodePageBig5) return TFaceChoice{u"細明體", kCharsetBig5};
  if (!window) return std::nullopt;
  std::vector<TEnumeratedFace> faces = filter_enumerated_faces(window->enumerate_faces(kCharsetGb2312));
  // Tested after filtering, so a list holding only symbol faces also leads to the second charset.
  if (faces.empty()) faces = filter_enumerated_faces(window->enumerate_faces(kCharsetBig5));
  if (faces.empty()) return std::nullopt;
  // By preference of name rather than by list position: a font database may
  // list its families in any order (alphabetically, say), and "SimSun" must
  // not win over "宋体" just by sorting first.
  for (const char16_t* wanted : {u"宋体", u"細明體", u"simsun"}) {
    for (const TEnumeratedFace& f : faces) {
      if (equal_ignoring_case(f.face, wanted)) return TFaceChoice{f.face, f.charset};
    }
  }
  return TFaceChoice{faces.front().face, faces.front().charset};
}

TLogicalFont first_logical_font(const TFaceChoice& choice) {
  TLogicalFont lf;
  lf.height = 12;
  lf.weight = kWeightNormal;
  lf.charset = choice.charset;
  lf.out_precision = kOutCharacterPrecision;
  lf.clip_precision = kClipCharacterPrecision;
  lf.face = choice.face;
  return lf;
}

int font_height_for(int size_points, const TDeviceContext& dc) {
  const int64_t r = dc.printer ? 300 : dc.dpiY;
  // Widened to 64 bits before multiplying, so a large size cannot overflow. Example: 9 points at
  // 100 dpi gives 900, then (900 + 36) / 72 = 13, returned as -13.
  const int64_t product = static_cast<int64_t>(size_points) * r;
  // Halves away from zero, as the platform's multiply-divide rounds.
  const int64_t magnitude = ((product < 0 ? -product : product) + 36) / 72;
  return clamp_to_int(product < 0 ? magnitude : -magnitude);
}

int font_weight_for(int style) {
  return style == kStyleBold || style == kStyleBoldItalic ? kWeightBold : kWeightNormal;
}

bool font_italic_for(int style) { return style == kStyleItalic || style == kStyleBoldItalic; }

TLogicalFont rebuild_logical_font(const TLogicalFont* current, uint8_t charset, const std::u16string& face,
                                  int size_points, int style, const TDeviceContext& dc) {
  // Width, precisions, quality and pitch survive from the current record; only the five fields
  // below are replaced.
  TLogicalFont lf = current ? *current : TLogicalFont{};
  lf.charset = charset;
  lf.face = face;
  lf.height = font_height_for(size_points, dc);
  lf.weight = font_weight_for(style);
  lf.italic = font_italic_for(style);
  return lf;
}

void TFont::set_device_font(TLogicalFont record) {
  logical_ = std::move(record);
  has_device_font_ = true;
}

void TFont::rebuild(const TDeviceContext& dc) {
  // The new record is built as a separate value before logical_ is overwritten, so passing a
  // pointer to logical_ is sound.
  set_device_font(rebuild_logical_font(has_device_font_ ? &logical_ : nullptr, charset, face, size, style, dc));
}

void TFont::SetReferenceWindow(const TFontReferenceWindow* window) {
  window_ = window;
  ChooseDefaultFace();
}

void TFont::ChooseDefaultFace() { ChooseDefaultFace(query_oem_code_page()); }

void TFont::ChooseDefaultFace(std::optional<unsigned> oem_code_page) {
  if (const std::optional<TFaceChoice> choice = choose_default_face_for(oem_code_page, window_)) {
    face = choice->face;
    charset = choice->charset;
  }
  // Runs even when no choice was made, using the face and charset already held. It must precede
  // apply(), whose rebuild takes the precision fields from this record.
  set_device_font(first_logical_font({face, charset}));
  apply();
}

void TFont::apply() {
  // rebuild is virtual, so a TRichEditFont refills its character format here too.
  if (window_) rebuild(window_->device_context());
}

namespace {

// Holds the values while they are read, so that a record that breaks off halfway changes nothing
// in the font.
struct FontRecord {
  uint8_t charset = 0;
  std::u16string face;
  int32_t size = 0;
  int32_t style = 0;
};

// The order must match what serialize writes; reading stops at the first field that fails.
bool read_font_record(ArchiveReader& archive, FontRecord& r) {
  return archive.read_byte(r.charset) && archive.read_string(r.face) && archive.read_i32(r.size) &&
         archive.read_i32(r.style);
}

}  // namespace

void TFont::serialize(ArchiveWriter& archive) const {
  archive.write_byte(charset);
  archive.write_string(face);
  archive.write_i32(size);
  archive.write_i32(style);
}

bool TFont::serialize(ArchiveReader& archive) {
  FontRecord r;
  if (!read_font_record(archive, r)) return false;
  charset = r.charset;
  face = std::move(r.face);
  size = r.size;
  style = r.style;
  return true;
}

void TFontAndColor::serialize(ArchiveWriter& archive) const {
  archive.write_u32(textColour);
  archive.write_u32(backColour);
  TFont::serialize(archive);
}

bool TFontAndColor::serialize(ArchiveReader& archive) {
  uint32_t text = 0, back = 0;
  FontRecord r;
  // The colours wait in locals too, since the font record behind them can still fail.
  if (!archive.read_u32(text) || !archive.read_u32(back) || !read_font_record(archive, r)) return false;
  textColour = text;
  backColour = back;
  charset = r.charset;
  face = std::move(r.face);
  size = r.size;
  style = r.style;
  return true;
}

TCharFormat char_format_for(const TFontAndColor& font, const TLogicalFont& lf) {
  TCharFormat cf;
  // Bold and italic are always in the mask, so a clear effect bit turns the style off instead of
  // leaving it as it was.
  cf.mask = kCfmSize | kCfmColor | kCfmFace | kCfmCharset | kCfmItalic | kCfmBold;
  if (lf.weight != kWeightNormal) cf.effects |= kCfeBold;
  if (lf.italic) cf.effects |= kCfeItalic;
  // Twenty twips to the point: size 12 gives 240, independent of the device's resolution.
  cf.height = clamp_to_int(static_cast<int64_t>(font.size) * 20);
  cf.textColour = font.textColour;
  cf.charset = lf.charset;
  cf.pitch_and_family = lf.pitch_and_family;
  cf.face = font.face;
  return cf;
}

void TRichEditFont::rebuild(const TDeviceContext& dc) {
  // Must come first: the format takes its weight, italic and charset from the record this stores.
  TFont::rebuild(dc);
  format_ = char_format_for(*this, logical_font());
}

}  // namespace corvel
