#pragma once
// 異體字通檢: a full-text search that also finds the variant forms of the
// query's characters (峯 finds 峰), beyond what the index's folding already
// joins. The query is expanded when it is searched, into every combination
// of its characters' forms, and the searches of the combinations are taken
// together: each text once, its hits the sum over the forms (two forms never
// match at one place, as they differ in a character), each counted by form.
//
// A character's forms: itself, and every character Unihan ties to it, or to
// a character the index folds with it, by kZVariant, kSemanticVariant or
// kSpecializedSemanticVariant, in either direction; forms that fold to one
// index unit count once. A query whose combinations would pass the limit is
// refused before anything is searched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/index/index_status.h"

namespace corvel {

class TextScope;

class DirBase;
class TLine;
class UnihanIndex;

inline constexpr size_t kVariantFormLimit = 64;

// The forms of one query character, as normalised units (the first is the
// character's own).
std::vector<std::u16string> unit_forms(std::u16string_view unit, const UnihanIndex& index);

struct QueryExpansion {
  // Every combination, normalised, the query itself first; empty when there
  // are too many.
  std::vector<std::u16string> forms;
  uint64_t combinations = 0;  // how many there are (saturating), also when too many
  bool too_many() const { return forms.empty() && combinations > 0; }
};
// The expansion of a normalised query; at most `limit` combinations.
QueryExpansion expand_query(std::u16string_view normalised, const UnihanIndex& index,
                            size_t limit = kVariantFormLimit);

// What the user is told of a refused expansion.
std::u16string too_many_forms_message(uint64_t combinations, size_t limit = kVariantFormLimit);

struct VariantSearchResult {
  std::vector<TLine*> lines;        // ascending line index
  size_t form_count = 0;
  std::vector<uint32_t> form_hits;  // line k's hits of form f at k * form_count + f
  int64_t text_count = 0;
  int64_t hit_count = 0;
  uint32_t hits_of(size_t line, size_t form) const { return form_hits[line * form_count + form]; }
  // Line k's hits per form.
  std::vector<uint32_t> hits_of(size_t line) const {
    return {form_hits.begin() + static_cast<std::ptrdiff_t>(line * form_count),
            form_hits.begin() + static_cast<std::ptrdiff_t>((line + 1) * form_count)};
  }
};

// Searches every form on the catalogue's full-text index and takes the
// results together, each line's summed hits going to its hit column as a
// plain search's do (written when the line is next read). On a status other
// than Ok the result is left as it was. A scope (null: every text) narrows
// every form's search as it narrows a plain one (catalogue_search.h).
IndexStatus variant_full_text_search(DirBase& catalogue, const std::vector<std::u16string>& forms,
                                     VariantSearchResult& result, const TextScope* scope = nullptr);

// A line's forms as the grid shows them: "峯2 峰1" (forms with hits only).
std::u16string forms_found(const std::vector<std::u16string>& forms, const std::vector<uint32_t>& hits);


}  // namespace corvel
