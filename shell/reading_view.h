#pragma once
// What the main frame needs of the reading control in its text view: show a
// part formatted, scroll by lines, and tell lines from character positions.
// Positions are the formatter's output positions (one per UTF-16 unit, per
// line break and per picture); lines count laid-out lines from 0.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  // shows it. When hits is given and active, the hits are drawn; the hit
  // state is only read, and must outlive the part on screen. Returns the
  // display position of each hit (hit_positions()).
  virtual std::vector<int32_t> show_part(const std::u16string& text, const HitState* hits) = 0;
  // The display position of each hit of the part on screen as the last
  // formatting pass placed it (-1: not shown); empty without hits.
  virtual const std::vector<int32_t>& hit_positions() const = 0;
  // Called after every later formatting pass of the part on screen (a note
  // opened or closed in place, the script or the fonts changed) with the
  // positions it returned.
  virtual void set_hit_positions_listener(std::function<void(const std::vector<int32_t>&)> listener) = 0;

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
