#pragma once
// The RTF document: the one builder through which everything the reading
// pane shows is assembled before it is loaded into the rich-text control.
//
// Who calls what:
//   - The style set (style_set.h) calls reset() and then AddStyle() for every
//     standard style id, at start-up and whenever a text font changes.
//   - The reading pane calls ClearObjects() before every formatting pass,
//     lets the markup formatter feed runs, characters and pictures, and then
//     takes GetRtf().
//
// Ownership: the document owns its tables and every object in its object
// list; nothing outside keeps an object. ClearObjects() destroys them all.
// The document is neither copied nor moved: its runs point at its tables.
//
// Style ids: every run is tagged with a style id. The id is mapped to a style
// index when the run is appended; an id that is not in the style map gives
// index -1, and such a run is written with the attributes of the first style.
//
// The pending run: AddChar/AddColoredChar collect consecutive characters of
// one style (and, for coloured characters, one pair of colours) into a single
// pending run, so a character-by-character caller still produces few runs.
// Every other call (AddText, AddColoredText, AddPicture, GetRtf) first
// appends the pending run, so document order is always call order.
//
// Errors: nothing here fails except AddPicture, which returns false and adds
// nothing for a picture it cannot read or decode. All calls run on one thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/codepage.h"

namespace corvel {

struct TRtfColorEntry {
  uint32_t rgb = 0;  // red in bits 0-7, green 8-15, blue 16-23
  std::string rtf;   // "\red%d\green%d\blue%d;"
};

struct TRtfFontEntry {
  int number = 0;        // written as "\f<number>"; numbers follow the order of addition
  std::u16string face;
  int family = 0;        // RTF family 0-7: nil roman swiss modern script decor tech bidi
  unsigned charset = 0;  // Windows character set (134 GB2312, 136 Big5, ...)
  std::string rtf;       // "{\f<n>\f<family name>\fcharset<c> <escaped face>;}"
};

struct TRtfStyle {
  int font = -1;        // font *number* in the font table; -1 when the font was not added
  int textColour = 0;   // index into the colour table
  int backColour = 0;   // index into the colour table; kept, never written
  int size = 20;        // half-points, "\fs"
  bool bold = false;
  bool italic = false;
  bool superscript = false;
};

// The argument of AddStyle.
struct TRtfStyleDef {
  int id = -1;
  std::u16string face;
  unsigned charset = 0;
  int family = 0;               // 0-7; any other value adds no font (style font -1)
  int size = 20;                // half-points
  bool bold = false;
  bool italic = false;
  bool superscript = false;
  uint32_t textColour = 0x000000;
  uint32_t backColour = 0xFFFFFF;
};

enum TRtfObjectKind : int { kRtfTextRun = 0, kRtfPicture = 1 };

// Base of everything in the object list.
class TRtfObjectBase {
 public:
  explicit TRtfObjectBase(int kind) : kind_(kind) {}
  virtual ~TRtfObjectBase() = default;
  TRtfObjectBase(const TRtfObjectBase&) = delete;
  TRtfObjectBase& operator=(const TRtfObjectBase&) = delete;

  int kind() const { return kind_; }

 private:
  int kind_;
};

// One text run. Its attributes are looked up in the document's tables when
// the document is written, so the run refers to (does not own) those tables.
class TFormattedText final : public TRtfObjectBase {
 public:
  TFormattedText(const std::vector<TRtfColorEntry>& colours, const std::vector<TRtfFontEntry>& fonts,
                 const std::vector<TRtfStyle>& styles)
      : TRtfObjectBase(kRtfTextRun), colours_(&colours), fonts_(&fonts), styles_(&styles) {}

  std::u16string text;    // the characters as passed in
  std::string rtf;        // text escaped when the run was appended
  int style = -1;         // index into the style table; -1 when the id was not mapped
  int textColour = -1;    // colour-table index overriding the style's; -1 for none
  int backColour = -1;    // colour-table index; -1 for none (never written)

  const std::vector<TRtfColorEntry>& colours() const { return *colours_; }
  const std::vector<TRtfFontEntry>& fonts() const { return *fonts_; }
  const std::vector<TRtfStyle>& styles() const { return *styles_; }

 private:
  const std::vector<TRtfColorEntry>* colours_;
  const std::vector<TRtfFontEntry>* fonts_;
  const std::vector<TRtfStyle>* styles_;
};

// One picture: a standard Windows metafile (no placeable header) in hex.
class TRtfImage final : public TRtfObjectBase {
 public:
  TRtfImage() : TRtfObjectBase(kRtfPicture) {}

