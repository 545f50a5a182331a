/*
 * Computes what a grid shows as plain strings and line pointers, with no Qt involved.
 * title_author_rows gathers the lines, the header functions name the columns, and row_cells fills
 * a row to match: from the line's values for a title-author list, through hit_line_title and
 * line_attribution for results. No function here keeps state between calls, but writing or sorting
 * title-author rows calls ensure_values on the lines before their values are read.
 */
#include "shell/grid/grid_rows.h"

#include <algorithm>
#include <cstdio>

#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "text/element.h"
#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

std::u16string ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }


}  // namespace

std::u16string serial_number(int line_index) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%05d", line_index + 1);
  return ascii(buf);
}

// "00012" and "12x" both give 11, since reading stops at the first other character. "00000" gives
// -1, the same as text without a number. The clamp keeps a long run of digits from overflowing.
int line_of_serial(std::u16string_view serial) {
  if (serial.empty() || serial[0] < u'0' || serial[0] > u'9') return -1;
  long long n = 0;
  for (char16_t c : serial) {
    if (c < u'0' || c > u'9') break;
    n = std::min<long long>(n * 10 + (c - u'0'), 0x7FFFFFFF);
  }
  return static_cast<int>(n) - 1;
}

std::vector<TLine*> title_author_rows(const TElement* top) {
  std::vector<TLine*> rows;
  if (!top) return rows;
  // Linked catalogues are acyclic; the visit bound keeps a broken one finite.
  std::vector<const TElement*> stack{top};
  size_t visits = 0;
  while (!stack.empty() && visits++ < (1u << 26)) {
    const TElement* e = stack.back();
    stack.pop_back();
    if (e->kind() == kLineKind) rows.push_back(const_cast<TLine*>(static_cast<const TLine*>(e)));
    // Children go on the stack last to first, so the first child is popped next and its whole
    // subtree is listed before its sibling.
    for (int i = e->child_count() - 1; i >= 0; --i)
      if (TElement* c = e->child(i)) stack.push_back(c);
  }
  return rows;
}

std::vector<std::u16string> title_author_header(const DirBase& directory) {
  std::vector<std::u16string> header{u"序號"};
  const auto& columns = directory.columns();
  // Comparing i + 1 with the size avoids an unsigned wrap when there are no columns. Name i heads
  // grid column i + 1, where row_cells puts value i.
  for (size_t i = 0; i + 1 < columns.size(); ++i) header.push_back(columns[i].name);
  return header;
}

std::u16string result_kind_name(int kind) {
  switch (kind) {
    case kFullTextResults: return u"全文檢索";
    case kTitleResults: return u"標題檢索";
    case kAuthorResults: return u"著者檢索";
    default: return u"";
  }
}

std::vector<std::vector<std::u16string>> result_header(int kind, const std::vector<std::u16string>& names,
                                                       std::u16string_view title_row,
                                                       std::u16string_view kind_name) {
  std::vector<std::u16string> second{u"序號"};
  second.insert(second.end(), names.begin(), names.end());
  // Both rows get the same length, because the model takes its column count from the last one.
  // Without names there is no column 1, and the title row text is dropped.
  std::vector<std::u16string> first(second.size());
  first[0] = kind_name.empty() ? result_kind_name(kind) : std::u16string(kind_name);
  if (first.size() > 1) first[1] = std::u16string(title_row);
  return {first, second};
}

std::u16string text_title(std::u16string column0) {
  // The cut at the dash comes before the mark is removed: "C12甲-乙" becomes "C12甲" and then "甲",
  // while "C12-甲" becomes "C12" and stays so.
  const size_t dash = column0.find(u'-');
  if (dash != std::u16string::npos && dash > 0) column0.resize(dash);
  // The text-level mark and its catalogue number are the catalogue's own
  // keys; the title-author grid shows the title without them, and the same
  // text is to read the same in both grids.
  if (column0.size() > 1 && column0[0] == u'C' && column0[1] >= u'0' && column0[1] <= u'9') {
    size_t digits = 1;
    while (digits < column0.size() && column0[digits] >= u'0' && column0[digits] <= u'9') ++digits;
    // A title that is nothing but the mark and a number keeps it.
    if (digits < column0.size()) column0.erase(0, digits);
  }
  return column0;
}

std::u16string hit_line_title(const DirBase& directory, const TLine& line) {
  // A line whose title value is empty, or whose directory has no title column, falls back to its
  // name.
  auto own_title = [&](const TLine& l) {
    const int t = directory.title_column();
    std::u16string s = t >= 0 ? DirBase::column_value(l, t) : std::u16string();
    return s.empty() ? l.name() : s;
  };
  const TLine* text_line = nullptr;
  // The walk starts at the hit line itself, so a hit on a text-level line finds that same line and
  // its title is not repeated after "：".
  for (int i = line.index(); i >= 0; --i) {
    const TLine* l = directory.line(i);
    if (!l) break;
    std::u16string first = DirBase::column_value(*l, 0);
    if (!first.empty() && first[0] == u'C') {
      text_line = l;
      break;
    }
  }
  // Every hit line of the corpus has its text-level line; one without it
  // shows its own title.
  if (!text_line) return own_title(line);
  std::u16string title = text_title(DirBase::column_value(*text_line, 0));
  if (text_line != &line) title += u"：" + own_title(line);
  return title;
}

