// The planned phrase search: with a pair file, a phrase of two units or
// more is matched from its rarest list, and each other list is checked
// only for the texts still in question, through the pair file's skip data,
// unless reading it whole costs less. The lists are read where the files
// are mapped: a check touches a few words of a list, and a copy per check
// would cost a system call each.
//
// Everything the plan reads of the side data was checked by the pair file;
// everything it reads of the posting lists is checked as it is walked. A
// list that does not walk as it must makes the plan give up, and the
// caller then answers as if there were no pair file (which reports the
// damaged posting list, if that is what it was).
#include <algorithm>
#include <bit>
#include <limits>

#include "text/index_unit.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

// What the plan weighs, in list entries walked: a check by candidate costs
// a search of the skip table, half a step of entries and the cache misses
// of a far jump, about this many entries' worth; a list walked whole costs
// its entries and its words passed over.
constexpr uint64_t kCandidateCheckCost = 24;
constexpr uint64_t kWordsPerEntryCost = 16;


// Keeps, of the ends [from, to) of `ends`, those e with e - s among the
// positions for every shift s, appending them to out.
void keep_ends(const uint32_t* ends, size_t count, std::span<const uint32_t> positions,
               std::span<const uint32_t> shifts, std::vector<uint32_t>& out) {
  const size_t base = out.size();
  out.insert(out.end(), ends, ends + count);
  for (const uint32_t s : shifts) {
    size_t q = 0, kept = base;
    for (size_t i = base; i < out.size(); ++i) {
      const uint32_t e = out[i];
      if (e < s) continue;
      while (q < positions.size() && positions[q] < e - s) ++q;
      if (q < positions.size() && positions[q] == e - s) out[kept++] = e;
    }
    out.resize(kept);
    if (kept == base) return;
  }
}

}  // namespace

// One list the plan may match on.
struct TextIndex::PlanTerm {
  bool pair = false;
  uint32_t first_at = 0, second_at = 0;  // the unit(s), as word-file offsets
  std::u16string units;                   // for explanations
  const uint32_t* words = nullptr;        // the mapped list
  size_t word_count = 0;
  uint64_t texts = 0;                     // known (side data) or at most (from its size)
  uint32_t skip_count = 0;                // entries of its skip table
  PairIndex::List pair_list;
  std::vector<uint32_t> shifts;           // ascending
  uint64_t whole_cost() const { return texts + word_count / kWordsPerEntryCost; }
  uint64_t check_cost(uint64_t candidates) const {
    const uint64_t by_candidate = skip_count > 0 ? candidates * kCandidateCheckCost : std::numeric_limits<uint64_t>::max();
    return std::min(whole_cost(), by_candidate);
  }
};

