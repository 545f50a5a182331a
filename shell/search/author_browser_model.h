#pragma once
// The author browser's lists and filters, without the window: which
// dynasties and authors it lists, how wide its columns are, and which lines
// of the author directory a dynasty or an author stands for.
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

struct AuthorTable;
struct DynastyEntry;
class AuthorAliasMap;
class TLine;

// The dynasties that have at least one author: first in the order the years
// mode seeds, then the others in table order.
std::vector<const DynastyEntry*> browser_dynasties(const AuthorTable& table, int years_mode);
// A dynasty's author names without duplicates, in UTF-16 code-unit order.
std::vector<std::u16string> browser_authors(const DynastyEntry& dynasty);
// 18 pixels per character of the longest name, at least 190.
int browser_column_width(const std::vector<std::u16string>& names);

// The 26 variant pairs, applied character by character.
std::u16string apply_author_variants(std::u16string_view name);

// Every line of every author of the dynasty, in author order.
std::vector<TLine*> lines_of_dynasty(const DynastyEntry& dynasty);
// The lines an author click stands for: the author's lines in the dynasty
// and those of the alias entries whose name contains the author's name,
// then the same for the name under the variant table when that differs.
// Empty when the dynasty is not in the table. Null references are dropped.
std::vector<TLine*> lines_for_author_click(const AuthorTable& table, const AuthorAliasMap& aliases,
                                           std::u16string_view dynasty, std::u16string_view author);

}  // namespace corvel
