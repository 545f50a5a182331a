#pragma once
// What the grids show, without the window: which lines a title-author list
// holds, the cell texts of a row, the row key, sorting and the volume list.
// The lines belong to their directory; nothing here owns them.
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

class DirBase;
class TElement;
class TLine;

// List kinds of a grid.
enum GridKind : int { kTitleAuthorList = 0, kFullTextResults = 1, kTitleResults = 2, kAuthorResults = 3 };

// The column of a full-text result row that shows its hits (筆數).
inline constexpr int kResultHitsColumn = 4;

// The row key: index + 1 in five digits with leading zeros, more digits
// when needed ("00001", "123456").
std::u16string serial_number(int line_index);
// The line index a row key names: its decimal value minus 1; -1 when it
// does not begin with a digit.
int line_of_serial(std::u16string_view serial);

// Every line under `top`, depth first in child order, each line followed by
// its child lines.
std::vector<TLine*> title_author_rows(const TElement* top);

// The header row of a title-author list: "序號" and the directory's column
// names without the last.
std::vector<std::u16string> title_author_header(const DirBase& directory);
// The two header rows of a result list of `kind`: the kind name (the
// search's own when given: 相似檢索 lists as a full-text result) and the
// title row text over "序號" and the given names.
std::vector<std::vector<std::u16string>> result_header(int kind, const std::vector<std::u16string>& names,
                                                       std::u16string_view title_row,
                                                       std::u16string_view kind_name = {});
// The grid's name of a result kind: "全文檢索", "標題檢索", "著者檢索".
std::u16string result_kind_name(int kind);

// The cells of one row, column 0 first; `columns` is the grid's column count.
// A title-author row begins with its serial number; a result row with its
// number in the grid, from 1 (`row` + 1), then the title, the author and
// dynasty as the author browser files them, and for a full-text result
// its hits, last. A line's index stays out of sight (the exports carry it).
std::vector<std::u16string> row_cells(int kind, const DirBase& directory, TLine& line, int columns, int row = 0);

// The title of a text-level line's column 0: up to its first "-" (when
// that is not the first character), without the leading "C" and the
// catalogue number that follows it.
std::u16string text_title(std::u16string column0);

// The title a result row shows: the title of the nearest line at or above
// the hit line whose column 0 begins with "C", and, when that is another
// line, "：" and the hit line's own title.
std::u16string hit_line_title(const DirBase& directory, const TLine& line);

// Orders the title-author rows by a header click on `column` (0 by line
// index, k > 0 by the line's value k - 1 - its extra value count). Returns
// false when nothing was sorted.
bool sort_title_author_rows(std::vector<TLine*>& rows, int column, bool ascending);

// The volume list of a line's book: one label per volume ("第%d册" for a
// volume without a name); empty when the book has one volume or none.
std::vector<std::u16string> volume_choices(const TLine& line);
// The volume a picked label names: its leading decimal digits, 0 when none.
int volume_number(std::u16string_view label);

// Text with the "¤u" and "§u" size marks taken out, for the accessible text
// and for measuring.
std::u16string without_size_marks(std::u16string_view text);
// The runs of a text with size marks; small[i] tells whether run i is drawn
// in the small font.
struct SizedRun {
  std::u16string text;
  bool small = false;
};
std::vector<SizedRun> sized_runs(std::u16string_view text);

}  // namespace corvel
