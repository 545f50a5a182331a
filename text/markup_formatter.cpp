#include "text/markup_formatter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "text/hit_paint.h"
#include "text/markup_vocabulary.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

constexpr int kPictureScale = 60;

using namespace formatter_colour;

struct Frame {
  int state, base;
  char16_t code;
};

bool hit_colours_allowed(int state) {
  switch (state) {
    case kStyleIdBody: case kStyleIdTitle: case kStyleIdNote:
    case kStyleIdGlyphBody: case kStyleIdGlyphNote: case kStyleIdGlyphTitle:
      return true;
    default: return false;
  }
}

class Pass {
 public:
  Pass(std::u16string_view text, RunSink& sink, const FormatterSettings& settings,
       std::vector<NoteRecord>& notes, std::vector<LineRecord>& lines, std::vector<VariantRecord>& variants,
       const HitState* hits, std::u16string_view shown, std::vector<int32_t>& hit_positions,
       HitPaintScratch& paint_scratch)
      : s_(text),
        shown_(shown.size() == text.size() ? shown : text),
        sink_(sink),
        settings_(settings),
        notes_(notes),
        lines_(lines),
        variants_(variants),
        hits_(hits),
        hit_positions_(hit_positions) {
    enabled_ = settings.start_line.empty();
    hit_positions_.clear();
    if (hits_ && hits_->active) {
      hit_positions_.assign(hits_->hits.size(), -1);
      paint_ = plan_hits(text, *hits_, paint_scratch);
      if (hits_->current < hits_->hits.size()) current_label_ = &hits_->hits[hits_->current].label;
    }
  }

  int32_t run() {
    lines_.clear();
    variants_.clear();
    const size_t n = s_.size();
    size_t i = 0;
    while (i < n) {
      const char16_t c = s_[i];
      if ((c != kMarkerOpen && c != kMarkerClose) || i + 1 >= n) {
        ++i;
        continue;
      }
      opening_at_ = i;
      const size_t next = c == kMarkerOpen ? opening(i, s_[i + 1]) : closing(i, s_[i + 1]);
      if (next == 0) {  // not a marker: the first character is text
        ++i;
        continue;
      }
      i = next;
      pending_start_ = i;
    }
    emit_pending(n);
    flush();
    if (note_count_ < notes_.size()) notes_.resize(note_count_);
    return out_;
  }

 private:
  // Each returns where scanning goes on, or 0 when the code is no marker.
  size_t opening(size_t i, char16_t code) {
    const size_t body = i + 2;
    switch (code) {
      case u'~':
        pending_.clear();
        return body;
      case u'p':
        if (!second_p_) {
          pending_.clear();
          if (enabled_) break_due_ = true;
        } else {
          end_paragraph(i);
        }
        second_p_ = !second_p_;
        return body;
      case u'^':
        end_paragraph(i);
        return body;
      case u'L': {
        emit_pending(i);
        const size_t close = s_.find(kLineMarker, body);
        line_marker(s_.substr(body, close == npos ? npos : close - body));
        return close == npos ? s_.size() : close + 2;
      }
      case u'#':
        emit_pending(i);
        return note(body);
      case u'|': case u'@': case u'u': case u'%': case u'X': case u'd':
        emit_pending(i);
        open_style(code);
        return body;
      case u'g':
        emit_pending(i);
        if (enabled_ && out_ > 0) put_break();
        list_items_ = 0;
        return body;
      case u'l':
        emit_pending(i);
        list_item();
        return body;
      case u'G': {
        emit_pending(i);
        const size_t close = s_.find(kPictureEnd, body);
        picture(s_.substr(body, close == npos ? npos : close - body));
        return close == npos ? s_.size() : close + 2;
      }
      case u'&': case u's': case u'r':
        emit_pending(i);
        return body;
      default:
        return 0;
    }
  }

  size_t closing(size_t i, char16_t code) {
    switch (code) {
      case u'|': case u'@': case u'u': case u'%': case u'X': case u'd':
        emit_pending(i);
        close_style(code);
        return i + 2;
      case u'g':
        emit_pending(i);
        if (enabled_) put_break();
        paragraph_ended_ = true;
        return i + 2;
      case u'#': case u'G': case u'&': case u's': case u'r':
        emit_pending(i);
        return i + 2;
      case u'~': case u'p':
        // Skipped without ending the pending text, so a later "¤~" still
        // discards what came before them.
        hold_pending(i);
        return i + 2;
      default:
        return 0;
    }
  }

  // --- pending text -------------------------------------------------------

