#pragma once
// The stored form of a text: the inline markup of the book text files, laid
// out on printed pages so that every printed line opens with its line marker.
//
// Page layout: a page has three registers (a, b, c) of kLinesPerRegister
// lines of at most kCharsPerLine characters. A text starts on a new line; its
// title, its attribution and each paragraph start on a new line and wrap.
#include <set>
#include <string>
#include <vector>

#include "tools/mkdata/model.h"

namespace corvel::mkdata {

inline constexpr int kCharsPerLine = 24;
inline constexpr int kLinesPerRegister = 24;

// The printing position inside one book; it runs on from text to text.
class PageCursor {
 public:
  // The identifier of the line about to be printed: 4-digit page, register
  // letter, 2-digit line ("0001a01").
  std::u16string line_id() const;
  void next_line();
  int page() const { return page_; }

 private:
  int page_ = 1, reg_ = 0, line_ = 1;
};

// One printed line as a reader of the printed page sees it: its identifier
// and its characters (the base reading of a variant, no notes or styles).
struct PrintedLine {
  std::u16string id;
  std::u16string text;
};

struct Markup {
  std::u16string text;       // the block as stored
  std::u16string first_line; // the identifier of its first printed line
  std::vector<PrintedLine> printed;
};

// Lays out one text from `cursor` on and returns its markup. Every character
// outside the BMP is written inside "¤d…§d" and added to `supplementary`.
Markup render_text(const Text& t, PageCursor& cursor, std::set<char32_t>& supplementary);

}  // namespace corvel::mkdata
