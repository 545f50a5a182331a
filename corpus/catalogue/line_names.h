#pragma once
// What a hit line is called: its plain title, and its author and dynasty as
// the author browser files them. The hits in context, the exports and the
// citation of a passage all name a line this way.
#include <string>

namespace corvel {

class DirBase;
class TLine;

// The plain title of the text a hit line belongs to, for lists and
// citations: the title column of the text-level line (the nearest line at
// or above it whose column 0 begins with "C"), then "：" and the hit line's
// own title when the hit line is another line. Without a title column, or
// with an empty value, the text-level line's column 0 up to its first "-",
// without the "C" and catalogue number before the title.
std::u16string plain_text_title(const DirBase& directory, const TLine& line);

struct LineAttribution {
  std::u16string author;   // the names of the field's attributions, joined by "、"; "" without an author column
  std::u16string dynasty;  // the first attribution's dynasty, normalised; "" when the field names none
};
// The author field of the line, or of its text-level line when the line's
// own is empty, read as the author table reads it.
LineAttribution line_attribution(const DirBase& directory, const TLine& line);

}  // namespace corvel
