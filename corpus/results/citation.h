#pragma once
// The citation that "copy with citation" puts after a passage: one line a
// scholar can paste into a footnote,
//   《title》，【dynasty】author，collection·book，first–last line（data folder, built date）。
// Parts the catalogue cannot tell (no author, no line markers) are left out
// with their separators.
#include <string>
#include <string_view>

namespace corvel {

class DirBase;
class TLine;

struct CitationSource {
  std::u16string first_line;  // line identifier where the passage starts ("" when none)
  std::u16string last_line;   // where it ends ("" or equal to first_line for one line)
  std::u16string data_name;   // the data folder's (catalogue's) name
  std::u16string data_date;   // its build date, YYYY-MM-DD ("" when unknown)
};

std::u16string citation(const DirBase& catalogue, const TLine& line, const CitationSource& source);

// The collection a line's book belongs to (the outermost part below the
// catalogue's root) and the book's name; "" for either when there is none.
std::u16string collection_of(const TLine& line);
std::u16string book_of(const TLine& line);

}  // namespace corvel