std::optional<bool> TextIndex::planned_match(std::u16string_view query, const SearchOptions& options,
                                             PlannedResult& result) {
  if constexpr (std::endian::native != std::endian::little) return std::nullopt;
  if (!has_pair_file() || !postings_.mapped() || !pairs_.file().mapped()) return std::nullopt;
  if (!postings_.unchanged() || !pairs_.file().unchanged()) return std::nullopt;
  const std::vector<UnitSpan> spans = cut_units(query);
  const size_t n = spans.size();
  if (n < 2) return std::nullopt;
  PhraseExplain* explain = options.explain;

  std::vector<Entry> units;
  for (const UnitSpan& s : spans) {
    const std::optional<Entry> e = find(query.substr(s.begin, s.length));
    if (!e) return true;  // a unit not indexed: no phrase
    units.push_back(*e);
  }
  // What the side data knows makes some phrases absent without a read.
  for (size_t j = 0; j + 1 < n; ++j)
    if (pairs_.pair_occurs(units[j].unit_at, units[j + 1].unit_at) == false) return true;
  for (size_t j = 0; j + 2 < n; ++j)
    if (!pairs_.triple_may_occur(units[j].unit_at, units[j + 1].unit_at, units[j + 2].unit_at))
      return true;

  // The terms: each distinct unit's list, and each pair's that the file
  // has, each with the places it stands for.
  std::vector<PlanTerm> terms;
  auto add_term = [&](PlanTerm t, uint32_t shift) -> size_t {
    for (size_t i = 0; i < terms.size(); ++i)
      if (terms[i].pair == t.pair && terms[i].first_at == t.first_at && terms[i].second_at == t.second_at) {
        terms[i].shifts.push_back(shift);
        return i;
      }
    t.shifts = {shift};
    terms.push_back(std::move(t));
    return terms.size() - 1;
  };
  const uint8_t* posting_map = postings_.mapped();
  const uint8_t* pair_map = pairs_.file().mapped();
  std::vector<size_t> unit_term(n), pair_term(n, SIZE_MAX);
  for (size_t j = 0; j < n; ++j) {
    PlanTerm t;
    t.first_at = units[j].unit_at;
    t.units = std::u16string(unit_of(units[j]));
    const uint64_t bytes = extent_bytes(units[j]);
    if (bytes < 4) return std::nullopt;
    t.words = reinterpret_cast<const uint32_t*>(posting_map + units[j].offset);
    t.word_count = static_cast<size_t>(bytes / 4);
    t.texts = bytes / 12;
    if (const std::optional<PairIndex::Unit> u = pairs_.unit(units[j].unit_at)) {
      t.texts = u->texts;
      t.skip_count = u->skips;
    }
    unit_term[j] = add_term(std::move(t), static_cast<uint32_t>(n - 1 - j));
  }
  for (size_t j = 0; j + 1 < n; ++j) {
    const std::optional<PairIndex::List> l = pairs_.find(units[j].unit_at, units[j + 1].unit_at);
    if (!l) continue;
    PlanTerm t;
    t.pair = true;
    t.first_at = units[j].unit_at;
    t.second_at = units[j + 1].unit_at;
    t.units = std::u16string(unit_of(units[j])) + std::u16string(unit_of(units[j + 1]));
    t.words = reinterpret_cast<const uint32_t*>(pair_map + l->offset);
    t.word_count = static_cast<size_t>(l->bytes / 4);
    t.texts = l->texts;
    t.pair_list = *l;
    pair_term[j] = add_term(std::move(t), static_cast<uint32_t>(n - 2 - j));
  }
  if (!has_pair_file()) return std::nullopt;  // damage met while planning
  // Two units without a pair list: the units' lists matched whole, with
  // their bit tables and pieces side by side, cost less than a check text
  // by text (full folder: 20 against 33 µs, geometric mean of 50 drawn
  // pairs).
  if (n == 2 && pair_term[0] == SIZE_MAX) return std::nullopt;

  // The rarest term drives; the other places are covered at the least cost
  // of checking the driver's texts (a term at a place a unit's, a pair's
  // starting there, or a pair's ending there over the place before).
  size_t driver = 0;
  for (size_t i = 1; i < terms.size(); ++i)
    if (terms[i].texts < terms[driver].texts ||
        (terms[i].texts == terms[driver].texts && terms[i].word_count < terms[driver].word_count))
      driver = i;
  std::vector<bool> covered(n, false);
  for (size_t j = 0; j < n; ++j) {
    covered[j] = covered[j] || unit_term[j] == driver;
    if (j + 1 < n && pair_term[j] == driver) covered[j] = covered[j + 1] = true;
  }
  const uint64_t candidates_at_most = terms[driver].texts;
  constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> cost(n + 1, kNone);
  std::vector<size_t> how(n + 1, SIZE_MAX), from(n + 1, 0);
  cost[0] = 0;
  auto relax = [&](size_t to, size_t at, uint64_t c, size_t term) {
    if (c < cost[to]) {
      cost[to] = c;
      how[to] = term;
      from[to] = at;
    }
  };
  for (size_t i = 0; i < n; ++i) {
    if (cost[i] == kNone) continue;
    if (covered[i]) relax(i + 1, i, cost[i], SIZE_MAX);
    relax(i + 1, i, cost[i] + terms[unit_term[i]].check_cost(candidates_at_most), unit_term[i]);
    if (i + 1 < n && pair_term[i] != SIZE_MAX)
      relax(i + 2, i, cost[i] + terms[pair_term[i]].check_cost(candidates_at_most), pair_term[i]);
    if (i >= 1 && pair_term[i - 1] != SIZE_MAX)
      relax(i + 1, i, cost[i] + terms[pair_term[i - 1]].check_cost(candidates_at_most), pair_term[i - 1]);
  }
  std::vector<size_t> checks;
  for (size_t i = n; i > 0; i = from[i])
    if (how[i] != SIZE_MAX && how[i] != driver && std::find(checks.begin(), checks.end(), how[i]) == checks.end())
      checks.push_back(how[i]);
  // The rarer a check, the more candidates it drops for the ones after it.
  std::stable_sort(checks.begin(), checks.end(), [&](size_t a, size_t b) { return terms[a].texts < terms[b].texts; });
  for (PlanTerm& t : terms) std::sort(t.shifts.begin(), t.shifts.end());

  if (explain) {
    explain->planned = true;
    explain->components.clear();
    auto describe = [&](const PlanTerm& t, bool by_candidate) {
      PhraseComponent c;
      c.units = t.units;
      c.pair = t.pair;
      c.by_candidate = by_candidate;
      c.estimated_bytes = uint64_t{t.word_count} * 4;
      return c;
    };
    explain->components.push_back(describe(terms[driver], false));
    explain->estimated_bytes = uint64_t{terms[driver].word_count} * 4;
    for (size_t c : checks) {
      const PlanTerm& t = terms[c];
      const bool by_candidate = t.check_cost(candidates_at_most) < t.whole_cost();
      explain->components.push_back(describe(t, by_candidate));
      explain->estimated_bytes += by_candidate ? std::min<uint64_t>(uint64_t{t.word_count} * 4,
                                                                     candidates_at_most * 4 * (pairs_.skip_step() + 2))
                                               : uint64_t{t.word_count} * 4;
    }
  }

  PlanSet found;
  if (!drive(terms[driver], options.scope, found, explain ? &explain->components[0] : nullptr)) return std::nullopt;
  for (size_t c = 0; c < checks.size() && found.size() > 0; ++c) {
    PlanTerm& t = terms[checks[c]];
    PhraseComponent* component = explain ? &explain->components[c + 1] : nullptr;
    const bool by_candidate = t.skip_count > 0 && found.size() * kCandidateCheckCost < t.whole_cost();
    if (component) component->by_candidate = by_candidate;
    const bool ok = by_candidate ? check_by_candidate(t, found, component) : check_whole(t, found, component);
    if (!ok) return std::nullopt;
  }
  if (explain) {
    explain->read_bytes = 0;
    for (const PhraseComponent& c : explain->components) explain->read_bytes += c.read_bytes;
  }
  result.ids = std::move(found.ids);
  result.starts = std::move(found.starts);
  result.ends = std::move(found.ends);
  return true;
}

