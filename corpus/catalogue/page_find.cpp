/*
 * Keeps folded copies of the text and the query and searches afresh whenever either changes, while
 * stepping only moves current_ within the matches that search left.
 */
#include "corpus/catalogue/page_find.h"

#include <algorithm>

#include "text/fold.h"

namespace corvel {

char16_t page_fold(char16_t c) {
  // Comes before the case step, so that full-width "Ａ" (0xFF21) becomes "A" and then "a".
  if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);  // full-width forms
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
  return fold_unit(c);
}

void PageFind::set_text(std::u16string_view text, size_t anchor) {
  folded_.resize(text.size());
  std::transform(text.begin(), text.end(), folded_.begin(), page_fold);
  anchor_ = anchor;
  search(anchor);
}

void PageFind::set_query(std::u16string_view query) {
  // Read before search clears matches_; after a query without matches the place falls back to
  // anchor_.
  const size_t from = matches_.empty() ? anchor_ : matches_[current_];
  query_.resize(query.size());
  std::transform(query.begin(), query.end(), query_.begin(), page_fold);
  search(from);
}

void PageFind::search(size_t from) {
  matches_.clear();
  current_ = 0;
  if (query_.empty()) return;
  for (size_t at = folded_.find(query_); at != std::u16string::npos; at = folded_.find(query_, at + query_.size()))
    matches_.push_back(static_cast<uint32_t>(at));
  const auto it = std::lower_bound(matches_.begin(), matches_.end(), from);
  // With no match at or after the starting point, the first one in the text is taken.
  current_ = it == matches_.end() ? 0 : static_cast<size_t>(it - matches_.begin());
}

void PageFind::next() {
  if (!matches_.empty()) current_ = (current_ + 1) % matches_.size();
}

void PageFind::previous() {
  // Adding the size first keeps the unsigned index from going below zero: from 0 of 3, (0 + 3 - 1)
  // % 3 gives 2.
  if (!matches_.empty()) current_ = (current_ + matches_.size() - 1) % matches_.size();
}

std::u16string PageFind::position_text() const {
  const std::string s = std::to_string(matches_.empty() ? 0 : current_ + 1) + " / " + std::to_string(matches_.size());
  return std::u16string(s.begin(), s.end());
}

}  // namespace corvel
