#include "corpus/similar/similar_hits.h"

#include <unordered_map>

#include "text/index_unit.h"

namespace corvel {

std::vector<FoundSpan> similar_spans(const SearchableText& text, std::u16string_view term, MatchRule rule) {
  std::vector<FoundSpan> out;
  // The term's units numbered among themselves; a text unit the term does
  // not hold compares unequal to all of them, which is all a distance needs.
  std::unordered_map<std::u16string, uint32_t> code_of;
  std::vector<uint32_t> query;
  for_each_unit(term, [&](size_t b, size_t l) {
    query.push_back(code_of.emplace(std::u16string(term.substr(b, l)), static_cast<uint32_t>(code_of.size())).first->second);
  });
  if (query.empty()) return out;
  std::vector<uint32_t> codes(text.unit_count());
  for (size_t p = 0; p < codes.size(); ++p) {
    const auto found = code_of.find(text.folded_unit(p));
    codes[p] = found == code_of.end() ? kForeignUnit : found->second;
  }
  const WindowMatcher matcher(std::move(query), rule);
  for (const Window& w : matcher.places_in(codes)) {
    FoundSpan span;
    span.first = w.start;
    span.length = w.length;
    for (const Difference& d : matcher.differences(codes, w))
      if (d.text_at >= 0) span.differing.push_back(static_cast<uint32_t>(d.text_at) - w.start);
    out.push_back(std::move(span));
  }
  return out;
}

}  // namespace corvel
