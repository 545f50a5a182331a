#pragma once
// What the reading pane needs from the markup formatter: one formatting pass
// that writes the RTF document, and the two lists the pass fills.
//
// The pane owns neither list's contents; it reads them after a pass and keeps
// their positions in step when it opens or closes a note in place.
#include <string>
#include <string_view>
#include <vector>

#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "text/hit_state.h"
#include "text/markup_formatter.h"

namespace corvel {

class TReadingFormatter {
 public:
  virtual ~TReadingFormatter() = default;

  // One pass over text into the RTF document the pane reads (the pane has
  // emptied its objects and the line list first). When the note list is
  // empty the pass creates its entries; otherwise the i-th note renews the
  // positions of the i-th entry and keeps its open flag, and every open
  // note's content is shown by the pass itself.
  virtual void Format(std::u16string_view text) = 0;

  // In text order. A note that was not shown has start and end -1.
  virtual std::vector<NoteRecord>& Notes() = 0;
  virtual std::vector<LineRecord>& Lines() = 0;
  // The variant readings shown, in text order; none unless the formatter
  // records them.
  virtual std::vector<VariantRecord>* Variants() { return nullptr; }
};

// The markup formatter writing into the RTF document. The formatter keeps
// the note list; the line and variant lists are copied after each pass so
// that the pane can shift them while the formatter's own stay as the pass
// left them.
// Holds everything by reference; owns only the copied line list.
class TMarkupReadingFormatter final : public TReadingFormatter {
 public:
  TMarkupReadingFormatter(MarkupFormatter& formatter, TRtfDocument& doc) : formatter_(formatter), sink_(doc) {}

  // The hit state whose hits a pass draws and places (none: no hits shown).
  void SetHitState(HitState* hits) { hits_ = hits; }

  void Format(std::u16string_view text) override {
    formatter_.format(text, sink_, hits_);
    lines_ = formatter_.lines();
    variants_ = formatter_.variants();
  }
  std::vector<NoteRecord>& Notes() override { return formatter_.notes(); }
  std::vector<LineRecord>& Lines() override { return lines_; }
  std::vector<VariantRecord>* Variants() override { return &variants_; }

 private:
  MarkupFormatter& formatter_;
  RtfRunSink sink_;
  HitState* hits_ = nullptr;
  std::vector<LineRecord> lines_;
  std::vector<VariantRecord> variants_;
};

}  // namespace corvel
