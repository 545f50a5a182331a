#pragma once
// What the main frame needs of the reading control in its text view: show a
// part formatted, scroll by lines, and tell lines from character positions.
// Positions are the formatter's output positions (one per UTF-16 unit, per
// line break and per picture); lines count laid-out lines from 0.
#include <QString>
#include <string>

#include "text/hit_state.h"

class QWidget;

namespace corvel {

class TReadingView {
 public:
  virtual ~TReadingView() = default;

  virtual QWidget* widget() = 0;
  // Where the book's picture glyphs are found: in data_folder (the folder of
  // the catalogue the book is in), the folder book name + "pic".
  virtual void set_picture_folder(const std::string& data_folder, const std::u16string& folder) = 0;
  // Forget the remembered line label, so the next part opens at its start.
  virtual void reset_start_line() = 0;
  // Empties the per-text lists (the note list among them), formats text and
  // shows it. When hits is given and active, the hits are drawn and their
  // display positions filled in.
  virtual void show_part(const std::u16string& text, HitState* hits) = 0;

  virtual int first_visible_line() const = 0;
  virtual int line_from_char(int position) const = 0;
  // Scrolls by lines (negative: up), as far as the text goes.
  virtual void line_scroll(int lines) = 0;
  // Scrolls so that the line holding position is about a third of the way
  // down the view (the top when the text does not reach that far).
  virtual void scroll_to_context(int position) = 0;
  virtual QString plain_text() const = 0;
};

}  // namespace corvel