std::vector<std::u16string> row_cells(int kind, const DirBase& directory, TLine& line, int columns, int row) {
  std::vector<std::u16string> cells(static_cast<size_t>(std::max(columns, 1)));
  if (kind == kTitleAuthorList) {
    cells[0] = serial_number(line.index());
    line.ensure_values();
    for (int c = 1; c < columns; ++c) cells[static_cast<size_t>(c)] = line.value_or_empty(c - 1);
    return cells;
  }
  char number[24];
  std::snprintf(number, sizeof number, "%d", row + 1);
  cells[0] = ascii(number);
  if (columns > 1) cells[1] = hit_line_title(directory, line);
  // Author and dynasty are filled as a pair, so a grid of three columns leaves column 2 empty.
  if (columns > 3) {
    const LineAttribution names = line_attribution(directory, line);
    cells[2] = names.author;
    cells[3] = names.dynasty;
  }
  // The search stores the hit count one past the catalogue's columns.
  if (kind == kFullTextResults && columns > kResultHitsColumn)
    cells[kResultHitsColumn] = line.value_or_empty(directory.column_count());
  return cells;
}

bool sort_title_author_rows(std::vector<TLine*>& rows, int column, bool ascending) {
  for (TLine* l : rows) l->ensure_values();
  if (column == 0) {
    std::stable_sort(rows.begin(), rows.end(), [ascending](const TLine* a, const TLine* b) {
      return ascending ? a->index() < b->index() : b->index() < a->index();
    });
    return true;
  }
  if (column < 0 || rows.empty()) return false;
  auto key = [column](const TLine* l) -> std::u16string {
    const int k = column - 1 - static_cast<int>(const_cast<TLine*>(l)->extra_values().size());
    return k < 0 ? std::u16string() : std::u16string(l->value_or_empty(k));
  };
  // The extra value count is the same for the rows of one directory; a
  // negative index for the first row means the column cannot be sorted.
  if (column - 1 - static_cast<int>(rows.front()->extra_values().size()) < 0) return false;
  // Each key is built once per row instead of once per comparison. Keys compare by UTF-16 code
  // unit, not by a language's collation.
  std::vector<std::pair<std::u16string, TLine*>> keyed;
  keyed.reserve(rows.size());
  for (TLine* l : rows) keyed.emplace_back(key(l), l);
  // Descending order swaps the operands rather than negating the result, which would break the
  // strict ordering stable_sort requires. Rows with equal keys keep their former order in both
  // directions.
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    return ascending ? a.first < b.first : b.first < a.first;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
  return true;
}

std::vector<std::u16string> volume_choices(const TLine& line) {
  std::vector<std::u16string> choices;
  const TBook* book = enclosing_book(&line);
  if (!book || book->entry_count() <= 1) return choices;
  for (int i = 0; i < book->entry_count(); ++i) {
    const std::u16string& name = book->entry(i).name;
    if (!name.empty()) {
      choices.push_back(name);
    } else {
      // The number is the volume's place among all entries, named ones included: an unnamed second
      // volume reads "第2册".
      char buf[24];
      std::snprintf(buf, sizeof buf, "%d", i + 1);
      choices.push_back(u"第" + ascii(buf) + u"册");
    }
  }
  return choices;
}

int volume_number(std::u16string_view label) {
  long long n = 0;
  for (char16_t c : label) {
    if (c < u'0' || c > u'9') break;
    n = std::min<long long>(n * 10 + (c - u'0'), 0x7FFFFFFF);
  }
  return static_cast<int>(n);
}

// Opening and closing marks are looked for in turn, so "a", an opening mark, "b", a closing mark
// and "c" give three runs with only "b" small. An opening mark inside small text stays in the
// text, and a missing closing mark leaves the rest small. Empty runs are dropped, so empty text
// gives none.
std::vector<SizedRun> sized_runs(std::u16string_view text) {
  std::vector<SizedRun> runs;
  bool small = false;
  size_t at = 0;
  while (at <= text.size()) {
    const std::u16string_view mark = small ? kSmallClose : kSmallOpen;
    size_t next = text.find(mark, at);
    if (next == std::u16string_view::npos) next = text.size();
    if (next > at) runs.push_back({std::u16string(text.substr(at, next - at)), small});
    if (next >= text.size()) break;
    at = next + mark.size();
    small = !small;
  }
  return runs;
}

std::u16string without_size_marks(std::u16string_view text) {
  std::u16string out;
  for (const SizedRun& r : sized_runs(text)) out += r.text;
  return out;
}

}  // namespace corvel
