#include "chars/variant_search.h"

#include <algorithm>
#include <map>

#include "chars/character_card.h"
#include "chars/fold_classes.h"
#include "chars/unihan.h"
#include "corpus/base/catalogue_paths.h"
#include "text/fold.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "text/index_unit.h"
#include "corpus/index/open_indexes.h"
#include "text/element.h"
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

// One character as normalise_query gives it, without its walk over a
// string for the ideographs of the BMP (all but a few variants).
std::u16string normalised_character(char32_t c) {
  if (c < 0x10000 && in_search_alphabet(static_cast<char16_t>(c)) && !(c >= 0xD800 && c < 0xE000))
    return std::u16string(1, fold_unit(static_cast<char16_t>(c)));
  return normalise_query(utf16_of(c));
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
  if (c < 0x10000)
    for (char16_t t : folded_together(static_cast<char16_t>(c)))
      if (t != c) start.push_back(t);
  std::vector<char32_t> candidates;
  for (char32_t s : start) {
    if (const std::optional<UnihanEntry> entry = index.find(s, UnihanIndex::Fields::kVariantsOnly)) {
      for (int k = 0; k < kVariantKindCount; ++k)
        if (searched_kind(static_cast<VariantKind>(k)))
          candidates.insert(candidates.end(), entry->variants[k].begin(), entry->variants[k].end());
    }
    for (const NamingVariant& n : index.naming(s))
      if (searched_kind(n.kind)) candidates.push_back(n.code_point);
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (char32_t v : candidates) {
    // A form the search alphabet drops (no ideograph) cannot be searched.
    std::u16string form = normalised_character(v);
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
                                     VariantSearchResult& result, const TextScope* scope) {
  SearchOptions options;
  options.scope = scope;
  const std::string path = catalogue.path();
  const std::string word_file = index_word_file(path, ""), posting_file = index_posting_file(path, "");
  std::vector<SearchHits> searched;
  searched.reserve(forms.size());
  size_t biggest = 0, total = 0;
  for (size_t f = 0; f < forms.size(); ++f) {
    searched.push_back(OpenIndexes::shared().search(word_file, posting_file, forms[f], options));
    if (searched.back().status != IndexStatus::Ok) return searched.back().status;
    total += static_cast<size_t>(searched.back().text_count);
    if (searched[f].text_count > searched[biggest].text_count) biggest = f;
  }
  // The other forms' texts (usually far fewer) merged into one list in id
  // order, a tie keeping the forms' order; the biggest form's own are
  // walked where the search left them.
  struct Entry {
    uint32_t id, hits, form;
  };
  std::vector<Entry> others, list, both;
  for (uint32_t f = 0; f < forms.size(); ++f) {
    if (f == biggest) continue;
    list.clear();
    searched[f].for_each([&](uint32_t id, uint32_t n) { list.push_back({id, n, f}); });
    both.resize(others.size() + list.size());
    std::merge(others.begin(), others.end(), list.begin(), list.end(), both.begin(),
               [](const Entry& a, const Entry& b) { return a.id < b.id; });
    others.swap(both);
  }

  VariantSearchResult found;
  const size_t form_count = forms.size();
  found.form_count = form_count;
  found.lines.reserve(total);
  found.form_hits.resize(total * form_count);
  const int columns = catalogue.column_count();
  const uint32_t line_count = static_cast<uint32_t>(std::max(catalogue.line_count(), 0));
  // The counts go to the catalogue, each line writing its own when it is
  // next read, as a plain search's do.
  const bool deferred = catalogue.lines_linked();
  PendingHitCounts& pending = catalogue.pending_hit_counts();
  if (deferred) pending.reserve(line_count);
  uint32_t* row = found.form_hits.data();
  bool foreign = false;
  // One line: the row of hits by form is filled; the sum goes to the line.
  auto take = [&](uint32_t id) {
    uint64_t sum = 0;
    for (size_t f = 0; f < form_count; ++f) sum += row[f];
    row += form_count;
    TLine* line = id < line_count ? catalogue.line(static_cast<int>(id)) : nullptr;
    if (!line) {
      foreign = true;
      return;
    }
    const uint32_t hits = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
    if (deferred) pending.record(static_cast<int>(id), columns, hits);
    else store_hit_column(*line, columns, hits);
    found.lines.push_back(line);
    found.hit_count += static_cast<int64_t>(sum);
  };
  size_t o = 0;
  // The other forms' lines before `limit`, and their hits at `limit`.
  auto others_before = [&](uint32_t limit) {
    while (o < others.size() && others[o].id < limit) {
      const uint32_t id = others[o].id;
      for (; o < others.size() && others[o].id == id; ++o) row[others[o].form] = others[o].hits;
      take(id);
    }
    for (; o < others.size() && others[o].id == limit; ++o) row[others[o].form] = others[o].hits;
  };
  for (const SearchHits::Run& r : searched[biggest].runs) {
    for (size_t k = 0; k < r.count; ++k) {
      const uint32_t* e = r.words + r.heads[k];
      others_before(e[0]);
      row[biggest] = e[1];
      take(e[0]);
    }
  }
  others_before(UINT32_MAX);
  if (foreign) return IndexStatus::ForeignIndex;
  found.text_count = static_cast<int64_t>(found.lines.size());
  found.form_hits.resize(found.lines.size() * form_count);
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
