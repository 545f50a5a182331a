#pragma once
// CFileView: the embedded reader pane, row 1 of the main frame's splitter.
// It shows one page of a scanned PDF or DjVu file at a time, with a row of
// controls above it: previous and next page, the page number (which can be
// typed), the zoom out and in steps with the factor shown, and fit page or
// fit width. A file that cannot be opened shows why, in the pane.
//
// Keys, while the pane has the focus: PageDown and Space scroll down, and at
// the bottom of a page turn to the next one; PageUp and Backspace the same
// upwards; Home and End go to the first and last page; + and - zoom (Ctrl
// optional), Ctrl+0 fits the page. These win over the frame's text-stepping
// accelerators only while the focus is in the pane. Ctrl with the wheel
// zooms.
//
// Ownership: the pane owns the open document (closed when another one
// opens or the pane goes away) and its child widgets.
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "shell/scans/page_source.h"
#include "shell/scans/page_view_state.h"

class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace corvel {

class PageCanvas;

class CFileView : public QWidget {
  Q_OBJECT

 public:
  explicit CFileView(QWidget* parent = nullptr);
  ~CFileView() override;

  // Opens path (a PDF or DjVu file) at page, a decimal page number of the
  // file counted from 1 (empty or not a number: the first page; past the
  // end: the last page). Returns whether it opened; when not, the previous
  // document is closed and the pane shows the reason instead of a page.
  bool open_file(const QString& path, const QString& page);
  // Shows text in place of a page (nothing open).
  void show_message(const QString& text);
  // How the file's pages stand to the printed book's: file page p is
  // printed page p - offset (pages up to offset are the front matter). The
  // bar then shows the printed page beside the file's page number. None (as
  // after open_file): the file's numbers only.
  void set_printed_offset(std::optional<int> offset);
  // The printed page of the page shown, or none.
  std::optional<int> printed_page() const;
  QString printed_text() const;

  // ---- what is shown ----
  QString file_path() const { return path_; }
  bool is_open() const { return source_ != nullptr; }
  int current_page() const { return state_.current_page() + 1; }  // 0 when nothing is open
  int page_count() const { return state_.page_count(); }
  // The factor the current page is drawn at (1.0 = its printed size).
  double zoom_factor() const { return shown_factor_; }
  PageViewState::ZoomMode zoom_mode() const { return state_.zoom_mode(); }
  // The text shown instead of a page; empty while a page is shown.
  QString message() const;
  // The current page as drawn, in device pixels.
  const QImage& page_image() const { return image_; }
  QWidget* canvas() const;
  // Where the page is drawn in the canvas; empty while no page is shown.
  QRect page_rect() const;
  QSpinBox* page_box() const { return page_box_; }

  // ---- the controls' actions ----
  void next_page();
  void previous_page();
  void first_page();
  void last_page();
  void go_to_page(int page);  // counted from 1
  void zoom_in();
  void zoom_out();
  void fit_page();
  void fit_width();

 signals:
  // After a page has been drawn into its image (page counted from 1).
  void page_shown(int page);
  // After the canvas has painted the page on the screen.
  void page_painted(int page);

 protected:
  // The splitter may give the pane any size, down to nothing; the controls
  // are then cut off rather than widening the window.
  QSize minimumSizeHint() const override { return {0, 0}; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  enum class ScrollTo { kTop, kBottom, kKeep };
  void render_page(ScrollTo scroll);
  void update_controls();
  bool handle_key(QKeyEvent* key);
  // Scrolls by a screenful; false when already at that end of the page.
  bool scroll_page(int direction);
  QSize viewport_for_fit() const;

  QString path_;
  QString message_;
  std::unique_ptr<PageSource> source_;
  PageViewState state_;
  QImage image_;
  double shown_factor_ = 1.0;
  QSize rendered_for_;  // the viewport the fit modes last drew for
  QWidget* bar_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QSpinBox* page_box_ = nullptr;
  QLabel* page_count_label_ = nullptr;
  QLabel* printed_label_ = nullptr;
  std::optional<int> printed_offset_;
  QToolButton* zoom_out_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QToolButton* zoom_in_ = nullptr;
  QToolButton* fit_page_ = nullptr;
  QToolButton* fit_width_ = nullptr;
  QLabel* file_label_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  PageCanvas* canvas_ = nullptr;
};

}  // namespace corvel
