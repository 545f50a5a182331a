/*
 * Draws the benchmark's phrases class by class from random places of the export and gives each its
 * true counts. A Drawer holds the random generator and the tables about units; each class hands
 * fill a small function that proposes one phrase or nothing, and fill repeats it until the class
 * is full or the tries run out. The classes share one generator, so their order and every random
 * call affect what later classes get. Counting runs in parallel, while drawing stays on the
 * calling thread.
 */
#include "peers/phrase_draw.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <unordered_set>

#include "text/fold.h"
#include "corpus/base/run_tasks.h"

namespace corvel::bench {
namespace {

bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Picks places and units at random and answers questions about a unit's frequency. It keeps a
// reference to the export, which must outlive it. Positions are indexes of UTF-16 code units in
// all(), while counts and lengths are in units, where a surrogate pair is one.
class Drawer {
 public:
  Drawer(const SearchableExport& texts, uint64_t seed) : texts_(texts), random_(seed) {
    std::vector<std::pair<uint64_t, char32_t>> by_count;
    for (const auto& [unit, n] : texts.frequencies()) by_count.push_back({n, unit});
    // Equal counts are ordered by unit, so ranks do not depend on the order in which frequencies()
    // lists them, and a seed draws the same phrases again.
    std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (size_t r = 0; r < by_count.size(); ++r) rank_[by_count[r].second] = r;
    // Rare: a unit seen about twice in a million units or less, so that the
    // class keeps its meaning on a corpus copied many times over.
    rare_limit_ = std::max<uint64_t>(1, texts.unit_total() / 500000);
    // Turns the fold around: under each folded unit stand the units that fold to it, for
    // traditional_form to choose from.
    for (char16_t t = kFoldFirst; t <= kFoldLast; ++t)
      if (fold_unit(t) != t) traditional_[fold_unit(t)].push_back(t);
  }

  // n must not be 0, as n - 1 would wrap round to the largest size_t.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  size_t between(size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(random_); }

  // The start of the unit at a random place of the texts.
  size_t random_place() {
    const std::u16string_view all = texts_.all();
    // Ends only if the texts hold some unit; draw_phrases returns before drawing when there is
    // none.
    for (;;) {
      size_t at = below(all.size());
      if (all[at] == u'\n') continue;
      // From the second half of a surrogate pair, step back to the first, so that no phrase starts
      // inside a unit.
      if (is_low(all[at]) && at > 0 && is_high(all[at - 1])) --at;
      return at;
    }
  }

  // `count` units from `at`, or none when the text ends first.
  std::optional<std::u16string> units_at(size_t at, size_t count) const {
    const std::u16string_view all = texts_.all();
    size_t end = at;
    for (size_t k = 0; k < count; ++k) {
      // Stopping at a line end keeps a phrase from running over into the next text.
      if (end >= all.size() || all[end] == u'\n') return std::nullopt;
      end += is_high(all[end]) && end + 1 < all.size() && is_low(all[end + 1]) ? 2 : 1;
    }
    return std::u16string(all.substr(at, end - at));
  }

  // The start of the unit `count` units before `at`, or none.
  std::optional<size_t> back(size_t at, size_t count) const {
    const std::u16string_view all = texts_.all();
    for (size_t k = 0; k < count; ++k) {
      if (at == 0 || all[at - 1] == u'\n') return std::nullopt;
      at -= at >= 2 && is_low(all[at - 1]) && is_high(all[at - 2]) ? 2 : 1;
    }
    return at;
  }

  // A unit the texts do not hold ranks as SIZE_MAX, so it fails every test for being among the
  // most frequent.
  size_t rank(char32_t unit) const {
    auto it = rank_.find(unit);
    return it == rank_.end() ? SIZE_MAX : it->second;
  }
  bool rare(char32_t unit) const {
    auto it = texts_.frequencies().find(unit);
    return it != texts_.frequencies().end() && it->second <= rare_limit_;
  }

  std::u16string traditional_form(std::u16string_view phrase) {
    std::u16string out;
    for (char32_t c : code_points(phrase)) {
      auto it = c < 0x10000 ? traditional_.find(static_cast<char16_t>(c)) : traditional_.end();
      if (it != traditional_.end()) out.push_back(it->second[below(it->second.size())]);
      else out += texts_.original(c);
    }
    return out;
  }
  bool has_traditional_form(std::u16string_view phrase) const {
    for (char16_t c : phrase)
      if (traditional_.count(c)) return true;
    return false;
  }