  // "\n{\pict\wmetafile8\picwgoal<W>\pichgoal<H>\picscalex<sx>\picscaley<sy>\n"
  // with W and H the picture's natural size in hundredths of a millimetre.
  std::string header;
  std::string data;  // the metafile bytes, two lower-case hex digits each
};

class TRtfDocument {
 public:
  // Starts as reset() leaves it, with an empty object list.
  TRtfDocument();
  TRtfDocument(const TRtfDocument&) = delete;
  TRtfDocument& operator=(const TRtfDocument&) = delete;

  // Empties the colour table, the style table and the style map; the font
  // table becomes the single entry 0, "宋体", family nil, charset 134.
  // The object list and the pending run are left alone; runs already in the
  // list keep their indexes and are written against the new tables (an index
  // the new tables no longer hold is treated as none).
  void reset();

  // Adds the colours and the font if they are new, appends a style and maps
  // def.id to it. An id already mapped keeps its first style: the new style
  // is still appended but cannot be reached through the id.
  void AddStyle(const TRtfStyleDef& def);

  // Appends the pending run, then a run of text in the style of styleId.
  // Empty text adds nothing (and adds no colours).
  void AddText(std::u16string_view text, int styleId);
  // As AddText, with the text and back colours overriding the style's.
  void AddColoredText(std::u16string_view text, int styleId, uint32_t textRgb, uint32_t backRgb);

  // Adds one UTF-16 unit to the pending run while it has the same style id
  // and no colours; otherwise appends the pending run and starts a new one.
  // A surrogate pair given as two calls stays together in one run.
  void AddChar(char16_t ch, int styleId);
  // As AddChar, but the pending run carries colours: ch joins it only when it
  // has colours, the same style id and the same two colours.
  void AddColoredChar(char16_t ch, int styleId, uint32_t textRgb, uint32_t backRgb);

  // Appends the pending run, if any, and empties it.
  void flush();

  // Appends the pending run, then the picture in the file at path (UTF-16;
  // "\" is taken as the path separator). The path must contain ".bmp",
  // ".jpg", ".gif", ".wmf" or ".png" (case-sensitive). BMP, JPEG, GIF and PNG
  // files are redrawn into a metafile; a WMF file is taken as it is. False,
  // with nothing added, when the path names none of the five, the file
  // cannot be read, or it does not decode within the picture limits
  // (rtf_picture.h). scaleX and scaleY are percentages ("\picscalex").
  bool AddPicture(std::u16string_view path, int scaleX, int scaleY);

  // Destroys every object and empties the object list. Tables stay.
  void ClearObjects();

  // Appends the pending run and writes the whole document as 8-bit RTF.
  // Nothing else changes, so it may be called again.
  std::string GetRtf();

  // The resolution pictures are converted at (pixels per inch); 96 by default.
  // Values outside 1..4800 are ignored.
  void set_screen_resolution(int dpiX, int dpiY);

  const std::vector<TRtfColorEntry>& colours() const { return colours_; }
  const std::vector<TRtfFontEntry>& fonts() const { return fonts_; }
  const std::vector<TRtfStyle>& styles() const { return styles_; }
  const std::map<int, int>& style_map() const { return style_map_; }
  const std::vector<std::unique_ptr<TRtfObjectBase>>& objects() const { return objects_; }

 private:
  int find_or_add_colour(uint32_t rgb);
  int find_or_add_font(const std::u16string& face, int family, unsigned charset);
  int style_index_of(int styleId) const;
  int codepage_of_style(int style_index) const;
  void append_run(std::u16string_view text, int styleId, bool coloured, uint32_t textRgb, uint32_t backRgb);
  void start_pending(char16_t ch, int styleId, bool coloured, uint32_t textRgb, uint32_t backRgb);

  std::vector<TRtfColorEntry> colours_;
  std::vector<TRtfFontEntry> fonts_;
  std::vector<TRtfStyle> styles_;
  std::map<int, int> style_map_;
  std::vector<std::unique_ptr<TRtfObjectBase>> objects_;

  std::u16string pending_;
  int pending_style_ = -1;
  bool pending_coloured_ = false;
  uint32_t pending_text_rgb_ = 0;
  uint32_t pending_back_rgb_ = 0;

  int dpi_x_ = 96;
  int dpi_y_ = 96;
};

}  // namespace corvel
