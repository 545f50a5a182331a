// The index's side of the pair file: finding it, planning a phrase on pair
// lists, and the units' lists for building one.
#include <algorithm>
#include <limits>

#include "corpus/index/index_unit.h"
#include "corpus/index/pair_file_paths.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

constexpr uint64_t kTripleCheckFrom = 64 * 1024;

}  // namespace

PairIndex::OpenResult TextIndex::attach_pair_file(const std::string& path) {
  pairs_.close();
  if (!is_open()) return PairIndex::OpenResult::Missing;
  return pairs_.open(path, word_file_size(), posting_file_size(), word_hash());
}

void TextIndex::open_pair_file_for(const std::string& posting_file) {
  if (attach_pair_file(pair_file_beside(posting_file)) == PairIndex::OpenResult::Ok) return;
  const std::string cached = pair_file_in_cache(posting_file, word_hash());
  if (!cached.empty()) attach_pair_file(cached);
}

std::vector<TextIndex::ListExtent> TextIndex::list_extents() const {
  std::vector<ListExtent> out;
  const size_t n = unit_count();
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const Entry e = sorted_.empty() ? entry_at(k) : sorted_[k];
    out.push_back({e.unit_at, e.offset, extent_bytes(e)});
  }
  return out;
}

std::optional<uint64_t> TextIndex::pair_plan_bytes(std::u16string_view query) const {
  if (!has_pair_file()) return std::nullopt;
  std::vector<Entry> units;
  for (const UnitSpan& s : cut_units(query)) {
    const std::optional<Entry> e = find(query.substr(s.begin, s.length));
    if (!e) return std::nullopt;
    units.push_back(*e);
  }
  const std::optional<std::vector<Term>> terms = pair_terms(units);
  if (!terms) return std::nullopt;
  uint64_t total = 0;
  for (const Term& t : *terms) total += extent_bytes(t.entry);
  return total;
}

std::optional<std::vector<TextIndex::Term>> TextIndex::pair_terms(const std::vector<Entry>& units) const {
  const size_t n = units.size();
  if (n < 2) return std::nullopt;
  // The units' lists as the search reads them today: each distinct one once.
  uint64_t today = 0;
  for (size_t j = 0; j < n; ++j) {
    bool seen = false;
    for (size_t i = 0; i < j && !seen; ++i) seen = units[i].unit_at == units[j].unit_at;
    if (!seen) today += extent_bytes(units[j]);
  }
  // Three units in a row that never stand so anywhere: no phrase. Worth a
  // read of the filter only when the lists would cost more.
  if (n >= 3 && today >= kTripleCheckFrom)
    for (size_t j = 0; j + 2 < n; ++j)
      if (!pairs_.triple_may_occur(units[j].unit_at, units[j + 1].unit_at, units[j + 2].unit_at))
        return std::vector<Term>();
  // The pair of units j, j + 1, where the pair file has it.
  std::vector<std::optional<Entry>> pair(n - 1);
  bool any = false;
  for (size_t j = 0; j + 1 < n; ++j) {
    const std::optional<PairIndex::List> l = pairs_.find(units[j].unit_at, units[j + 1].unit_at);
    // Two units that never stand side by side: no phrase, and nothing to
    // read.
    if (!l && !pairs_.damaged() && pairs_.pair_occurs(units[j].unit_at, units[j + 1].unit_at) == false)
      return std::vector<Term>();
    if (!l || l->bytes == 0 || l->offset + l->bytes > std::numeric_limits<uint32_t>::max()) continue;
    Entry e{units[j].unit_at, 0, static_cast<uint32_t>(l->offset), static_cast<uint32_t>(l->offset + l->bytes), false};
    e.in_pair_file = true;
    pair[j] = e;
    any = true;
  }
  if (pairs_.damaged() || !any) return std::nullopt;

  // The cheapest cover of the units by terms: a unit's list, a pair's
  // starting at the first unit not yet covered, or a pair that ends there
  // (overlapping the one before).
  enum class Step : uint8_t { None, Unit, Pair, PairBack };
  constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> cost(n + 1, kNone);
  std::vector<Step> how(n + 1, Step::None);
  cost[0] = 0;
  auto relax = [&](size_t to, uint64_t c, Step s) {
    if (c < cost[to]) {
      cost[to] = c;
      how[to] = s;
    }
  };
  for (size_t i = 0; i < n; ++i) {
    if (cost[i] == kNone) continue;
    relax(i + 1, cost[i] + extent_bytes(units[i]), Step::Unit);
    if (i + 1 < n && pair[i]) relax(i + 2, cost[i] + extent_bytes(*pair[i]), Step::Pair);
    if (i >= 1 && pair[i - 1]) relax(i + 1, cost[i] + extent_bytes(*pair[i - 1]), Step::PairBack);
  }
  if (cost[n] >= today) return std::nullopt;

  // Back from the end: each term with its shift (the distance from the
  // place its list stands for to the phrase's last unit).
  std::vector<Term> terms;
  auto add = [&](const Entry& e, uint32_t shift) {
    auto t = std::find_if(terms.begin(), terms.end(), [&](const Term& x) {
      return x.entry.in_pair_file == e.in_pair_file && x.entry.unit_at == e.unit_at && x.entry.offset == e.offset;
    });
    if (t == terms.end()) terms.push_back({e, {shift}});
    else if (std::find(t->shifts.begin(), t->shifts.end(), shift) == t->shifts.end()) t->shifts.push_back(shift);
  };
  for (size_t i = n; i > 0;) {
    switch (how[i]) {
      case Step::Unit:
        add(units[i - 1], static_cast<uint32_t>(n - i));
        i -= 1;
        break;
      case Step::Pair:  // units i - 2, i - 1: the list stands for i - 1
        add(*pair[i - 2], static_cast<uint32_t>(n - i));
        i -= 2;
        break;
      case Step::PairBack:  // units i - 2 (covered already), i - 1
        add(*pair[i - 2], static_cast<uint32_t>(n - i));
        i -= 1;
        break;
      case Step::None:
        return std::nullopt;
    }
  }
  for (Term& t : terms) std::sort(t.shifts.begin(), t.shifts.end());
  return terms;
}

}  // namespace corvel
