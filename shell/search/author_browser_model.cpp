/*
 * Builds the browser's lists and resolves a choice to directory lines by scanning the author
 * table. The dynasties come back as pointers into the table's own vector, so they hold only while
 * that vector is unchanged; the lines are borrowed pointers too. An author click runs the same
 * collecting step for the name and, if the spelling differs, again for its variant, appending to
 * one vector in that order.
 */
#include "shell/search/author_browser_model.h"

#include <algorithm>

#include "corpus/authors/author_table.h"
#include "corpus/authors/dynasty_tables.h"

namespace corvel {
namespace {

struct Variant {
  char16_t from, to;
};
constexpr Variant kVariants[] = {
    {u'真', u'眞'}, {u'慎', u'愼'}, {u'镇', u'鎭'}, {u'恆', u'恒'}, {u'囘', u'回'}, {u'俞', u'兪'},
    {u'略', u'畧'}, {u'畧', u'略'}, {u'匯', u'彙'}, {u'啟', u'啓'}, {u'尚', u'尙'}, {u'注', u'註'},
    {u'註', u'注'}, {u'菴', u'庵'}, {u'庵', u'菴'}, {u'劎', u'劍'}, {u'說', u'説'}, {u'考', u'攷'},
    {u'并', u'並'}, {u'並', u'并'}, {u'燉', u'敦'}, {u'敦', u'燉'}, {u'紀', u'記'}, {u'記', u'紀'},
    {u'杰', u'傑'}, {u'后', u'後'},
};

void append_lines(std::vector<TLine*>& out, const std::vector<TLine*>& lines) {
  for (TLine* l : lines)
    if (l) out.push_back(l);
}

// Author names in the dynasty must match exactly, while an alias entry matches when its first
// field contains the name anywhere; the aliases are not narrowed to the dynasty.
void add_author(std::vector<TLine*>& out, const DynastyEntry& dynasty, const AuthorAliasMap& aliases,
                std::u16string_view name) {
  for (const AuthorEntry& a : dynasty.authors)
    if (a.name == name) append_lines(out, a.lines);
  for (const AuthorAlias& alias : aliases.entries())
    if (alias.first.find(name) != std::u16string::npos) append_lines(out, alias.lines);
}

}  // namespace

std::vector<const DynastyEntry*> browser_dynasties(const AuthorTable& table, int years_mode) {
  std::vector<const DynastyEntry*> out;
  std::vector<bool> taken(table.dynasties.size(), false);
  auto has_authors = [](const DynastyEntry& d) { return !d.authors.empty(); };
  for (std::u16string_view seeded : seeded_dynasties(years_mode == kMulYears ? kMulYears : kSimpleYears)) {
    for (size_t i = 0; i < table.dynasties.size(); ++i) {
      if (!taken[i] && table.dynasties[i].name == seeded) {
        // Marked even when it has no authors: the last loop then skips it, and no dynasty is
        // listed twice.
        taken[i] = true;
        if (has_authors(table.dynasties[i])) out.push_back(&table.dynasties[i]);
      }
    }
  }
  for (size_t i = 0; i < table.dynasties.size(); ++i)
    if (!taken[i] && has_authors(table.dynasties[i])) out.push_back(&table.dynasties[i]);
  return out;
}

std::vector<std::u16string> browser_authors(const DynastyEntry& dynasty) {
  std::vector<std::u16string> names;
  for (const AuthorEntry& a : dynasty.authors) names.push_back(a.name);
  std::sort(names.begin(), names.end());
  // unique drops only neighbouring duplicates, so the sort must come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

int browser_column_width(const std::vector<std::u16string>& names) {
  size_t longest = 0;
  for (const auto& n : names) longest = std::max(longest, n.size());
  // Ten characters give 180 and are raised to 190; eleven give 198. The length is capped before
  // the cast so that the product stays within int.
  return std::max<int>(190, static_cast<int>(std::min<size_t>(longest, 100000)) * 18);
}

std::u16string apply_author_variants(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    for (const Variant& v : kVariants) {
      if (c == v.from) {
        c = v.to;
        // The first match ends the search: 略 becomes 畧, and going on would meet the next pair and
        // turn it back to 略.
        break;
      }
    }
  }
  return out;
}

std::vector<TLine*> lines_of_dynasty(const DynastyEntry& dynasty) {
  std::vector<TLine*> out;
  for (const AuthorEntry& a : dynasty.authors) append_lines(out, a.lines);
  return out;
}

std::vector<TLine*> lines_for_author_click(const AuthorTable& table, const AuthorAliasMap& aliases,
                                           std::u16string_view dynasty, std::u16string_view author) {
  std::vector<TLine*> out;
  const DynastyEntry* found = nullptr;
  for (const DynastyEntry& d : table.dynasties)
    if (d.name == dynasty) {
      found = &d;
      break;
    }
  if (!found) return out;
  add_author(out, *found, aliases, author);
  const std::u16string variant = apply_author_variants(author);
  // The same name again would list every line twice.
  if (variant != author) add_author(out, *found, aliases, variant);
  return out;
}

}  // namespace corvel
