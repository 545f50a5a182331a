#pragma once
// Author fields → (dynasty, author) pairs and the author table stored in the
// catalogues. Interim: the project's author parser replaces this when it lands.
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdata/data_writer.h"

namespace corvel::mkdata {

using AuthorPair = std::pair<std::u16string, std::u16string>;  // (dynasty, author)

// Parsed with the "MUL_YEARS" dynasty table and the default author mode.
std::vector<AuthorPair> parse_author_field(const std::u16string& field);

// The table of the "MUL_YEARS" mode: seeded dynasty order, empty dynasties
// dropped, authors sorted by name, lines ascending.
std::vector<DynastyRec> build_author_table(const std::vector<std::u16string>& author_fields);

}  // namespace corvel::mkdata
