/*
 * Builds an RTF file in memory from styled text and pictures. Finished runs and pictures wait in
 * objects_ in the order they were added, with fonts, colours and styles named by their place in
 * document-wide tables. Single characters gather in pending_, and whatever adds other content or
 * produces the output flushes them first, so order is kept. Text is escaped when its run is made,
 * so a style has to be added before the text that names it. GetRtf writes the tables, then the
 * objects, emitting only the attributes that change between runs.
 */
#include "render/rtf_document.h"

#include <string_view>

#include "render/rtf_escape.h"
#include "render/rtf_picture.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// Indexed by the family number, 0 to 7; find_or_add_font turns away other values before font_rtf
// can index with them.
constexpr const char* kFamilyNames[] = {"nil", "roman", "swiss", "modern", "script", "decor", "tech", "bidi"};


// Red is in the low byte: 0x336699 gives red 153, green 102 and blue 51.
std::string colour_rtf(uint32_t rgb) {
  return "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
         std::to_string((rgb >> 16) & 0xFF) + ";";
}

// The face name is escaped in the code page of the font's own charset. Number 1, family 2 and
// charset 0 start the entry with "{\f1\fswiss\fcharset0 ".
std::string font_rtf(int number, int family, unsigned charset, const std::u16string& face) {
  return "{\\f" + std::to_string(number) + "\\f" + kFamilyNames[family] + "\\fcharset" + std::to_string(charset) + " " +
         escape_run_text(face, codepage_for_charset(charset)) + ";}";
}

// Lets -1 stand for "none" in the index fields: a negative or too large index gives null, and the
// caller picks a fallback.
template <class T>
const T* at_or_null(const std::vector<T>& v, int i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

// What a run is written in when the style table has no style for it at all
// (no AddStyle since the last reset()): the first font at the default size.
const TRtfStyle kFallbackStyle{0, -1, -1, 20, false, false, false};

// The attributes the document has switched on so far.
struct WrittenState {
  uint32_t rgb = 0;
  int font = -1;
  int size = 0;
  bool bold = false;
  bool italic = false;
  bool superscript = false;
};

// Writes the control words for what differs from the run before, then the text escaped earlier.
// With no groups around runs, an attribute stays on until switched off, so last has to follow
// every word written here.
void write_run(const TFormattedText& run, WrittenState& last, std::string& out) {
  // A run's own style index, or the first style when it has none.
  const TRtfStyle* style = at_or_null(run.styles(), run.style);
  if (!style) style = at_or_null(run.styles(), 0);
  if (!style) style = &kFallbackStyle;

  // The run's own colour wins if it is a valid index; otherwise the style's colour is used.
  int colour = at_or_null(run.colours(), run.textColour) ? run.textColour : style->textColour;
  const TRtfColorEntry* entry = at_or_null(run.colours(), colour);
  if (!entry) colour = -1;
  const uint32_t rgb = entry ? entry->rgb : 0;

  const size_t before = out.size();
  // Colours are compared by value, not index. Since last starts at 0, black text writes no \cf
  // until another colour has been used.
  if (rgb != last.rgb) {
    // Entry 0 of the colour table is the empty one GetRtf writes first, so index 2 becomes \cf3
    // and no colour (-1) becomes \cf0.
    out += "\\cf" + std::to_string(colour + 1);
    last.rgb = rgb;
  }
  if (style->font != last.font) {
    out += "\\f" + std::to_string(style->font);
    last.font = style->font;
  }
  if (style->size != last.size) {
    out += "\\fs" + std::to_string(style->size);
    last.size = style->size;
  }
  if (style->bold != last.bold) {
    out += style->bold ? "\\b" : "\\b0";
    last.bold = style->bold;
  }
  if (style->italic != last.italic) {
    out += style->italic ? "\\i" : "\\i0";
    last.italic = style->italic;
  }
  if (style->superscript != last.superscript) {
    out += style->superscript ? "\\super" : "\\nosupersub";
    last.superscript = style->superscript;
  }
  // The space ends the last control word and is not shown. Without it, a run starting with "5"
  // after \fs20 would read as \fs205. When no word was written, a space would be shown as text, so
  // none is added.
  if (out.size() != before) out += ' ';
  out += run.rtf;
}

}  // namespace

TRtfDocument::TRtfDocument() { reset(); }