  // Lists every occurrence of a rare unit, not each rare unit once: one seen twice has two places
  // and is twice as likely to be picked.
  std::vector<size_t> rare_places() const {
    std::vector<size_t> places;
    const std::u16string_view all = texts_.all();
    for (size_t at = 0; at < all.size(); ++at) {
      if (all[at] == u'\n') continue;
      char32_t c = all[at];
      const bool pair = is_high(all[at]) && at + 1 < all.size() && is_low(all[at + 1]);
      if (pair) c = code_points(all.substr(at, 2))[0];
      if (rare(c)) places.push_back(at);
      // Adds 1 after a surrogate pair, so that the loop's own step passes its second half.
      at += pair;
    }
    return places;
  }

  const SearchableExport& texts_;
  std::mt19937_64 random_;
  std::unordered_map<char32_t, size_t> rank_;
  // The highest count at which a unit is still rare: 10,000,000 units give 20, and a small corpus
  // gives at least 1.
  uint64_t rare_limit_ = 1;
  std::unordered_map<char16_t, std::vector<char16_t>> traditional_;
};

// Fills a class with what `draw` offers (none: nothing this time), skipping
// repeats and phrases a query cannot spell, giving up after many misses.
void fill(std::vector<Phrase>& out, const SearchableExport& texts, const std::string& group, size_t wanted,
          const std::function<std::optional<Phrase>()>& draw) {
  // Repeats are caught within one call only; two classes may hold the same phrase.
  std::set<std::u16string> seen;
  size_t found = 0;
  // The limit grows with the class: 100 wanted phrases allow 2,000,000 tries. With none wanted,
  // draw is not called at all.
  for (size_t tries = 0; found < wanted && tries < wanted * 20000; ++tries) {
    std::optional<Phrase> p = draw();
    if (!p || !texts.typeable(p->units) || !seen.insert(p->units).second) continue;
    p->group = group;
    // Only a phrase that comes without a typed form gets the plain one; the traditional class sets
    // its own.
    if (p->typed.empty()) p->typed = texts.typed(p->units);
    out.push_back(std::move(*p));
    ++found;
  }
}

Phrase plain(std::u16string units) { return Phrase{{}, std::move(units), {}, {}}; }

}  // namespace

std::vector<Phrase> draw_phrases(const SearchableExport& texts, uint64_t seed, const DrawCounts& counts,
                                 size_t jobs) {
  Drawer d(texts, seed);
  std::vector<Phrase> out;
  // Each text adds one line end to all(), so three empty texts make a size of 3 and nothing to
  // draw.
  if (texts.all().size() <= texts.text_count()) return out;  // no unit at all

  const std::pair<size_t, size_t> lengths[] = {{3, 4}, {5, 8}, {9, 14}, {15, 30}};
  for (auto [lo, hi] : lengths) {
    fill(out, texts, std::to_string(lo) + "-" + std::to_string(hi), counts.per_length, [&]() -> std::optional<Phrase> {
      auto units = d.units_at(d.random_place(), d.between(lo, hi));
      return units ? std::optional(plain(*units)) : std::nullopt;
    });
  }

  fill(out, texts, "frequent", counts.per_adversarial, [&]() -> std::optional<Phrase> {
    auto units = d.units_at(d.random_place(), d.between(3, 6));
    if (!units) return std::nullopt;
    for (char32_t c : code_points(*units))
      if (d.rank(c) >= 100) return std::nullopt;
    return plain(*units);
  });

  fill(out, texts, "repeated", counts.per_adversarial, [&]() -> std::optional<Phrase> {
    const size_t shape = d.below(3);
    if (shape == 0) {  // one unit said again and again
      auto unit = d.units_at(d.random_place(), 1);
      if (!unit) return std::nullopt;
      std::u16string s;
      for (size_t k = d.between(2, 6); k > 0; --k) s += *unit;
      return plain(s);
    }
    if (shape == 1) {  // two units alternating
      auto two = d.units_at(d.random_place(), 2);
      if (!two) return std::nullopt;
      const std::u32string ab = code_points(*two);
      // Two equal units would only make the first shape again.
      if (ab[0] == ab[1]) return std::nullopt;
      std::u16string s;
      // n counts units, not pairs, so 5 gives ababa.
      for (size_t k = 0, n = d.between(4, 8); k < n; ++k) append_code_point(s, ab[k % 2]);
      return plain(s);
    }
    // A place of the texts where a unit follows itself.
    auto units = d.units_at(d.random_place(), d.between(3, 8));
    if (!units) return std::nullopt;
    const std::u32string cs = code_points(*units);
    for (size_t k = 1; k < cs.size(); ++k)
      if (cs[k] == cs[k - 1]) return plain(*units);
    return std::nullopt;
  });

  const std::vector<size_t> rare_places = d.rare_places();
  // Without rare places the class asks for nothing, which keeps below() from being called with 0.
  fill(out, texts, "rare+frequent", rare_places.empty() ? 0 : counts.per_adversarial, [&]() -> std::optional<Phrase> {
    const size_t length = d.between(3, 8);
    // Puts the rare unit at a random position of the phrase: with length 5 and 2 units back, it is
    // the third of five.
    auto start = d.back(rare_places[d.below(rare_places.size())], d.below(length));
    if (!start) return std::nullopt;
    auto units = d.units_at(*start, length);
    if (!units) return std::nullopt;
    size_t rare = 0;
    for (char32_t c : code_points(*units)) {
      if (d.rare(c)) ++rare;
      else if (d.rank(c) >= 500) return std::nullopt;
    }
    // Exactly one: a phrase that takes in a second rare unit, or the same one twice, is dropped.
    return rare == 1 ? std::optional(plain(*units)) : std::nullopt;
  });

  fill(out, texts, "traditional", counts.per_adversarial, [&]() -> std::optional<Phrase> {
    auto units = d.units_at(d.random_place(), d.between(3, 14));
    if (!units || !d.has_traditional_form(*units) || !texts.typeable(*units)) return std::nullopt;
    Phrase p = plain(*units);
    p.typed = d.traditional_form(*units);
    return p;
  });

  // Absent phrases: candidates made a batch at a time, kept when the texts
  // hold them nowhere (most do not).
  {
    std::vector<Phrase> absent;
    // Covers all rounds, since fill forgets what it has seen when a batch ends.
    std::set<std::u16string> seen;
    for (int round = 0; round < 30 && absent.size() < counts.per_adversarial; ++round) {
      std::vector<Phrase> batch;
      // Asks for twice what is missing, as some candidates will turn out to occur: 40 missing make
      // a batch of 80.
      fill(batch, texts, "absent", 2 * (counts.per_adversarial - absent.size()), [&]() -> std::optional<Phrase> {
        auto units = d.units_at(d.random_place(), d.between(3, 14));
        if (!units) return std::nullopt;
        std::u32string cs = code_points(*units);
        const size_t k = d.below(cs.size());
        // Swapping equal units would give back the drawn phrase, which the texts do hold; such a
        // case, or a k on the last unit, goes to replacement instead.
        if (d.below(2) == 0 && k + 1 < cs.size() && cs[k] != cs[k + 1]) {
          std::swap(cs[k], cs[k + 1]);
        } else {
          auto other = d.units_at(d.random_place(), 1);
          if (!other || code_points(*other)[0] == cs[k]) return std::nullopt;
          cs[k] = code_points(*other)[0];
        }
        std::u16string s;
        for (char32_t c : cs) append_code_point(s, c);
        return plain(s);
      });
      // Each task writes only its own element of batch, so the tasks need no lock.
      run_tasks(batch.size(), jobs, [&](size_t i) { batch[i].truth = count_occurrences(texts, batch[i].units); });
      for (Phrase& p : batch)
        if (p.truth.hits == 0 && absent.size() < counts.per_adversarial && seen.insert(p.units).second)
          absent.push_back(std::move(p));
    }
    for (Phrase& p : absent) out.push_back(std::move(p));
  }

  for (size_t length : {1, 2}) {
    fill(out, texts, length == 1 ? "1 char" : "2 chars", counts.per_short, [&]() -> std::optional<Phrase> {
      auto units = d.units_at(d.random_place(), length);
      return units ? std::optional(plain(*units)) : std::nullopt;
    });
  }

  // Absent phrases were counted when they were chosen, and their truth of zero hits stands.
  run_tasks(out.size(), jobs, [&](size_t i) {
    if (out[i].group != "absent") out[i].truth = count_occurrences(texts, out[i].units);
  });
  return out;
}

}  // namespace corvel::bench
