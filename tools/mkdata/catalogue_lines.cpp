/*
 * Stores catalogue lines compactly and rebuilds each as a full LineRecord on request. Adding a
 * line checks that its code, number and name follow from its position and title, then keeps just
 * what cannot be derived: text goes into shared blocks, children into one shared list. Lines must
 * therefore be added in catalogue order, starting at number 1.
 */
#include "tools/mkdata/catalogue_lines.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "text/utf16.h"

namespace corvel::mkdata {

// Pads to at least six digits, so 7 gives C000007; 1234567 simply comes out longer.
std::u16string catalogue_code(size_t number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "C%06zu", number);
  return from_utf8(buf);
}

// A block is never grown past its reserved capacity; a string that does not fit starts a new one,
// sized to hold it if it is oversized. Spans hold indexes, not pointers, so they stay valid as the
// pool grows.
CatalogueLines::Span CatalogueLines::keep(std::u16string_view s) {
  constexpr size_t kBlockUnits = size_t{1} << 19;
  if (pool_.empty() || pool_.back().size() + s.size() > pool_.back().capacity()) {
    pool_.emplace_back();
    pool_.back().reserve(std::max(kBlockUnits, s.size()));
  }
  std::u16string& block = pool_.back();
  const Span span{static_cast<uint32_t>(pool_.size() - 1), static_cast<uint32_t>(block.size()),
                  static_cast<uint32_t>(s.size())};
  block.append(s);
  return span;
}

void CatalogueLines::add(const writers::LineRecord& r) {
  const size_t number = lines_.size() + 1;
  const std::u16string_view title = r.values.size() == kCorpusColumns ? std::u16string_view(r.values[kTitle]) : u"";
  uint32_t block = 0;
  bool shaped = r.values.size() == kCorpusColumns && r.name == title && r.page_text.empty() &&
                r.values[kCode] == catalogue_code(number) + std::u16string(title) &&
                r.values[kNumber] == from_utf8(std::to_string(number));
  if (shaped && !r.values[kBlock].empty()) {
    const std::string digits = to_utf8(r.values[kBlock]);
    block = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
    // Converting back rejects anything the number would not reproduce, such as "007" or "12a".
    // Zero is refused because it stands for an empty value.
    shaped = block > 0 && std::to_string(block) == digits;
  }
  // Thrown before anything is stored, so a rejected line leaves the contents unchanged.
  if (!shaped) throw std::logic_error("catalogue line " + std::to_string(number) + " is not shaped as a corpus line");
  Line line;
  line.title = keep(title);
  line.author = keep(r.values[kAuthor]);
  line.page = keep(r.values[kPage]);
  line.scan = keep(r.values[kScan]);
  line.children_at = static_cast<uint32_t>(children_.size());
  line.child_count = static_cast<uint32_t>(r.children.size());
  children_.insert(children_.end(), r.children.begin(), r.children.end());
  line.block = block;
  line.book_index = r.book_index;
  line.text_number = r.text_number;
  line.heading = r.heading;
  lines_.push_back(line);
}

writers::LineRecord CatalogueLines::record(size_t i) const {
  const Line& l = lines_[i];
  writers::LineRecord r;
  r.children.assign(children_.begin() + l.children_at, children_.begin() + l.children_at + l.child_count);
  r.name = std::u16string(view(l.title));
  r.values.resize(kCorpusColumns);
  r.values[kCode] = catalogue_code(i + 1) + r.name;
  r.values[kAuthor] = std::u16string(view(l.author));
  if (l.block) r.values[kBlock] = from_utf8(std::to_string(l.block));
  r.values[kTitle] = r.name;
  r.values[kNumber] = from_utf8(std::to_string(i + 1));
  r.values[kPage] = std::u16string(view(l.page));
  r.values[kScan] = std::u16string(view(l.scan));
  r.heading = l.heading;
  r.book_index = l.book_index;
  r.text_number = l.text_number;
  return r;
}

// Swapping with empty vectors gives the memory back, which clear() alone would not.
void CatalogueLines::clear() {
  std::vector<Line>().swap(lines_);
  std::vector<std::u16string>().swap(pool_);
  std::vector<writers::Child>().swap(children_);
}

}  // namespace corvel::mkdata
