#pragma once
// The corpus catalogue's lines as the builder keeps them between rendering
// and the catalogue writes: a few numbers a line and its strings in one
// pool, instead of a record with a string per column (a third of the
// memory on a large corpus). The code and number columns and the line's
// name are not kept at all: they follow from the line's index and title.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/catalogue/catalogue_writer.h"

namespace corvel::mkdata {

// Columns of the corpus catalogue.
enum CorpusColumn { kCode = 0, kAuthor = 1, kBlock = 2, kTitle = 3, kNumber = 4, kPage = 5, kScan = 6 };
inline constexpr int kCorpusColumns = 7;

// Line n's code column: "C" and n, six digits, before its title.
std::u16string catalogue_code(size_t number);

class CatalogueLines {
 public:
  // Room for `count` lines, so that the table grows without copies.
  void reserve(size_t count) { lines_.reserve(count); }
  // Appends line size() + 1 (its number). The record must have the shape
  // the builder gives its lines (seven values; code and number columns as
  // its number makes them; its title as its name and title column; the
  // block column empty or a number): anything else is a broken invariant
  // and throws std::logic_error.
  void add(const writers::LineRecord& line);
  size_t size() const { return lines_.size(); }

  std::u16string_view title(size_t i) const { return view(lines_[i].title); }
  std::u16string_view author(size_t i) const { return view(lines_[i].author); }
  std::u16string_view page(size_t i) const { return view(lines_[i].page); }
  int32_t book_index(size_t i) const { return lines_[i].book_index; }
  int32_t text_number(size_t i) const { return lines_[i].text_number; }
  void set_scan(size_t i, std::u16string_view scan) { lines_[i].scan = keep(scan); }

  // Line i as the catalogue writer takes it.
  writers::LineRecord record(size_t i) const;

  // Frees everything.
  void clear();

 private:
  // A string in the pool: block, offset in it, length.
  struct Span {
    uint32_t block = 0, at = 0, length = 0;
  };
  struct Line {
    Span title, author, page, scan;
    uint32_t children_at = 0, child_count = 0;
    uint32_t block = 0;  // 0: the block column is empty
    int32_t book_index = -1, text_number = -1;
    bool heading = false;
  };
  Span keep(std::u16string_view s);
  std::u16string_view view(const Span& s) const {
    return std::u16string_view(pool_[s.block]).substr(s.at, s.length);
  }

  std::vector<Line> lines_;
  // The strings, in blocks that never move once filled: a pool that grew
  // by copying would briefly need twice its size.
  std::vector<std::u16string> pool_;
  std::vector<writers::Child> children_;
};

}  // namespace corvel::mkdata
