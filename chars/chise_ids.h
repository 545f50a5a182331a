#pragma once
// The components of characters from CHISE's ideographic-structure table (a
// Berkeley DB hash file of Debian's chise-db), as ideographic description
// sequences: 峯 → ⿱山夆.
//
// A value is an S-expression of the character's structure:
//   (?⿰ ?亻 ?出)
//   (?⿰ ?亻 ((ideographic-structure ((name . "…") (=ucs . 12273)) ((=ucs . 20058)) …)))
// where a part is a character literal, a nested structure, or a list of a
// character's code points in several standards. A part with no Unicode code
// point (CHISE's own characters, written with code points beyond U+10FFFF)
// is shown as 〓, the sign for a character that cannot be written.
#include <map>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr char16_t kUnwritablePart = u'〓';

// The description sequence of one stored value (UTF-8, as CHISE stores it);
// "" when the value is not a structure this reader knows.
std::u16string ids_from_structure(std::string_view value);

// Every character of the table with its description sequence, by code
// point. Empty, with a message in *error when given, when the file cannot
// be opened as a Berkeley DB file.
std::map<char32_t, std::u16string> read_chise_structures(const std::string& path, std::string* error = nullptr);

}  // namespace corvel
