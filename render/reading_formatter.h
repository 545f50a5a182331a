#pragma once
// What the reading pane needs from the markup formatter: one formatting pass
// that writes the RTF document, and the two lists the pass fills.
//
// The pane owns neither list's contents; it reads them after a pass and keeps
// their positions in step when it opens or closes a note in place.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "text/hit_state.h"
#include "text/markup_formatter.h"
#include "text/markup_vocabulary.h"

namespace corvel {

class TReadingFormatter {
 public:
  virtual ~TReadingFormatter() = default;

  // One pass over text into the RTF document the pane reads (the pane has
  // emptied its objects and the line list first). When the note list is
  // empty the pass creates its entries; otherwise the i-th note renews the
  // positions of the i-th entry and keeps its open flag, and every open
  // note's content is shown by the pass itself.
  virtual void format(std::u16string_view text) = 0;

  // In text order. A note that was not shown has start and end -1.
  virtual std::vector<NoteRecord>& notes() = 0;
  virtual std::vector<LineRecord>& lines() = 0;
  // The variant readings shown, in text order; none unless the formatter
  // records them.
  virtual std::vector<VariantRecord>* variants() { return nullptr; }
  // The display position of each hit the pass drew (-1: not shown); none
  // unless the formatter draws hits.
  virtual std::vector<int32_t>* hit_positions() { return nullptr; }
  // Stored text (a note's content opened in place) as the pass shows text.
  virtual std::u16string ShownText(std::u16string_view stored) { return std::u16string(stored); }
};

// What a pass does to the stored text before it is shown (a script
// conversion, say). Must map one UTF-16 unit to one, so that every recorded
// position stays right. It sees the whole text at once, so that what a
// character becomes does not hang on where a hit or a style cuts the runs.
using ShownTextTransform = std::function<std::u16string(std::u16string_view)>;

// Output range [start, end) of a run of title text.
struct TitleRange {
  int32_t start = 0;
  int32_t end = 0;
};

// A sink that passes every run on to another and notes where the title
// runs (the title, title superscript and title glyph styles) land.
class TitleNotingRunSink final : public RunSink {
 public:
  explicit TitleNotingRunSink(RunSink& inner) : inner_(inner) {}
  void add_text(std::u16string_view text, int style) override {
    note(text, style);
    inner_.add_text(text, style);
  }
  void add_colored_text(std::u16string_view text, int style, uint32_t text_rgb, uint32_t back_rgb) override {
    note(text, style);
    inner_.add_colored_text(text, style, text_rgb, back_rgb);
  }
  bool add_picture(const std::string& path, int scale_x, int scale_y) override {
    const bool added = inner_.add_picture(path, scale_x, scale_y);
    if (added) ++position_;
    return added;
  }
  // Starts a pass: positions count from 0 again.
  void begin() {
    position_ = 0;
    titles_.clear();
  }
  const std::vector<TitleRange>& titles() const { return titles_; }

 private:
  static bool is_title_style(int style) {
    return style == kStyleIdTitle || style == kStyleIdTitleSuper || style == kStyleIdGlyphTitle;
  }
  void note(std::u16string_view text, int style) {
    const int32_t end = position_ + static_cast<int32_t>(text.size());
    if (is_title_style(style)) {
      if (!titles_.empty() && titles_.back().end == position_) {
        titles_.back().end = end;
      } else {
        titles_.push_back({position_, end});
      }
    }
    position_ = end;
  }

  RunSink& inner_;
  int32_t position_ = 0;
  std::vector<TitleRange> titles_;
};

// The markup formatter writing into the RTF document. The formatter keeps
// the note list; the line and variant lists are copied after each pass so
// that the pane can shift them while the formatter's own stay as the pass
// left them.
// Holds everything by reference; owns only the copied line list.
class TMarkupReadingFormatter final : public TReadingFormatter {
 public:
  TMarkupReadingFormatter(MarkupFormatter& formatter, TRtfDocument& doc)
      : formatter_(formatter), sink_(doc), shown_(sink_) {}

  // Applied to the text of every pass; none: shown as stored.
  void set_shown_text_transform(ShownTextTransform transform) { transform_ = std::move(transform); }
  std::u16string ShownText(std::u16string_view stored) override {
    return transform_ ? transform_(stored) : std::u16string(stored);
  }

  // The hit state whose hits a pass draws and places (none: no hits
  // shown). It is only read; hit_positions() holds what the pass placed.
  void set_hit_state(const HitState* hits) { hits_ = hits; }

  void format(std::u16string_view text) override {
    shown_.begin();
    const std::u16string shown_text = transform_ ? transform_(text) : std::u16string();
    hit_positions_ = formatter_.format(text, shown_, hits_, shown_text);
    lines_ = formatter_.lines();
    variants_ = formatter_.variants();
  }
  std::vector<NoteRecord>& notes() override { return formatter_.notes(); }
  std::vector<LineRecord>& lines() override { return lines_; }
  std::vector<VariantRecord>* variants() override { return &variants_; }
  // Where the last pass put title text.
  const std::vector<TitleRange>& titles() const { return shown_.titles(); }
  // The display position of each hit of the hit state as the last pass
  // placed it (-1: not shown), moved along when a note opens or closes in
  // place; empty when the pass drew no hits.
  std::vector<int32_t>* hit_positions() override { return &hit_positions_; }
  const std::vector<int32_t>& shown_hit_positions() const { return hit_positions_; }

 private:
  MarkupFormatter& formatter_;
  RtfRunSink sink_;
  TitleNotingRunSink shown_;
  ShownTextTransform transform_;
  const HitState* hits_ = nullptr;
  std::vector<int32_t> hit_positions_;
  std::vector<LineRecord> lines_;
  std::vector<VariantRecord> variants_;
};

}  // namespace corvel
