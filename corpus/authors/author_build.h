#pragma once
// Building the author table of a catalogue from its lines, and looking up
// the lines of an author.
//
// These work on explicit inputs (the catalogue's line list and its author
// settings) so that the catalogue, which owns the lines and the tables,
// only delegates to them.
#include <span>
#include <string_view>
#include <vector>

#include "corpus/authors/author_parse.h"
#include "corpus/authors/author_table.h"

namespace corvel {

// What a catalogue hands over to build or load its author table. `lines` is
// the catalogue's line list, in line order; a line's index() is its
// position in it.
struct AuthorSource {
  std::span<TLine* const> lines;
  AuthorRules rules;
};

// Replaces `table` with the table built from every line of `source`: the
// dynasties of the years mode in their fixed order, then any others in order
// of first occurrence, without the dynasties that have no author; authors
// sorted by name (code-unit order) inside each dynasty, each author's lines
// by line index, a line listed once per author. Without an author column
// the table is the fixed dynasties alone, none with an author. The alias
// lines are rebuilt from the new table.
void build_author_table(const AuthorSource& source, AuthorTable& table, AuthorAliasMap& aliases);

// The lines of every author named exactly `name` (in any dynasty), followed
// by the lines collected by every alias entry whose first name contains
// `name`. Null entries stand for stored references that named no line.
std::vector<TLine*> lines_of_author(const AuthorTable& table, const AuthorAliasMap& aliases,
                                    std::u16string_view name);

}  // namespace corvel
