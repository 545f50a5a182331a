#include "render/rtf_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/codepage.h"

namespace corvel {
namespace {

enum class Destination { kBody, kFontTable, kColourTable, kPicture, kSkip };

// Character state carried by a group and restored when it closes.
struct GroupState {
  Destination destination = Destination::kBody;
  int font = -1;
  int half_points = 24;
  bool bold = false;
  bool italic = false;
  bool superscript = false;
  bool subscript = false;
  int colour = 0;
  int unicode_skip = 1;
  bool owns_picture = false;  // this group's \pict opened the picture being read
};

// Groups holding no text of their own, skipped as a whole.
constexpr std::string_view kSkippedDestinations[] = {
    "stylesheet", "info",   "listtable", "listoverridetable", "rsidtbl", "generator", "header",
    "footer",     "headerl", "headerr", "footerl",            "footerr", "nonshppict", "xmlnstbl",
    "themedata",  "colorschememapping", "latentstyles", "datastore", "filetbl", "revtbl", "pgdsctbl"};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int clamp_int(int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<int64_t>(v, lo, hi)); }

// Text of a destination as it arrives: 8-bit bytes waiting for their code
// page, then UTF-16 once decoded.
struct TextBuffer {
  std::string bytes;
  std::u16string text;
  void flush(int codepage) {
    if (bytes.empty()) return;
    text += decode_codepage(codepage, bytes);
    bytes.clear();
  }
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  RtfReadResult run() {
    RtfReadResult result;
    result.ok = parse();
    result.error = error_;
    result.content = std::move(content_);
    return result;
  }

 private:
  bool fail(std::string message) {
    error_ = std::move(message) + " (at byte " + std::to_string(at_) + ")";
    return false;
  }

  GroupState& state() { return stack_.back(); }

  bool parse() {
    while (at_ < in_.size() && (in_[at_] == ' ' || in_[at_] == '\r' || in_[at_] == '\n' || in_[at_] == '\t')) ++at_;
    if (in_.substr(at_, 5) != "{\\rtf") return fail("not an RTF document");
    while (at_ < in_.size()) {
      const char c = in_[at_];
      if (c == '{') {
        ++at_;
        if (!open_group()) return false;
      } else if (c == '}') {
        ++at_;
        close_group();
        if (stack_.empty()) return true;  // anything after the document is not ours
      } else if (c == '\\') {
        ++at_;
        if (!control()) return false;
      } else if (c == '\r' || c == '\n') {
        ++at_;  // line breaks in RTF source carry no meaning
      } else {
        ++at_;
        if (skip_ > 0) {
          --skip_;
        } else {
          text_byte(c);
        }
      }
    }
    return fail("the document ends inside a group");
  }

  bool open_group() {
    if (static_cast<int>(stack_.size()) >= RtfReaderLimits::kMaxGroupDepth) return fail("groups nested too deeply");
    flush_text();
    skip_ = 0;
    GroupState next = stack_.empty() ? GroupState{} : state();
    next.owns_picture = false;
    // A group inside a picture is picture metadata (\*\blipuid and the like).
    if (next.destination == Destination::kPicture) next.destination = Destination::kSkip;
    if (next.destination == Destination::kFontTable) {
      // A group right inside the table is one font; anything deeper (panose
      // numbers, alternative names) is not the face.
      if (static_cast<int>(stack_.size()) - 1 == font_table_level_) {
        start_font();
      } else {
        next.destination = Destination::kSkip;
      }
    }
    stack_.push_back(next);
    return true;
  }

  void close_group() {
    flush_text();
    skip_ = 0;
    const GroupState& closing = state();
    if (closing.destination == Destination::kFontTable) finish_font();
    if (closing.owns_picture) finish_picture();
    if (static_cast<int>(stack_.size()) - 1 == font_table_level_) font_table_level_ = -1;
    stack_.pop_back();
  }

