#pragma once
// Turns a catalogue line's free-form author field into (dynasty, author)
// pairs with normalised dynasty names.
//
// An attribution is one or more dynasty tags in lenticular brackets followed
// by a name, e.g. "【唐】玄奘譯"; a field may hold several in a row. Only the
// first tag of a run counts; a field without a tag is filed under "無朝代",
// and a missing or unknown author under "(不著撰人)".
#include <string>
#include <string_view>
#include <vector>

#include "corpus/authors/author_modes.h"

namespace corvel {

class TLine;

// The settings of a catalogue that decide how its author fields are read.
struct AuthorRules {
  int author_column = -1;  // negative: the catalogue has no author table
  AuthorMode author_mode = kDefaultAuthor;
  YearsMode years_mode = kSimpleYears;
};

struct AuthorPair {
  std::u16string dynasty;
  std::u16string author;
  bool operator==(const AuthorPair&) const = default;
};

inline constexpr std::u16string_view kNoDynasty = u"無朝代";
inline constexpr std::u16string_view kUnknownAuthor = u"(不著撰人)";

// The dynasty name under the table of `mode`; a name in neither column of
// the table comes back unchanged.
std::u16string normalise_dynasty(std::u16string_view name, YearsMode mode);

// Every attribution in `field`, in order; empty for an empty field. Never
// yields an empty dynasty or author.
std::vector<AuthorPair> parse_author_field(std::u16string_view field, AuthorMode author_mode,
                                           YearsMode years_mode);

// The attributions of `line`'s author column; empty when the catalogue has
// no author column or the line has no value there.
std::vector<AuthorPair> parse_authors(const TLine& line, const AuthorRules& rules);

}  // namespace corvel
