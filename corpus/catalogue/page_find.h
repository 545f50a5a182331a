#pragma once
// Find in page: the matches of a typed string in the text on screen, folded
// as the search bar folds (traditional and simplified forms alike, and
// Latin letters without case), with a current match that Enter and
// Shift+Enter step forwards and backwards, wrapping at either end. A plain
// class: the find bar draws what it says, the tests drive it alone.
//
// Positions are those of the text handed to set_text (for the reading pane,
// its document's characters). Folding keeps lengths, so a match covers
// exactly the characters of the query's length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

class PageFind {
 public:
  // A new text on screen: the matches of the current query are found again,
  // the current one the first at or after `anchor` (the caret).
  void set_text(std::u16string_view text, size_t anchor = 0);
  // A new query (each keystroke): the current match becomes the first at or
  // after the current one's start (the anchor while there is none), so
  // typing on keeps the place.
  void set_query(std::u16string_view query);
  const std::u16string& query() const { return query_; }

  // Start positions of every match, ascending; matches do not overlap.
  const std::vector<uint32_t>& matches() const { return matches_; }
  size_t length() const { return query_.size(); }
  // Index of the current match; -1 when there is none.
  int current() const { return matches_.empty() ? -1 : static_cast<int>(current_); }
  void next();
  void previous();
  // "n / m", "0 / 0" without matches.
  std::u16string position_text() const;

 private:
  void search(size_t from);

  std::u16string folded_;
  std::u16string query_;
  std::vector<uint32_t> matches_;
  size_t current_ = 0;
  size_t anchor_ = 0;  // where the search starts while no match holds the place
};

// The folding find in page compares by: ideographs through the folding
// table, A-Z to a-z, full-width Latin letters to their ASCII forms.
char16_t page_fold(char16_t c);

}  // namespace corvel