  // After a backslash.
  bool control() {
    if (at_ >= in_.size()) return fail("the document ends in a control word");
    const char c = in_[at_];
    if (!is_letter(c)) return symbol(c);

    const size_t word_start = at_;
    while (at_ < in_.size() && is_letter(in_[at_])) ++at_;
    if (at_ - word_start > RtfReaderLimits::kMaxControlWordLetters) return fail("control word too long");
    const std::string_view word = in_.substr(word_start, at_ - word_start);
    bool negative = false;
    if (at_ < in_.size() && in_[at_] == '-') {
      negative = true;
      ++at_;
    }
    const size_t digits_start = at_;
    int64_t value = 0;
    while (at_ < in_.size() && is_digit(in_[at_])) {
      if (at_ - digits_start >= RtfReaderLimits::kMaxParameterDigits) return fail("control word parameter too long");
      value = value * 10 + (in_[at_++] - '0');
    }
    const size_t digits = at_ - digits_start;
    if (negative && digits == 0) return fail("control word with a bare minus");
    if (negative) value = -value;
    const bool has_value = digits > 0;
    if (at_ < in_.size() && in_[at_] == ' ') ++at_;  // the delimiter belongs to the word

    // \bin is followed by raw bytes, skipped or not.
    if (word == "bin") return binary(has_value ? value : 0);
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    word_action(word, has_value, value);
    return true;
  }

