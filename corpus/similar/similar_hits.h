#pragma once
// The places of a similar search (相似檢索) in one stored text, found
// among its searchable units as the corpus-wide search finds them
// (window_match.h), for the hit state of the part on screen and the hits
// in context: each with its units and the units that differ from the term.
#include <string_view>
#include <vector>

#include "corpus/similar/window_match.h"
#include "text/searchable_text.h"

namespace corvel {

// Every place of the normalised term in the text by the rule, in text
// order; none for a term of no units.
std::vector<FoundSpan> similar_spans(const SearchableText& text, std::u16string_view term, MatchRule rule);

}  // namespace corvel