bool TextIndex::pair_list_sound(PlanTerm& t) {
  if (!t.pair) return true;
  {
    std::lock_guard lock(verified_m_);
    if (verified_pairs_.count(t.pair_list.offset)) return true;
  }
  const uint8_t* at = pairs_.file().mapped() + t.pair_list.offset;
  if (!pairs_.verify_list(t.pair_list, {at, static_cast<size_t>(t.pair_list.bytes)})) return false;
  std::lock_guard lock(verified_m_);
  verified_pairs_.insert(t.pair_list.offset);
  return true;
}

bool TextIndex::drive(PlanTerm& t, const TextScope* scope, PlanSet& out, PhraseComponent* component) {
  if (!pair_list_sound(t)) return false;
  const uint32_t* w = t.words;
  const size_t count = t.word_count;
  const uint32_t texts = w[0];
  if (t.pair && texts != t.texts) return false;
  std::optional<TextScope::Walker> walker;
  if (scope && !scope->everything()) walker.emplace(*scope);
  const uint32_t first_shift = t.shifts[0];
  const std::span<const uint32_t> again(t.shifts.data() + 1, t.shifts.size() - 1);
  std::vector<uint32_t> ends;
  size_t i = 1;
  uint32_t last_id = 0;
  for (uint32_t k = 0; k < texts; ++k) {
    if (count - i < 2) return false;
    const uint32_t id = w[i], p = w[i + 1];
    if ((k > 0 && id <= last_id) || p == 0 || p > count - i - 2) return false;
    last_id = id;
    const std::span<const uint32_t> positions(w + i + 2, p);
    i += 2 + size_t{p};
    if (walker && !walker->contains(id)) continue;
    ends.clear();
    for (uint32_t pos : positions) ends.push_back(pos + first_shift);
    out.add_text(id);
    if (again.empty()) out.ends.insert(out.ends.end(), ends.begin(), ends.end());
    else keep_ends(ends.data(), ends.size(), positions, again, out.ends);
    out.close_text();
  }
  if (i != count) return false;
  if (component) component->read_bytes = uint64_t{count} * 4;
  return true;
}

