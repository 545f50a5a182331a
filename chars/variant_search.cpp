#include "chars/variant_search.h"

#include <algorithm>
#include <map>

#include "chars/character_card.h"
#include "chars/unihan.h"
#include "corpus/base/catalogue_paths.h"
#include "text/fold.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "text/index_unit.h"
#include "corpus/index/open_indexes.h"
#include "text/search_alphabet.h"

namespace corvel {
namespace {

// The one code point a unit is, or 0 for a unit that is none (a bracketed
// composition, a kept span).
char32_t code_point_of_unit(std::u16string_view unit) {
  if (unit.size() == 1 && !(unit[0] >= 0xD800 && unit[0] <= 0xDFFF)) return unit[0];
  if (unit.size() == 2 && unit[0] >= 0xD800 && unit[0] <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF)
    return 0x10000 + ((char32_t{unit[0]} - 0xD800) << 10) + (char32_t{unit[1]} - 0xDC00);
  return 0;
}

std::u16string decimal_u16(uint64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

bool searched_kind(VariantKind kind) {
  return kind == VariantKind::kZ || kind == VariantKind::kSemantic || kind == VariantKind::kSpecializedSemantic;
}

}  // namespace

std::vector<std::u16string> unit_forms(std::u16string_view unit, const UnihanIndex& index) {
  std::vector<std::u16string> forms{std::u16string(unit)};
  const char32_t c = code_point_of_unit(unit);
  if (!c) return forms;
  // The character and the forms the index folds with it: their variants
  // are the character's too.
  std::vector<char32_t> start{c};
  if (c >= kFoldFirst && c <= kFoldLast) {
    const char16_t own = fold_unit(static_cast<char16_t>(c));
    for (char32_t t = kFoldFirst; t <= kFoldLast; ++t)
      if (t != c && fold_unit(static_cast<char16_t>(t)) == own) start.push_back(t);
  }
  std::vector<char32_t> candidates;
  for (char32_t s : start) {
    if (const std::optional<UnihanEntry> entry = index.find(s)) {
      for (int k = 0; k < kVariantKindCount; ++k)
        if (searched_kind(static_cast<VariantKind>(k)))
          candidates.insert(candidates.end(), entry->variants[k].begin(), entry->variants[k].end());
    }
    for (const NamingVariant& n : index.naming(s))
      if (searched_kind(n.kind)) candidates.push_back(n.code_point);
  }
  std::sort(candidates.begin(), candidates.end());
  for (char32_t v : candidates) {
    // A form the search alphabet drops (no ideograph) cannot be searched.
    std::u16string form = normalise_query(utf16_of(v));
    if (form.empty() || std::find(forms.begin(), forms.end(), form) != forms.end()) continue;
    forms.push_back(std::move(form));
  }
  return forms;
}

QueryExpansion expand_query(std::u16string_view normalised, const UnihanIndex& index, size_t limit) {
  QueryExpansion out;
  const std::vector<std::u16string> units = unit_strings(normalised);
  if (units.empty()) return out;
  std::vector<std::vector<std::u16string>> per_unit;
  uint64_t combinations = 1;
  for (const std::u16string& unit : units) {
    per_unit.push_back(unit_forms(unit, index));
    combinations = std::min<uint64_t>(combinations * per_unit.back().size(), uint64_t{1} << 62);
  }
  out.combinations = combinations;
  if (combinations > limit) return out;
  // Every combination, the first form of each unit (its own) first.
  std::vector<size_t> at(units.size(), 0);
  while (true) {
    std::u16string form;
    for (size_t k = 0; k < units.size(); ++k) form += per_unit[k][at[k]];
    out.forms.push_back(std::move(form));
    size_t k = units.size();
    while (k > 0 && ++at[k - 1] == per_unit[k - 1].size()) at[--k] = 0;
    if (k == 0) break;
  }
  return out;
}

std::u16string too_many_forms_message(uint64_t combinations, size_t limit) {
  return u"異體字通檢：檢索詞的異體組合有" + decimal_u16(combinations) + u"種，超過" + decimal_u16(limit) +
         u"種，未檢索。請縮短檢索詞或關閉異體字通檢。";
}

IndexStatus variant_full_text_search(DirBase& catalogue, const std::vector<std::u16string>& forms,
                                     VariantSearchResult& result) {
  const std::string path = catalogue.path();
  const std::string word_file = index_word_file(path, ""), posting_file = index_posting_file(path, "");
  std::map<uint32_t, std::vector<uint32_t>> by_text;
  for (size_t f = 0; f < forms.size(); ++f) {
    const SearchHits hits = OpenIndexes::shared().search(word_file, posting_file, forms[f]);
    if (hits.status != IndexStatus::Ok) return hits.status;
    hits.for_each([&](uint32_t id, uint32_t occurrences) {
      std::vector<uint32_t>& per_form = by_text[id];
      per_form.resize(forms.size());
      per_form[f] += occurrences;
    });
  }
  VariantSearchResult found;
  for (auto& [id, per_form] : by_text) {
    TLine* line = catalogue.line(static_cast<int>(id));
    if (!line) continue;
    uint64_t sum = 0;
    for (uint32_t n : per_form) sum += n;
    store_hit_column(*line, catalogue.column_count(), static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX)));
    found.lines.push_back(line);
    found.form_hits.push_back(std::move(per_form));
    found.text_count += 1;
    found.hit_count += static_cast<int64_t>(sum);
  }
  result = std::move(found);
  return IndexStatus::Ok;
}

std::u16string forms_found(const std::vector<std::u16string>& forms, const std::vector<uint32_t>& hits) {
  std::u16string out;
  for (size_t f = 0; f < forms.size() && f < hits.size(); ++f) {
    if (hits[f] == 0) continue;
    if (!out.empty()) out += u' ';
    out += forms[f] + decimal_u16(hits[f]);
  }
  return out;
}

}  // namespace corvel