  bool symbol(char c) {
    ++at_;
    if (c == '\'') {
      if (at_ + 2 > in_.size()) return fail("the document ends in a hex escape");
      const int hi = hex_value(in_[at_]), lo = hex_value(in_[at_ + 1]);
      if (hi < 0 || lo < 0) return fail("bad hex escape");
      at_ += 2;
      if (skip_ > 0) {
        --skip_;
      } else {
        text_byte(static_cast<char>(hi * 16 + lo));
      }
      return true;
    }
    if (c == '*') {
      // A destination the reader does not know is skipped whole.
      flush_text();
      state().destination = Destination::kSkip;
      return true;
    }
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}':
        text_byte(c);
        break;
      case '~':
        text_unit(0x00A0);
        break;
      case '_':
        text_unit(0x2011);
        break;
      case '\r':
      case '\n':
        paragraph();
        break;
      default:
        break;  // \- (optional hyphen) and unknown symbols show nothing
    }
    return true;
  }

  bool binary(int64_t count) {
    if (count < 0) count = 0;
    if (static_cast<uint64_t>(count) > in_.size() - at_) return fail("\\bin runs past the end");
    const std::string_view bytes = in_.substr(at_, static_cast<size_t>(count));
    at_ += static_cast<size_t>(count);
    if (state().destination == Destination::kPicture && picture_open_) picture_bytes_.append(bytes);
    return true;
  }

  // A control word, after its parameter: one that opens a destination, a
  // word of the table or picture being read, or a word of the body text.
  void word_action(std::string_view w, bool has_value, int64_t v) {
    GroupState& s = state();
    if (s.destination == Destination::kSkip) return;
    if (opens_destination(w, s)) return;
    switch (s.destination) {
      case Destination::kFontTable: return font_table_word(w, has_value, v);
      case Destination::kColourTable: return colour_table_word(w, v);
      case Destination::kPicture: return picture_word(w, has_value, v);
      default: break;
    }
    if (body_word(w, has_value, v, s)) return;
    // Character formatting: every change ends the bytes collected so far,
    // which belong to the code page of the font they were written in.
    flush_text();
    character_format_word(w, has_value, v, s);
  }

  // The words that start a destination: the font table, the colour table,
  // a picture, and those skipped whole. False for every other word.
  bool opens_destination(std::string_view w, GroupState& s) {
    if (w == "fonttbl") {
      flush_text();
      open_font_table(s);
    } else if (w == "colortbl") {
      flush_text();
      s.destination = Destination::kColourTable;
      colour_ = {};
    } else if (w == "pict") {
      flush_text();
      open_picture(s);
    } else if (is_skipped_destination(w)) {
      flush_text();
      s.destination = Destination::kSkip;
    } else {
      return false;
    }
    return true;
  }

  static bool is_skipped_destination(std::string_view w) {
    for (std::string_view skipped : kSkippedDestinations)
      if (w == skipped) return true;
    return false;
  }

  // A font table is read only where the body would be; one inside another
  // destination is skipped.
  void open_font_table(GroupState& s) {
    if (s.destination != Destination::kBody) {
      s.destination = Destination::kSkip;
      return;
    }
    s.destination = Destination::kFontTable;
    font_table_level_ = static_cast<int>(stack_.size()) - 1;
    start_font();
  }

  // A picture in the body starts collecting its bytes (one still open ends
  // first); a picture anywhere else is skipped.
  void open_picture(GroupState& s) {
    if (s.destination != Destination::kBody) {
      s.destination = Destination::kSkip;
      return;
    }
    if (picture_open_) finish_picture();
    s.destination = Destination::kPicture;
    s.owns_picture = true;
    picture_open_ = true;
    picture_ = RtfPicture{};
    picture_is_wmf_ = false;
    picture_bytes_.clear();
    picture_hex_.reset();
  }

  // The body's words that are text or settings rather than formatting:
  // a Unicode unit, the skip count after one, the code page, the default
  // font, paragraph, line and tab. False for every other word.
  bool body_word(std::string_view w, bool has_value, int64_t v, GroupState& s) {
    if (w == "u") {
      flush_text();
      // RTF writes units above 32767 either unsigned or as negative numbers.
      if (v < 0) v += 65536;
      text_unit(v >= 0 && v <= 0xFFFF ? static_cast<char16_t>(v) : u'\uFFFD');
      skip_ = s.unicode_skip;
    } else if (w == "uc") {
      s.unicode_skip = clamp_int(has_value ? v : 1, 0, 255);
    } else if (w == "ansicpg") {
      ansi_codepage_ = v == kCodePageBig5 ? kCodePageBig5 : kCodePageGbk;
    } else if (w == "deff") {
      default_font_ = clamp_int(v, -1, std::numeric_limits<int>::max());
    } else if (w == "par") {
      paragraph();
    } else if (w == "line") {
      text_unit(0x2028);
    } else if (w == "tab") {
      text_unit(u'\t');
    } else {
      return false;
    }
    return true;
  }

  // Font, size, colour and the switches of the character format; other
  // words change nothing.
  void character_format_word(std::string_view w, bool has_value, int64_t v, GroupState& s) {
    const bool on = !has_value || v != 0;
    if (w == "f") {
      s.font = clamp_int(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    } else if (w == "fs") {
      s.half_points = clamp_int(has_value ? v : 24, RtfReaderLimits::kMinHalfPoints, RtfReaderLimits::kMaxHalfPoints);
    } else if (w == "cf") {
      s.colour = clamp_int(v, 0, std::numeric_limits<int>::max());
    } else if (w == "b") {
      s.bold = on;
    } else if (w == "i") {
      s.italic = on;
    } else if (w == "super") {
      s.superscript = on;
      s.subscript = false;
    } else if (w == "sub") {
      s.subscript = on;
      s.superscript = false;
    } else if (w == "nosupersub") {
      s.superscript = s.subscript = false;
    } else if (w == "plain") {
      s.font = default_font_;
      s.half_points = 24;
      s.bold = s.italic = s.superscript = s.subscript = false;
      s.colour = 0;
    }
  }

  // ---- font table ----

  void start_font() {
    font_open_ = true;
    font_seen_ = false;
    font_ = RtfFont{};
    font_name_ = TextBuffer{};
  }

  void font_table_word(std::string_view w, bool has_value, int64_t v) {
    if (w == "u") {
      font_name_.flush(codepage_of_charset(font_.charset));
      if (v < 0) v += 65536;
      font_name_.text += v >= 0 && v <= 0xFFFF ? static_cast<char16_t>(v) : u'\uFFFD';
      font_seen_ = true;
      skip_ = state().unicode_skip;
    } else if (w == "f" && has_value) {
      // Entries without their own group start with \f.
      if (!font_name_.bytes.empty() || !font_name_.text.empty()) finish_font();
      start_font();
      font_seen_ = true;
      font_.number = clamp_int(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    } else if (w == "fcharset") {
      font_.charset = static_cast<unsigned>(clamp_int(v, 0, 255));
    }
  }

  void font_table_byte(char c) {
    if (!font_open_) return;
    if (c == ';') {
      finish_font();
      return;
    }
    font_name_.bytes += c;
    font_seen_ = true;
  }

  void finish_font() {
    if (!font_open_) return;
    font_open_ = false;
    if (!font_seen_) return;  // an empty group or a stray ";" names no font
    font_name_.flush(codepage_of_charset(font_.charset));
    std::u16string& name = font_name_.text;
    const auto not_space = [](char16_t ch) { return ch != u' '; };
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), not_space));
    name.erase(std::find_if(name.rbegin(), name.rend(), not_space).base(), name.end());
    font_.face = std::move(name);
    content_.fonts.push_back(std::move(font_));
  }

  // ---- colour table ----

  struct PendingColour {
    bool any = false;
    int red = 0, green = 0, blue = 0;
  };

  void colour_table_word(std::string_view w, int64_t v) {
    const int component = clamp_int(v, 0, 255);
    if (w == "red") {
      colour_.red = component;
    } else if (w == "green") {
      colour_.green = component;
    } else if (w == "blue") {
      colour_.blue = component;
    } else {
      return;
    }
    colour_.any = true;
  }

  void colour_table_byte(char c) {
    if (c != ';') return;
    if (colour_.any) {
      content_.colours.push_back(static_cast<uint32_t>(colour_.red) | (static_cast<uint32_t>(colour_.green) << 8) |
                                 (static_cast<uint32_t>(colour_.blue) << 16));
    } else {
      content_.colours.push_back(std::nullopt);  // the automatic colour
    }
    colour_ = {};
  }

  // ---- pictures ----

  void picture_word(std::string_view w, bool has_value, int64_t v) {
    if (w == "wmetafile") {
      picture_is_wmf_ = true;
    } else if (w == "picwgoal") {
      picture_.goal_width = clamp_int(v, 0, std::numeric_limits<int>::max());
    } else if (w == "pichgoal") {
      picture_.goal_height = clamp_int(v, 0, std::numeric_limits<int>::max());
    } else if (w == "picscalex") {
      picture_.scaleX = clamp_int(has_value ? v : 100, 1, RtfReaderLimits::kMaxScalePercent);
    } else if (w == "picscaley") {
      picture_.scaleY = clamp_int(has_value ? v : 100, 1, RtfReaderLimits::kMaxScalePercent);
    }
  }

  void picture_byte(char c) {
    const int h = hex_value(c);
    if (h < 0) return;  // the hex text may be broken by anything
    if (picture_hex_.has_value()) {
      picture_bytes_ += static_cast<char>(*picture_hex_ * 16 + h);
      picture_hex_.reset();
    } else {
      picture_hex_ = h;
    }
  }

  void finish_picture() {
    if (!picture_open_) return;
    picture_open_ = false;
    if (picture_is_wmf_) {
      picture_.metafile = std::move(picture_bytes_);
      picture_.bitmap = decode_dib_metafile(picture_.metafile);
    }
    picture_bytes_.clear();
    picture_hex_.reset();
    RtfPiece piece;
    piece.kind = RtfPiece::kPicture;
    piece.format = current_format();
    piece.picture = static_cast<int>(content_.pictures.size());
    content_.pictures.push_back(std::move(picture_));
    content_.pieces.push_back(std::move(piece));
  }

  // ---- body text ----

  void text_byte(char c) {
    switch (state().destination) {
      case Destination::kBody:
        if (c == '\t') return text_unit(u'\t');
        if (c == '\0') return;
        body_.bytes += c;
        return;
      case Destination::kFontTable:
        return font_table_byte(c);
      case Destination::kColourTable:
        return colour_table_byte(c);
      case Destination::kPicture:
        return picture_byte(c);
      case Destination::kSkip:
        return;
    }
  }

  void text_unit(char16_t unit) {
    if (state().destination != Destination::kBody) return;
    flush_text();
    body_.text += unit;
  }

  void paragraph() {
    if (state().destination != Destination::kBody) return;
    flush_text();
    emit_text();
    RtfPiece piece;
    piece.kind = RtfPiece::kParagraph;
    piece.format = current_format();
    content_.pieces.push_back(std::move(piece));
  }

  // Decodes the collected bytes in the current font's code page.
  void flush_text() {
    if (stack_.empty()) return;
    if (state().destination == Destination::kFontTable) {
      font_name_.flush(codepage_of_charset(font_.charset));
      return;
    }
    if (body_.bytes.empty() && body_.text.empty()) return;
    body_.flush(codepage_of_charset(current_font().charset));
    emit_text();
  }

  void emit_text() {
    if (body_.text.empty()) return;
    RtfCharFormat format = current_format();
    if (!content_.pieces.empty() && content_.pieces.back().kind == RtfPiece::kText &&
        content_.pieces.back().format == format) {
      content_.pieces.back().text += body_.text;
    } else {
      RtfPiece piece;
      piece.text = std::move(body_.text);
      piece.format = std::move(format);
      content_.pieces.push_back(std::move(piece));
    }
    body_.text.clear();
  }

  // The font named by the current \f, else the default font, else the first.
  RtfFont current_font() const {
    const int wanted = stack_.empty() ? -1 : stack_.back().font;
    for (int number : {wanted, default_font_}) {
      for (const RtfFont& f : content_.fonts) {
        if (f.number == number) return f;
      }
    }
    return content_.fonts.empty() ? RtfFont{} : content_.fonts.front();
  }

  int codepage_of_charset(unsigned charset) const { return codepage_for_charset(charset, ansi_codepage_); }

  RtfCharFormat current_format() const {
    const GroupState& s = stack_.back();
    const RtfFont font = current_font();
    RtfCharFormat f;
    f.font_number = s.font;
    f.face = font.face;
    f.charset = font.charset;
    f.half_points = s.half_points;
    f.bold = s.bold;
    f.italic = s.italic;
    f.superscript = s.superscript;
    f.subscript = s.subscript;
    if (s.colour > 0 && static_cast<size_t>(s.colour) < content_.colours.size()) f.colour = content_.colours[s.colour];
    return f;
  }

  std::string_view in_;
  size_t at_ = 0;
  std::string error_;
  std::vector<GroupState> stack_;
  int skip_ = 0;  // characters still to skip after a \u
  int ansi_codepage_ = kCodePageGbk;
  int default_font_ = 0;
  RtfContent content_;
  TextBuffer body_;

  int font_table_level_ = -1;  // index in stack_ of the font table's group
  bool font_open_ = false;
  bool font_seen_ = false;
  RtfFont font_;
  TextBuffer font_name_;

  PendingColour colour_;

  bool picture_open_ = false;
  bool picture_is_wmf_ = false;
  RtfPicture picture_;
  std::string picture_bytes_;
  std::optional<int> picture_hex_;
};