  void hold_pending(size_t upto) {
    if (upto > pending_start_) pending_.push_back({pending_start_, upto});
  }

  void emit_pending(size_t upto) {
    hold_pending(upto);
    if (enabled_)
      for (auto [b, e] : pending_) {
        visible();
        emit_source(b, e, false);
      }
    pending_.clear();
  }

  void end_paragraph(size_t i) {
    emit_pending(i);
    if (enabled_) put_break();
    paragraph_ended_ = true;
  }

  // --- constructs -----------------------------------------------------------

  void line_marker(std::u16string_view id) {
    if (!enabled_ && id == settings_.start_line) enabled_ = true;
    if (!settings_.marked_line.empty()) {
      if (id == settings_.marked_line)
        marked_ = true;
      else if (marked_ && id > std::u16string_view(settings_.marked_line))
        marked_ = false;
    }
    // Hits carry the label the locator gives the line: its identifier cut or
    // padded to 7 units.
    const bool current = current_label_ && (id.size() == 7 ? *current_label_ == id : *current_label_ == hit_line_label(id));
    lines_.push_back({std::u16string(id), out_, current});
  }

  size_t note(size_t body) {
    const size_t close = s_.find(kNoteEnd, body);
    const size_t end = close == npos ? s_.size() : close;
    // "§#" holds a "#" of its own, so the label never runs past the note.
    const size_t hash = std::min(s_.find(u'#', body), end);
    // A note met again keeps its record and so its open flag.
    if (note_count_ >= notes_.size()) {
      notes_.emplace_back();
      notes_.back().open = settings_.notes_open_by_default;
    }
    NoteRecord& note = notes_[note_count_++];
    note.label.assign(s_.substr(body, hash - body));
    note.content.assign(hash < end ? s_.substr(hash + 1, end - hash - 1) : std::u16string_view());
    note.start = note.end = -1;
    if (enabled_) {
      visible();
      note.start = out_;
      emit_source(body, hash, true);
      note.end = out_;
      if (note.open && hash < end) note_content(hash + 1, end);
    }
    return close == npos ? s_.size() : close + 2;
  }

  void note_content(size_t b, size_t e) {
    int style = kStyleIdNoteContent;
    size_t run = b;
    for (size_t p = b; p < e; ++p) {
      const char16_t c = s_[p];
      if ((c != kMarkerOpen && c != kMarkerClose) || p + 1 >= e) continue;
      const char16_t code = s_[p + 1];
      if (code != u's' && code != u'r') continue;
      put(shown_.substr(run, p - run), style, false, 0, 0);
      style = c == kMarkerClose ? kStyleIdNoteContent : code == u's' ? kStyleIdNoteSpanS : kStyleIdNoteSpanR;
      run = ++p + 1;
    }
    put(shown_.substr(run, e - run), style, false, 0, 0);
  }

  void open_style(char16_t code) {
    stack_.push_back({state_, base_, code});
    switch (code) {
      case u'|': state_ = base_ = kStyleIdNote; break;
      case u'@': state_ = base_ = kStyleIdTitle; break;
      case u'u':
        // Each base style's superscript id follows it.
        if (state_ == kStyleIdBody || state_ == kStyleIdTitle || state_ == kStyleIdNote) ++state_;
        break;
      case u'%': state_ = kStyleIdBlue; break;
      case u'X':
        open_variant();
        break;
      case u'd':
        if (state_ == kStyleIdBody) state_ = kStyleIdGlyphBody;
        else if (state_ == kStyleIdTitle) state_ = kStyleIdGlyphTitle;
        else if (state_ == kStyleIdNote) state_ = kStyleIdGlyphNote;
        break;
    }
  }

  void close_style(char16_t code) {
    if (stack_.empty()) return;
    const Frame frame = stack_.back();
    stack_.pop_back();
    if (code == u'X' && frame.code == u'X') close_variant();
    state_ = frame.state;
    base_ = frame.base;
  }

