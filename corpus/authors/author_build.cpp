/*
 * Turns the author fields of a catalogue's lines into a table of dynasties, authors and lines, and
 * answers name lookups from that table. The build appends entries while reading lines, using hash
 * maps from name to position, then prunes and sorts once reading is done. Lookups scan the
 * finished table and then the alias entries, whose lines are copies taken from the table at the
 * last rebuild.
 */
#include "corpus/authors/author_build.h"

#include <algorithm>
#include <unordered_map>

#include "corpus/authors/dynasty_tables.h"

namespace corvel {

void build_author_table(const AuthorSource& source, AuthorTable& table, AuthorAliasMap& aliases) {
  AuthorTable built;
  for (std::u16string_view name : seeded_dynasties(source.rules.years_mode)) {
    built.dynasties.push_back(DynastyEntry{std::u16string(name), {}});
  }
  if (source.rules.author_column >= 0) {
    // Lookups by name; positions stay valid because entries are only
    // appended while the lines are read.
    std::unordered_map<std::u16string, size_t> dynasty_at;
    for (size_t i = 0; i < built.dynasties.size(); ++i) dynasty_at.emplace(built.dynasties[i].name, i);
    // Runs parallel to built.dynasties: slot i maps author names to positions in dynasty i, so
    // both must grow together.
    std::vector<std::unordered_map<std::u16string, size_t>> author_at(built.dynasties.size());

    for (TLine* line : source.lines) {
      if (line == nullptr) continue;
      for (AuthorPair& pair : parse_authors(*line, source.rules)) {
        // The size is read before the append, so a new name gets the position it is about to fill:
        // with 5 dynasties present, the sixth gets 5.
        auto [d, new_dynasty] = dynasty_at.try_emplace(pair.dynasty, built.dynasties.size());
        if (new_dynasty) {
          built.dynasties.push_back(DynastyEntry{pair.dynasty, {}});
          author_at.emplace_back();
        }
        // Taken only after the append above, which may reallocate the vector.
        DynastyEntry& dynasty = built.dynasties[d->second];
        auto [a, new_author] = author_at[d->second].try_emplace(pair.author, dynasty.authors.size());
        if (new_author) dynasty.authors.push_back(AuthorEntry{std::move(pair.author), {}});
        std::vector<TLine*>& lines = dynasty.authors[a->second].lines;
        // A field may name the same author twice; the line is still one text
        // of theirs. Lines come in order, so a repeat is always the last one.
        if (lines.empty() || lines.back() != line) lines.push_back(line);
      }
    }

    // Erasing and sorting shift positions, so the lookup maps are stale from here on.
    std::erase_if(built.dynasties, [](const DynastyEntry& d) { return d.authors.empty(); });
    for (DynastyEntry& dynasty : built.dynasties) {
      std::sort(dynasty.authors.begin(), dynasty.authors.end(),
                [](const AuthorEntry& x, const AuthorEntry& y) { return x.name < y.name; });
      for (AuthorEntry& author : dynasty.authors) {
        std::stable_sort(author.lines.begin(), author.lines.end(),
                         [](const TLine* x, const TLine* y) { return x->index() < y->index(); });
      }
    }
  }
  table = std::move(built);
  aliases.rebuild(table);
}

std::vector<TLine*> lines_of_author(const AuthorTable& table, const AuthorAliasMap& aliases,
                                    std::u16string_view name) {
  std::vector<TLine*> out;
  for (const DynastyEntry& dynasty : table.dynasties) {
    for (const AuthorEntry& author : dynasty.authors) {
      if (author.name == name) out.insert(out.end(), author.lines.begin(), author.lines.end());
    }
  }
  for (const AuthorAlias& alias : aliases.entries()) {
    // A partial name is enough here: "世民" matches the alias entry "李世民", while the loop above
    // needs equality.
    if (alias.first.find(name) != std::u16string::npos) {
      out.insert(out.end(), alias.lines.begin(), alias.lines.end());
    }
  }
  return out;
}

}  // namespace corvel
