#pragma once
// The small index the pair file target searches, made the same way by the
// target and by the seed maker: a pair file built for it is a seed, and a
// mutated one is what the target reads.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "corpus/index/pair_index_build.h"
#include "corpus/index/text_index.h"
#include "corpus/index/index_writer.h"

namespace corvel::fuzz {

// Texts over a small alphabet, with runs of one unit, so that the lists of
// the common pairs and triples are long enough for skip records with the
// limits below.
inline std::vector<std::u16string> pair_fixture_texts() {
  constexpr char16_t kAlphabet[] = u"之不而學說明月天下一";
  std::mt19937 rng(41);
  std::vector<std::u16string> texts;
  for (int t = 0; t < 120; ++t) {
    std::u16string s;
    const size_t len = 10 + rng() % 60;
    while (s.size() < len) s.append(rng() % 8 == 0 ? 2 : 1, kAlphabet[rng() % 10]);
    texts.push_back(s);
  }
  return texts;
}

inline PairBuildLimits pair_fixture_limits() {
  PairBuildLimits limits;
  limits.skip_step = 4;
  limits.skip_from = 8;
  limits.triple_from = 8;
  return limits;
}

// Writes the fixture's word and posting files; false when it cannot.
inline bool write_pair_fixture(const std::string& word_file, const std::string& posting_file) {
  IndexWriter w;
  const std::vector<std::u16string> texts = pair_fixture_texts();
  for (size_t i = 0; i < texts.size(); ++i)
    if (!w.add_text(static_cast<uint32_t>(i), texts[i])) return false;
  return w.write(word_file, posting_file);
}

// Phrases of the fixture: drawn from its texts, runs of one unit, and ones
// that do not occur.
inline std::vector<std::u16string> pair_fixture_queries() {
  const std::vector<std::u16string> texts = pair_fixture_texts();
  std::vector<std::u16string> out;
  std::mt19937 rng(43);
  while (out.size() < 40) {
    const std::u16string& t = texts[rng() % texts.size()];
    std::u16string q = t.substr(rng() % t.size(), 2 + rng() % 8);
    if (q.size() < 2) continue;
    if (out.size() % 7 == 0) q[0] = q.back();
    out.push_back(q);
  }
  out.push_back(u"之之之");
  out.push_back(u"月天量");
  return out;
}

}  // namespace corvel::fuzz