bool TextIndex::check_whole(PlanTerm& t, PlanSet& set, PhraseComponent* component) {
  if (!pair_list_sound(t)) return false;
  const uint32_t* w = t.words;
  const size_t count = t.word_count;
  const uint32_t texts = w[0];
  PlanSet out;
  size_t c = 0, i = 1;
  uint32_t last_id = 0;
  for (uint32_t k = 0; k < texts; ++k) {
    if (count - i < 2) return false;
    const uint32_t id = w[i], p = w[i + 1];
    if ((k > 0 && id <= last_id) || p == 0 || p > count - i - 2) return false;
    last_id = id;
    while (c < set.size() && set.ids[c] < id) ++c;
    if (c < set.size() && set.ids[c] == id) {
      out.add_text(id);
      keep_ends(set.ends.data() + set.starts[c], set.starts[c + 1] - set.starts[c], {w + i + 2, p}, t.shifts, out.ends);
      out.close_text();
    }
    i += 2 + size_t{p};
  }
  if (i != count) return false;
  if (component) component->read_bytes = uint64_t{count} * 4;
  set = std::move(out);
  return true;
}

bool TextIndex::check_by_candidate(PlanTerm& t, PlanSet& set, PhraseComponent* component) {
  const std::shared_ptr<const std::vector<PairIndex::Skip>> table = pairs_.skips(t.first_at);
  const std::vector<PairIndex::Skip>& skips = *table;
  const uint64_t step = pairs_.skip_step();
  const uint32_t* w = t.words;
  const size_t count = t.word_count;
  // The skip table is this list's: as many steps as its texts need.
  if (skips.empty() || w[0] != t.texts || skips.size() != (uint64_t{w[0]} + step - 1) / step ||
      skips.back().word >= count)
    return false;
  PlanSet out;
  // The skip table is held in memory once read: what counts is the
  // entries passed over and the ones kept.
  uint64_t read = 0;
  size_t s = 0;
  for (size_t c = 0; c < set.size(); ++c) {
    const uint32_t id = set.ids[c];
    // Gallop to the last step whose first id is at most this one.
    if (skips[s].text_id > id) continue;
    size_t bound = 1;
    while (s + bound < skips.size() && skips[s + bound].text_id <= id) bound *= 2;
    size_t lo = s + bound / 2, hi = std::min(skips.size(), s + bound);
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      if (skips[mid].text_id <= id) lo = mid;
      else hi = mid;
    }
    s = lo;
    const size_t block_end = s + 1 < skips.size() ? skips[s + 1].word : count;
    size_t i = skips[s].word;
    if (w[i] != skips[s].text_id) return false;
    const size_t block_start = i;
    for (;;) {
      if (i == block_end) break;
      if (block_end - i < 2) return false;
      const uint32_t e_id = w[i], p = w[i + 1];
      if (p == 0 || p > block_end - i - 2 || (i > block_start && e_id <= w[block_start])) return false;
      if (e_id >= id) {
        if (e_id == id) {
          out.add_text(id);
          keep_ends(set.ends.data() + set.starts[c], set.starts[c + 1] - set.starts[c], {w + i + 2, p}, t.shifts,
                    out.ends);
          out.close_text();
          read += 8 + uint64_t{p} * 4;
        }
        break;
      }
      read += 8;
      i += 2 + size_t{p};
    }
  }
  if (component) component->read_bytes = read;
  set = std::move(out);
  return true;
}

}  // namespace corvel
