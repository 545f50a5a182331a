/*
 * Answers two-phrase questions by plain string search over the export. For each phrase
 * texts_holding gives the ascending indices of the texts that hold it, and texts_answering
 * combines the two lists with the set operation that fits the question's kind. A near question
 * first takes the texts holding both phrases, then decodes each one to code points and lets
 * near_in compare the occurrences' positions.
 */
#include "peers/pair_questions.h"

#include <algorithm>

namespace corvel::bench {
namespace {

// The texts holding the phrase, by plain search over all().
std::vector<uint32_t> texts_holding(const SearchableExport& texts, std::u16string_view phrase) {
  // Hits are met in ascending order and each text is added once, so the list is sorted and free of
  // repeats, as the set algorithms in texts_answering require.
  std::vector<uint32_t> out;
  const std::u16string_view all = texts.all();
  for (size_t at = all.find(phrase); at != std::u16string_view::npos;) {
    const size_t t = texts.text_at(at);
    out.push_back(static_cast<uint32_t>(t));
    // On to the next text: one hit is enough to hold it.
    const size_t next_text = t + 1 < texts.text_count() ? static_cast<size_t>(texts.text(t + 1).data() - all.data()) : all.size();
    at = all.find(phrase, next_text);
  }
  return out;
}

}  // namespace

std::vector<uint32_t> occurrences_in(std::u32string_view text, std::u32string_view phrase) {
  std::vector<uint32_t> out;
  if (phrase.empty()) return out;
  // Searching again from at + 1, not from the end of the hit, keeps overlapping occurrences: "aa"
  // in "aaa" gives 0 and 1.
  for (size_t at = text.find(phrase); at != std::u32string_view::npos; at = text.find(phrase, at + 1))
    out.push_back(static_cast<uint32_t>(at));
  return out;
}

bool near_in(std::u32string_view text, std::u32string_view a, std::u32string_view b, uint32_t n) {
  const std::vector<uint32_t> as = occurrences_in(text, a), bs = occurrences_in(text, b);
  const uint32_t la = static_cast<uint32_t>(a.size()), lb = static_cast<uint32_t>(b.size());
  for (uint32_t x : as)
    for (uint32_t y : bs) {
      // The gap runs from the end of one phrase to the start of the other: a at 3 with 2 units and
      // b at 7 leave 2 units between. The first comparison rules out overlap and keeps the
      // unsigned subtraction from wrapping.
      if (x + la <= y && y - (x + la) <= n) return true;
      if (y + lb <= x && x - (y + lb) <= n) return true;
    }
  return false;
}

std::vector<uint32_t> texts_answering(const SearchableExport& texts, const PairQuestion& q) {
  const std::vector<uint32_t> with_a = texts_holding(texts, q.a), with_b = texts_holding(texts, q.b);
  std::vector<uint32_t> out;
  switch (q.kind) {
    case PairQuestion::Kind::kOr:
      std::set_union(with_a.begin(), with_a.end(), with_b.begin(), with_b.end(), std::back_inserter(out));
      break;
    case PairQuestion::Kind::kNot:
      std::set_difference(with_a.begin(), with_a.end(), with_b.begin(), with_b.end(), std::back_inserter(out));
      break;
    case PairQuestion::Kind::kAnd:
      std::set_intersection(with_a.begin(), with_a.end(), with_b.begin(), with_b.end(), std::back_inserter(out));
      break;
    case PairQuestion::Kind::kNear: {
      std::vector<uint32_t> both;
      std::set_intersection(with_a.begin(), with_a.end(), with_b.begin(), with_b.end(), std::back_inserter(both));
      const std::u32string a = code_points(q.a), b = code_points(q.b);
      for (uint32_t t : both)
        if (near_in(code_points(texts.text(t)), a, b, q.distance)) out.push_back(t);
      break;
    }
  }
  return out;
}

}  // namespace corvel::bench
