#pragma once
// The text view's reading control: the RTF reading pane (FShow) over the
// markup formatter and the process-wide RTF document.
//
// Ownership: the pane owns the formatter and the FShow widget (a child of
// the parent given), and deletes the widget before the formatter it reads.
#include <QPointer>

#include "render/fshow.h"
#include "render/reading_formatter.h"
#include "shell/reading_view.h"
#include "text/markup_formatter.h"

namespace corvel {

class CFShowPane final : public TReadingView {
 public:
  CFShowPane(TRtfDocument& rtf, QWidget* parent);
  ~CFShowPane() override;
  CFShowPane(const CFShowPane&) = delete;
  CFShowPane& operator=(const CFShowPane&) = delete;

  QWidget* widget() override { return show_; }
  FShow& show() { return *show_; }
  MarkupFormatter& formatter() { return formatter_; }
  // The line table of the part on screen, kept in step with opened notes.
  const std::vector<LineRecord>& lines() { return reading_.lines(); }

  void set_picture_folder(const std::string& data_folder, const std::u16string& folder) override;
  void reset_start_line() override;
  std::vector<int32_t> show_part(const std::u16string& text, const HitState* hits) override;
  const std::vector<int32_t>& hit_positions() const override { return reading_.shown_hit_positions(); }
  void set_hit_positions_listener(std::function<void(const std::vector<int32_t>&)> listener) override {
    hit_positions_listener_ = std::move(listener);
  }
  int first_visible_line() const override { return show_->first_visible_line(); }
  int line_from_char(int position) const override { return show_->line_from_char(position); }
  void line_scroll(int lines) override { show_->line_scroll(lines); }
  void scroll_to_context(int position) override;
  QString plain_text() const override;

  // How variant readings are shown; the part on screen is shown again at
  // the same place.
  void set_variant_choice(VariantChoice choice);
  // Shows the part again with every text in the display script of
  // script_choice.h (one unit for one unit).
  void apply_display_script();
  // Shows every font at scale times its size (the zoom), at the same line.
  void set_font_scale(double scale);
  // Formats the part on screen again (keeping its notes' open flags and the
  // top line) after a display choice changed.
  void reshow();

  // The faces tried when a run's own face is not installed; big5_faces for
  // a run in a Big5 font (empty: faces serves).
  void set_fallback_faces(const QStringList& faces, const QStringList& big5_faces = {});

 private:
  MarkupFormatter formatter_;
  TMarkupReadingFormatter reading_;
  // Keeps the text column centred at its width as the pane is resized.
  struct ColumnFit : QObject {
    QPointer<FShow> pane;
    double zoom = 1.0;
    void fit();
    bool eventFilter(QObject* watched, QEvent* event) override;
  };

  QPointer<FShow> show_;
  const HitState* hits_ = nullptr;
  std::function<void(const std::vector<int32_t>&)> hit_positions_listener_;
  bool showing_part_ = false;  // inside show_part: its pass is answered there
  ColumnFit column_;
  RtfLoadOptions options_;
};

}  // namespace corvel