void TRtfDocument::reset() {
  colours_.clear();
  styles_.clear();
  style_map_.clear();
  fonts_.clear();
  // Font 0 has to exist from the start: the header's \deff0 and the fallback style both name it.
  find_or_add_font(u"宋体", 0, kCharsetGb2312);
}

int TRtfDocument::find_or_add_colour(uint32_t rgb) {
  for (size_t i = 0; i < colours_.size(); ++i) {
    if (colours_[i].rgb == rgb) return static_cast<int>(i);
  }
  colours_.push_back({rgb, colour_rtf(rgb)});
  return static_cast<int>(colours_.size() - 1);
}

// Returns the position in fonts_, not the font's number, or -1 for a family outside 0 to 7. Face,
// family and charset must all match for an entry to be reused.
int TRtfDocument::find_or_add_font(const std::u16string& face, int family, unsigned charset) {
  if (family < 0 || family > 7) return -1;
  for (size_t i = 0; i < fonts_.size(); ++i) {
    const TRtfFontEntry& f = fonts_[i];
    if (f.face == face && f.family == family && f.charset == charset) return static_cast<int>(i);
  }
  const int number = fonts_.empty() ? 0 : fonts_.back().number + 1;
  fonts_.push_back({number, face, family, charset, font_rtf(number, family, charset, face)});
  return static_cast<int>(fonts_.size() - 1);
}

void TRtfDocument::AddStyle(const TRtfStyleDef& def) {
  TRtfStyle style;
  style.textColour = find_or_add_colour(def.textColour);
  style.backColour = find_or_add_colour(def.backColour);
  // The style keeps the font's number, which is what "\f" names.
  const int position = find_or_add_font(def.face, def.family, def.charset);
  style.font = position < 0 ? -1 : fonts_[static_cast<size_t>(position)].number;
  style.size = def.size;
  style.bold = def.bold;
  style.italic = def.italic;
  style.superscript = def.superscript;
  styles_.push_back(style);
  // A second style with the same id is still appended to styles_, but the id goes on naming the
  // first.
  style_map_.emplace(def.id, static_cast<int>(styles_.size() - 1));  // keeps an existing id
}

int TRtfDocument::style_index_of(int styleId) const {
  const auto it = style_map_.find(styleId);
  return it == style_map_.end() ? -1 : it->second;
}

int TRtfDocument::codepage_of_style(int style_index) const {
  // Falls back to the first style as write_run does; the two must agree, or text would be escaped
  // in one code page and shown in a font of another.
  const TRtfStyle* style = at_or_null(styles_, style_index < 0 ? 0 : style_index);
  if (style) {
    for (const TRtfFontEntry& f : fonts_) {
      if (f.number == style->font) return codepage_for_charset(f.charset);
    }
  }
  return fonts_.empty() ? kCodePageGbk : codepage_for_charset(fonts_.front().charset);
}

// An unknown style id is stored as -1 and resolved to the first style when written. New colours
// join the table here, which is why GetRtf can write the table only after all runs are made.
void TRtfDocument::append_run(std::u16string_view text, int styleId, bool coloured, uint32_t textRgb,
                              uint32_t backRgb) {
  if (text.empty()) return;
  auto run = std::make_unique<TFormattedText>(colours_, fonts_, styles_);
  run->text.assign(text);
  run->style = style_index_of(styleId);
  if (coloured) {
    run->textColour = find_or_add_colour(textRgb);
    run->backColour = find_or_add_colour(backRgb);
  }
  // A paragraph break on its own carries no line-feed byte.
  run->rtf = text == u"\n" ? std::string("\\par ") : escape_run_text(text, codepage_of_style(run->style));
  objects_.push_back(std::move(run));
}

void TRtfDocument::flush() {
  if (pending_.empty()) return;
  // The text is moved to a local and pending_ emptied, so the next character starts a new run.
  const std::u16string text = std::move(pending_);
  pending_.clear();
  append_run(text, pending_style_, pending_coloured_, pending_text_rgb_, pending_back_rgb_);
}

void TRtfDocument::AddText(std::u16string_view text, int styleId) {
  flush();
  append_run(text, styleId, false, 0, 0);
}

void TRtfDocument::AddColoredText(std::u16string_view text, int styleId, uint32_t textRgb, uint32_t backRgb) {
  flush();
  append_run(text, styleId, true, textRgb, backRgb);
}

