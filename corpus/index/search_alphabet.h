#pragma once
// The search alphabet: the characters that a query and the indexed text are
// reduced to before they meet.
#include <string>
#include <string_view>

namespace corvel {

// Keeps only
//  - code units in U+2E81..U+2FEF and U+31C0..U+FEFF (ideographs, their
//    extensions as surrogate pairs, compatibility ideographs, private use);
//  - bracketed groups "[" ... next "]" that describe a composed character:
//    holding one of "*", "/", "@", "-", "+" and none of "No.", "cf." nor the
//    letter "a"; other groups are dropped whole, and a "[" with no "]" after
//    it is dropped by itself;
//  - spans from "¤L" to the next "¤L", with both marks (line markers); a
//    "¤L" with no partner is no span and is dropped like other markup.
// Runs in time linear in the length of s.
std::u16string reduce_to_search_alphabet(std::u16string_view s);

// What the search bar hands to a search, and what the indexes hold: folding,
// then the reduction above. A term of punctuation only becomes "".
std::u16string normalise_query(std::u16string_view term);

}  // namespace corvel