  // "¤X" base ">" revised "§X". With one reading chosen, the other is a
  // hidden source range and the chosen one is drawn as plain text.
  void open_variant() {
    const size_t body = pending_start_candidate();
    // The next closer and ">" at or after body: searched again only once the
    // scan has passed the last ones found, so that deeply nested or
    // unclosed variants cost one walk of the text, not one per marker.
    if (!variant_close_ || *variant_close_ < body) variant_close_ = std::min(s_.find(kVariantEnd, body), s_.size());
    if (!variant_gt_ || *variant_gt_ < body) variant_gt_ = std::min(s_.find(kVariantSeparator, body), s_.size());
    const size_t close = *variant_close_;
    const size_t gt = std::min(*variant_gt_, close);
    // A reading is a character or a few; a longer one (damaged markup) is
    // recorded cut, so nested or unclosed variants stay cheap.
    constexpr size_t kReadingLimit = 32;
    VariantRecord record;
    record.base.assign(s_.substr(body, std::min(gt - body, kReadingLimit)));
    if (gt < close) record.revised.assign(s_.substr(gt + 1, std::min(close - gt - 1, kReadingLimit)));
    if (enabled_) visible();
    record.start = record.end = out_;
    switch (settings_.variant_choice) {
      case VariantChoice::kBoth:
        if (enabled_) put(u"[", base_, true, variant_colour(), kPlainBack);
        state_ = kStyleIdVariant;
        break;
      case VariantChoice::kBaseOnly:
        hidden_ = {gt, close};
        break;
      case VariantChoice::kRevisedOnly:
        hidden_ = {body, std::min(gt + 1, close)};
        break;
    }
    variant_open_ = enabled_;
    if (variant_open_) variants_.push_back(std::move(record));
  }

  void close_variant() {
    if (settings_.variant_choice == VariantChoice::kBoth && enabled_) {
      visible();
      put(u"]", base_, true, variant_colour(), kPlainBack);
    }
    hidden_ = {0, 0};
    if (variant_open_ && !variants_.empty()) variants_.back().end = out_;
    variant_open_ = false;
  }

  // Where the text after the marker being opened starts.
  size_t pending_start_candidate() const { return opening_at_ + 2; }

  void list_item() {
    ++list_items_;
    if (!enabled_) return;
    if (list_items_ == 1 && !paragraph_ended_) put_break();
    if (list_items_ % 2 == 0) {
      visible();
      put(u"\u3000", plain_style(), plain_coloured(), plain_colour(), kPlainBack);
    }
  }

  void picture(std::u16string_view name) {
    if (!enabled_) return;
    const std::string path = picture_glyph_path(settings_.data_folder, settings_.picture_folder, name);
    if (path.empty()) return;
    visible();
    flush();
    // Only a picture that reached the document takes a position: counting a
    // missing one would shift every later note link and hit by one.
    if (sink_.add_picture(path, kPictureScale, kPictureScale)) ++out_;
  }

  // --- output -------------------------------------------------------------

  uint32_t variant_colour() const { return marked_ ? kMarked : kVariant; }
  // Blue and variant text are drawn in the base style with a colour of their own.
  bool coloured_state() const { return state_ == kStyleIdBlue || state_ == kStyleIdVariant; }
  int plain_style() const { return coloured_state() ? base_ : state_; }
  bool plain_coloured() const { return coloured_state(); }
  uint32_t plain_colour() const { return state_ == kStyleIdBlue ? kBlue : variant_colour(); }

  // Visible text is about to be emitted: a due line break goes first.
  void visible() {
    if (break_due_) put_break();
    paragraph_ended_ = false;
  }

  void put_break() {
    break_due_ = false;
    put(u"\n", plain_style(), plain_coloured(), plain_colour(), kPlainBack);
  }

  // Stored text [b, e) in the current state, or as a note label. Characters
  // that hits cover take the hit colours where the state allows them.
  void emit_source(size_t b, size_t e, bool label) {
    // The reading not chosen of a variant is not shown.
    if (hidden_.second > hidden_.first && b < hidden_.second && e > hidden_.first) {
      if (b < hidden_.first) emit_shown(b, hidden_.first, label);
      if (e > hidden_.second) emit_shown(hidden_.second, e, label);
      return;
    }
    emit_shown(b, e, label);
  }

  void emit_shown(size_t b, size_t e, bool label) {
    const int style = label ? base_ : plain_style();
    const bool coloured = label || plain_coloured();
    const uint32_t colour = label ? (marked_ ? kMarked : kNoteLabel) : plain_colour();
    const bool hit_colours = label || hit_colours_allowed(state_);
    const auto& units = paint_.units;
    while (unit_ < units.size() && units[unit_].source < b) ++unit_;
    size_t p = b;
    while (p < e) {
      const size_t stop = unit_ < units.size() && units[unit_].source < e ? units[unit_].source : e;
      put(shown_.substr(p, stop - p), style, coloured, colour, kPlainBack);
      if (stop == e) break;
      const HitPaint::Unit& unit = units[unit_++];
      place_hits(unit.ordinal);
      if (hit_colours && unit.gap)
        put(shown_.substr(stop, 1), style, true, coloured ? colour : 0, unit.current ? kCurrentSpanBack : kSpanBack);
      else if (hit_colours)
        put(shown_.substr(stop, 1), style, true,
            unit.differing ? (unit.current ? kCurrentDiffering : kOtherDiffering) : unit.current ? kCurrentHit : kOtherHit,
            kHitBack);
      else
        put(shown_.substr(stop, 1), style, coloured, colour, kPlainBack);
      p = stop + 1;
    }
  }

