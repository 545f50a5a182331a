#pragma once
// The searchable forms of the stored texts, as the indexes hold them.
// Interim: the project's own transforms (markup stripping, reduction to the
// search alphabet, folding) replace these when they land; the index files
// must be made with the same rules the reader applies to queries.
#include <string>

namespace corvel::mkdata {

std::u16string strip_markup(const std::u16string& stored);
// Keeps ideographs, private-use characters, bracketed compositions and the
// "¤L…¤L" line-marker spans; drops everything else.
std::u16string reduce_to_search_alphabet(const std::u16string& s);
std::u16string replace_line_markers(const std::u16string& s);
// Traditional → simplified, one code unit for one, in U+4E00..U+9FFF.
std::u16string fold(std::u16string s);

// stored block → full-text index source.
std::u16string full_text_source(const std::u16string& stored);
// title value → title index source (parenthesised parts removed, folded).
std::u16string title_source(const std::u16string& title);

}  // namespace corvel::mkdata
