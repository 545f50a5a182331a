#pragma once
// FShow: the read-only reading pane that shows one part of a book.
//
// The pane is a view over three things it does not own: the process-wide
// RTF document, the markup formatter with its note and line lists, and the
// text of the part (which it keeps a copy of). SetText formats and shows a
// part; a click on a note link opens or closes the note in place and keeps
// both lists' positions in step with the document; copying puts plain text,
// HTML and RTF on the clipboard; "全文檢索" in the pop-up menu asks for a
// full-text search of the selection through full_text_search_requested.
//
// Positions are the QTextDocument's character positions, which are the
// formatter's output positions (one per UTF-16 unit, paragraph break and
// picture). Line numbers (first_visible_line, line_from_char, line_scroll) count
// laid-out lines from 0, wrapped lines included.
#include <QTextBrowser>
#include <functional>
#include <string>

#include "render/reading_formatter.h"
#include "render/rtf_text_document.h"

class QMenu;
class QMimeData;

namespace corvel {

class TRtfDocument;

class FShow : public QTextBrowser {
  Q_OBJECT

 public:
  // Pop-up command ids.
  static constexpr int kCommandCopy = 7002;
  static constexpr int kCommandFullTextSearch = 7006;

  FShow(TRtfDocument& rtf, TReadingFormatter& formatter, QWidget* parent = nullptr);

  // Stores text and shows it formatted (refresh(true)).
  void SetText(std::u16string text);
  const std::u16string& text() const { return text_; }

  // Re-runs the formatter when reformat is set (emptying the line list and
  // the RTF document's objects first; the note list is kept), then loads the
  // RTF, marks the notes as links and puts the caret at 0. An RTF the reader
  // refuses leaves the pane empty.
  void refresh(bool reformat);

  // Opens or closes the note whose link starts at link_start. False when no
  // note entry starts there (nothing changes).
  bool toggle_note_at(int link_start);
  // The start of the link that holds the character at position, or -1.
  int link_start_at(int position) const;

  int first_visible_line() const;
  int line_from_char(int position) const;
  int line_count() const;
  // Scrolls by lines (negative: up), as far as the text goes.
  void line_scroll(int lines);
  // Scrolls so that the line holding position is the first visible one;
  // a negative position scrolls back to the top.
  void scroll_to_position(int position);

  // The selection as plain text (paragraph breaks as "\n", pictures left out).
  QString selected_plain_text() const;
  // The pop-up menu for the current selection, or none when nothing is
  // selected. The caller owns the menu.
  QMenu* create_popup_menu();
  // Command 7006: asks for a full-text search of the selection, if any.
  void search_selection();

  // How loaded RTF is turned into the document (dpi, fallback families).
  void set_load_options(const RtfLoadOptions& options) { options_ = options; }
  // Why the RTF of the last refresh did not load whole; "" when it did.
  const std::string& last_load_error() const { return load_error_; }
  // Called on the document after every load, before the links are marked
  // (the page's layout, the current hit's mark); it must not add or remove
  // characters.
  void set_after_load(std::function<void(QTextDocument&)> after_load) { after_load_ = std::move(after_load); }

  // The variant reading shown at position, or none.
  const VariantRecord* variant_at(int position) const;
  // What the tool tip over a variant says: both readings and where each
  // comes from.
  static QString variant_tool_tip(const VariantRecord& variant);

 signals:
  void full_text_search_requested(const QString& text);
  // A note was opened or closed in place: the positions after it (lines,
  // notes, variants, hits) have moved without a formatting pass.
  void note_toggled();

 protected:
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  int link_position_at_point(const QPoint& viewport_point) const;
  // The format an opened note's text is inserted in: the RTF document's
  // note-content style, else its note style.
  QTextCharFormat note_format() const;
  void mark_links();
  void open_in_place(int index);
  void close_in_place(int index);
  void refresh_keeping_top_line();
  void shift_after(int index, int link_start, int delta);
  void ensure_laid_out() const;
  // Top edge of every laid-out line, in document coordinates.
  std::vector<double> line_tops() const;

  TRtfDocument& rtf_;
  TReadingFormatter& formatter_;
  std::u16string text_;
  RtfLoadOptions options_;
  std::string load_error_;
  bool link_press_ = false;
  std::function<void(QTextDocument&)> after_load_;
};

}  // namespace corvel