  // The first shown unit of a hit gives its display position; a hit whose
  // units were all discarded or hidden keeps -1.
  void place_hits(uint32_t ordinal) {
    const auto& spans = paint_.spans;
    for (; span_ < spans.size() && spans[span_].first <= ordinal; ++span_)
      if (spans[span_].end > ordinal) hit_positions_[spans[span_].hit] = out_;
  }

  void put(std::u16string_view text, int style, bool coloured, uint32_t text_rgb, uint32_t back_rgb) {
    if (text.empty()) return;
    if (!run_.empty() && (run_style_ != style || run_coloured_ != coloured ||
                          (coloured && (run_text_rgb_ != text_rgb || run_back_rgb_ != back_rgb))))
      flush();
    if (run_.empty()) {
      run_style_ = style;
      run_coloured_ = coloured;
      run_text_rgb_ = text_rgb;
      run_back_rgb_ = back_rgb;
    }
    run_.append(text);
    out_ += static_cast<int32_t>(text.size());
  }

  void flush() {
    if (run_.empty()) return;
    if (run_coloured_)
      sink_.add_colored_text(run_, run_style_, run_text_rgb_, run_back_rgb_);
    else
      sink_.add_text(run_, run_style_);
    run_.clear();
  }

  static constexpr size_t npos = std::u16string_view::npos;

  std::u16string_view s_;
  std::u16string_view shown_;  // what each stored character shows as: s_ itself, or s_ in another script
  RunSink& sink_;
  const FormatterSettings& settings_;
  std::vector<NoteRecord>& notes_;
  std::vector<LineRecord>& lines_;
  std::vector<VariantRecord>& variants_;
  const HitState* hits_;
  std::vector<int32_t>& hit_positions_;
  HitPaint paint_;
  size_t unit_ = 0, span_ = 0;
  const std::u16string* current_label_ = nullptr;

  int state_ = kStyleIdBody, base_ = kStyleIdBody;
  std::vector<Frame> stack_;
  size_t pending_start_ = 0;
  std::vector<std::pair<size_t, size_t>> pending_;
  bool enabled_ = true, marked_ = false;
  bool break_due_ = false, paragraph_ended_ = true, second_p_ = false;
  int list_items_ = 0;
  int32_t out_ = 0;
  size_t note_count_ = 0;
  size_t opening_at_ = 0;
  std::pair<size_t, size_t> hidden_{0, 0};  // source range of the reading not chosen
  bool variant_open_ = false;
  std::optional<size_t> variant_close_, variant_gt_;

  std::u16string run_;
  int run_style_ = kStyleIdBody;
  bool run_coloured_ = false;
  uint32_t run_text_rgb_ = 0, run_back_rgb_ = 0;
};

bool leaves_folder(std::u16string_view relative) {
  size_t start = 0;
  for (size_t p = 0; p <= relative.size(); ++p) {
    if (p < relative.size() && relative[p] == 0) return true;
    if (p == relative.size() || relative[p] == u'/' || relative[p] == u'\\') {
      if (relative.substr(start, p - start) == u"..") return true;
      start = p + 1;
    }
  }
  return false;
}

}  // namespace

std::string picture_glyph_path(const std::string& data_folder, std::u16string_view picture_folder,
                               std::u16string_view name) {
  std::u16string relative;
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) {
    relative.append(u"Picture\\").append(name).append(u".gif");
  } else {
    relative.append(picture_folder).append(u"\\").append(name.substr(0, dot)).append(u".jpg");
  }
  if (leaves_folder(relative)) return {};
  return join_path(data_folder, relative);
}

std::vector<int32_t> MarkupFormatter::format(std::u16string_view text, RunSink& sink, const HitState* hits,
                                             std::u16string_view shown) {
  std::vector<int32_t> hit_positions;
  end_position_ =
      Pass(text, sink, settings, notes_, lines_, variants_, hits, shown, hit_positions, paint_scratch_).run();
  return hit_positions;
}

}  // namespace corvel
