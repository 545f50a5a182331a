#pragma once
// The font records of the catalogue panes and the reading pane, and the
// rules that turn a user's choice (face, charset, size, style) into the
// logical-font record a device font is built from.
//
// This half knows no window system. A device font is represented here by its
// logical-font record alone; the window layer builds its real font from
// logical_font() whenever has_device_font() is true, and supplies what only
// it knows (installed faces, device resolution) through
// TFontReferenceWindow.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/codepage.h"

namespace corvel {

class ArchiveReader;
class ArchiveWriter;

inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kSymbolCharset = 2;

inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;
inline constexpr uint8_t kOutCharacterPrecision = 2;
inline constexpr uint8_t kClipCharacterPrecision = 1;

// Font styles as stored: bit 0 italic, bit 1 bold.
enum TFontStyle : int { kStyleRegular = 0, kStyleItalic = 1, kStyleBold = 2, kStyleBoldItalic = 3 };

// The platform's logical-font record, field for field.
struct TLogicalFont {
  int height = 0;  // negative: character height in device units
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  uint8_t charset = 0;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;  // pitch in bits 0-3, family in bits 4-7
  std::u16string face;

  bool operator==(const TLogicalFont&) const = default;
};

// The device a font is built for.
struct TDeviceContext {
  bool printer = false;
  int dpiY = 96;  // vertical dots per inch; printers are taken as 300
};

// One face as the platform enumerates it.
struct TEnumeratedFace {
  std::u16string face;
  uint8_t charset = 0;
};

// What a font needs of the window it is measured against. Implemented by the
// window layer (the installed faces from its font database); not owned by
// the fonts that point at it, and it must outlive them or be unset first.
class TFontReferenceWindow {
 public:
  // The installed faces that support charset, in enumeration order, as the
  // platform gives them (fonts drop symbol faces and repeats themselves).
  virtual std::vector<TEnumeratedFace> enumerate_faces(uint8_t charset) const = 0;
  virtual TDeviceContext device_context() const = 0;

 protected:
  ~TFontReferenceWindow() = default;
};

struct TFaceChoice {
  std::u16string face;
  uint8_t charset = 0;
  bool operator==(const TFaceChoice&) const = default;
};

// ---- the rules as pure functions ----

// Drops faces of the symbol charset and a face equal to the one enumerated
// just before it.
std::vector<TEnumeratedFace> filter_enumerated_faces(const std::vector<TEnumeratedFace>& raw);

// The default face for an OEM code page: 936 gives "宋体"/134, 950 "細明體"/136.
// Any other code page asks the window for the faces of charset 134, then, if
// there are none, of charset 136, and takes "宋体", else "細明體", else
// "simsun" (ignoring case) with its enumerated charset, else the first face.
// None (keep the current face) when the code page is unknown, or when it
// needs the window and there is none or it lists no face.
std::optional<TFaceChoice> choose_default_face_for(std::optional<unsigned> oem_code_page,
                                                   const TFontReferenceWindow* window);

// The record of the first device font: height 12, normal weight, upright,
// character output and clip precision, default quality, pitch and family 0.
TLogicalFont first_logical_font(const TFaceChoice& choice);

// -(size_points * r / 72) rounded to nearest (halves away from zero), r being
// 300 for a printer and the device's vertical resolution otherwise; clamped
// to the int range.
int font_height_for(int size_points, const TDeviceContext& dc);
// 700 for the bold styles (2, 3), 400 for any other value.
int font_weight_for(int style);
// True for the italic styles (1, 3).
bool font_italic_for(int style);

// rebuild()'s record: current (or all zeroes) with charset, face, height,
// weight and italic replaced.
TLogicalFont rebuild_logical_font(const TLogicalFont* current, uint8_t charset, const std::u16string& face,
                                  int size_points, int style, const TDeviceContext& dc);

// The system's OEM code page as this platform reports it (from the locale):
// 936 for Chinese (simplified), 950 for Chinese (traditional), 437 otherwise.
std::optional<unsigned> query_oem_code_page();

// ---- the font classes ----

class TFont {
 public:
  TFont() = default;
  virtual ~TFont() = default;

  // Builds the device font for dc from the current choice.
  virtual void rebuild(const TDeviceContext& dc);

  // Stores the window (not owned; null unsets it), then ChooseDefaultFace().
  void SetReferenceWindow(const TFontReferenceWindow* window);
  const TFontReferenceWindow* reference_window() const { return window_; }

  // Picks the default face for the platform's OEM code page, builds a first
  // device font from it, then apply().
  void ChooseDefaultFace();
  void ChooseDefaultFace(std::optional<unsigned> oem_code_page);

  // rebuild() for the reference window's device; nothing without a window.
  void apply();

  // The settings-file record: charset (byte), face (string), size and style
  // (i32). Reading replaces the four values only when the whole record
  // reads; on failure the font is unchanged and false is returned. The
  // caller applies the font afterwards.
  void serialize(ArchiveWriter& archive) const;
  bool serialize(ArchiveReader& archive);

  bool has_device_font() const { return has_device_font_; }
  // The record the current device font was built from; zeroes before the first.
  const TLogicalFont& logical_font() const { return logical_; }

  uint8_t charset = kDefaultCharset;
  std::u16string face = u"System";
  int size = 12;  // points
  int style = kStyleRegular;

 protected:
  void set_device_font(TLogicalFont record);

 private:
  TLogicalFont logical_;
  bool has_device_font_ = false;
  const TFontReferenceWindow* window_ = nullptr;
};

class TFontAndColor : public TFont {
 public:
  // As TFont's, with the text and back colours (u32 each) in front: the
  // form all four font records of the settings file take.
  void serialize(ArchiveWriter& archive) const;
  bool serialize(ArchiveReader& archive);

  uint32_t textColour = 0x000000;  // red in the low byte
  uint32_t backColour = 0xFFFFFF;
};

// The rich-text control's basic character format.
enum : uint32_t {
  kCfmBold = 0x00000001,
  kCfmItalic = 0x00000002,
  kCfmCharset = 0x08000000,
  kCfmFace = 0x20000000,
  kCfmColor = 0x40000000,
  kCfmSize = 0x80000000,
  kCfeBold = 0x0001,
  kCfeItalic = 0x0002,
};

struct TCharFormat {
  uint32_t mask = 0;
  uint32_t effects = 0;
  int height = 0;  // twips
  uint32_t textColour = 0;
  uint8_t charset = 0;
  uint8_t pitch_and_family = 0;
  std::u16string face;

  bool operator==(const TCharFormat&) const = default;
};

// A reading-pane font: rebuild() also refills the character format the pane
// uses for text inserted into the control directly (expanded notes).
class TRichEditFont : public TFontAndColor {
 public:
  void rebuild(const TDeviceContext& dc) override;
  const TCharFormat& char_format() const { return format_; }

 private:
  TCharFormat format_;
};

// The character format for a font whose device font was built from lf.
TCharFormat char_format_for(const TFontAndColor& font, const TLogicalFont& lf);

}  // namespace corvel