int display_side(int goal, int scale, int bitmap_side, double dpi) {
  double px = goal > 0 ? static_cast<double>(goal) * scale / 100.0 / 1440.0 * dpi
                       : static_cast<double>(bitmap_side) * scale / 100.0;
  if (!(px >= 1.0)) px = 1.0;  // also catches NaN from a hostile dpi
  return static_cast<int>(std::lround(std::min(px, 16384.0)));
}

}  // namespace

int RtfPicture::display_width(double dpi) const {
  return display_side(goal_width, scaleX, bitmap ? bitmap->width : 0, dpi);
}
int RtfPicture::display_height(double dpi) const {
  return display_side(goal_height, scaleY, bitmap ? bitmap->height : 0, dpi);
}

int RtfContent::length() const {
  int64_t n = 0;
  for (const RtfPiece& p : pieces) n += p.length();
  return static_cast<int>(std::min<int64_t>(n, std::numeric_limits<int>::max()));
}

std::u16string RtfContent::plain_text() const {
  std::u16string out;
  for (const RtfPiece& p : pieces) {
    if (p.kind == RtfPiece::kText) {
      out += p.text;
    } else {
      out += p.kind == RtfPiece::kParagraph ? u'\n' : u'\uFFFC';
    }
  }
  return out;
}

RtfReadResult read_rtf(std::string_view rtf) { return Reader(rtf).run(); }

}  // namespace corvel
