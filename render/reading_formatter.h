#pragma once
// What the reading pane needs from the markup formatter: one formatting pass
// that writes the RTF document, and the two lists the pass fills.
//
// The pane owns neither list's contents; it reads them after a pass and keeps
// their positions in step when it opens or closes a note in place.
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// One note shown as a link, in text order.
struct TNoteEntry {
  std::u16string label;
  bool expanded = false;
  int start = 0;  // character position of the link in the pane
  int end = 0;    // position after the link; an opened note's text goes here
  std::u16string text;
};

// One displayed line label, in text order.
struct TLineEntry {
  std::u16string label;  // the 7-character line identifier
  int start = 0;         // character position where the line starts
  bool currentHit = false;
};

class TReadingFormatter {
 public:
  virtual ~TReadingFormatter() = default;

  // One pass over text into the RTF document the pane reads (the pane has
  // emptied its objects and the line list first). When the note list is
  // empty the pass creates its entries; otherwise the i-th note renews the
  // positions of the i-th entry and keeps its expanded flag, and every
  // expanded note's text is shown by the pass itself.
  virtual void Format(std::u16string_view text) = 0;

  virtual std::vector<TNoteEntry>& Notes() = 0;
  virtual std::vector<TLineEntry>& Lines() = 0;
};

}  // namespace corvel
