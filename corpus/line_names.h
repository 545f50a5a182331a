#pragma once
// What a hit line is called: its title as the result grid shows it, and its
// author and dynasty as the author browser files them. The result grid, the
// hits in context and the citation of a passage all name a line this way.
#include <string>

namespace corvel {

class DirBase;
class TLine;

// The title of the nearest line at or above the hit line whose column 0
// begins with "C" (the text-level line), and, when that is another line,
// "：" and the hit line's own title.
std::u16string hit_line_title(const DirBase& directory, const TLine& line);

// The plain title of the text a hit line belongs to, for lists and
// citations: the title column of the text-level line, then "：" and the hit
// line's own title when the hit line is another line; hit_line_title when
// the catalogue has no title column or the value is empty.
std::u16string text_title(const DirBase& directory, const TLine& line);

struct LineAttribution {
  std::u16string author;   // the names of the field's attributions, joined by "、"; "" without an author column
  std::u16string dynasty;  // the first attribution's dynasty, normalised; "" when the field names none
};
// The author field of the line, or of its text-level line when the line's
// own is empty, read as the author table reads it.
LineAttribution line_attribution(const DirBase& directory, const TLine& line);

}  // namespace corvel