// Replaces pending_ outright, so callers come here only when it is empty or just flushed.
void TRtfDocument::start_pending(char16_t ch, int styleId, bool coloured, uint32_t textRgb, uint32_t backRgb) {
  pending_.assign(1, ch);
  pending_style_ = styleId;
  pending_coloured_ = coloured;
  pending_text_rgb_ = textRgb;
  pending_back_rgb_ = backRgb;
}

// Plain characters of one style join into one run: "a" and "b" in style 1, then "c" in style 2,
// give the runs "ab" and "c". A waiting coloured run is closed even if its style is the same.
void TRtfDocument::AddChar(char16_t ch, int styleId) {
  if (pending_.empty()) {
    start_pending(ch, styleId, false, 0, 0);
  } else if (pending_coloured_ || pending_style_ != styleId) {
    flush();
    start_pending(ch, styleId, false, 0, 0);
  } else {
    pending_ += ch;
  }
}

void TRtfDocument::AddColoredChar(char16_t ch, int styleId, uint32_t textRgb, uint32_t backRgb) {
  // Style and both colours must match to extend the run; any difference closes it.
  if (!pending_.empty() && pending_coloured_ && pending_style_ == styleId && pending_text_rgb_ == textRgb &&
      pending_back_rgb_ == backRgb) {
    pending_ += ch;
    return;
  }
  flush();
  start_pending(ch, styleId, true, textRgb, backRgb);
}

bool TRtfDocument::AddPicture(std::u16string_view path, int scaleX, int scaleY) {
  // Flushed before any check, so waiting text lands ahead of the picture, and is kept as a run
  // even when the picture is refused.
  flush();
  bool named = false;
  for (std::u16string_view ext : {u".bmp", u".jpg", u".gif", u".wmf", u".png"}) {
    if (path.find(ext) != std::u16string_view::npos) named = true;
  }
  if (!named) return false;
  const std::optional<std::string> bytes = read_picture_file(native_path(path));
  if (!bytes) return false;
  const std::optional<TPictureMetafile> pic = decode_picture_to_metafile(*bytes, dpi_x_, dpi_y_);
  if (!pic) return false;

  auto image = std::make_unique<TRtfImage>();
  // Opens a group that GetRtf closes after the hex data.
  image->header = "\n{\\pict\\wmetafile8\\picwgoal" + std::to_string(pic->width_himetric) + "\\pichgoal" +
                  std::to_string(pic->height_himetric) + "\\picscalex" + std::to_string(scaleX) + "\\picscaley" +
                  std::to_string(scaleY) + "\n";
  append_hex(image->data, pic->metafile);
  objects_.push_back(std::move(image));
  return true;
}

// Fonts, colours and styles stay, so new text can be added without defining the styles again.
void TRtfDocument::ClearObjects() { objects_.clear(); }

// Each axis is checked alone, and a value outside 1 to 4800 leaves that axis as it was. Only
// pictures added afterwards use the new values.
void TRtfDocument::set_screen_resolution(int dpiX, int dpiY) {
  if (dpiX >= 1 && dpiX <= 4800) dpi_x_ = dpiX;
  if (dpiY >= 1 && dpiY <= 4800) dpi_y_ = dpiY;
}

std::string TRtfDocument::GetRtf() {
  // Characters still waiting would otherwise be missing from the output. The objects are kept, so
  // a later call writes them again along with anything added since.
  flush();
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052";
  out += "{\\fonttbl";
  for (const TRtfFontEntry& f : fonts_) out += f.rtf;
  out += "}";
  // The lone ";" makes entry 0, the reader's default colour, and shifts colours_ up by one.
  out += "{\\colortbl ;";
  for (const TRtfColorEntry& c : colours_) out += c.rtf;
  out += "}";
  out += "\\viewkind4\\uc1\\pard";
  // Starts fresh on each call, because the new output has no attributes switched on yet.
  WrittenState last;
  for (const auto& object : objects_) {
    if (object->kind() == kRtfTextRun) {
      write_run(static_cast<const TFormattedText&>(*object), last, out);
    } else if (object->kind() == kRtfPicture) {
      const auto& image = static_cast<const TRtfImage&>(*object);
      out += image.header;
      out += image.data;
      out += "}";
    }
  }
  out += "}";
  return out;
}

}  // namespace corvel
