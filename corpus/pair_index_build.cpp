#include "pair_index_build.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

#include "pair_index.h"
#include "text/file_bytes.h"
#include "text_index.h"

namespace corvel {
namespace {

// The units laid out by place: the pairs of their lists are counted in one
// square table, and a unit with a short list is cheap to read as it is.
constexpr size_t kMaxUnits = 4096;
constexpr uint32_t kBlock = 64;
constexpr double kMinSaving = 2.0;

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One unit's list walked as the index's reader walks it: T entries, ids
// ascending, positions ascending, ending at the list's last word. Calls
// at(text, position) for each place.
template <typename At>
bool walk_list(const std::vector<uint32_t>& w, At&& at) {
  if (w.empty()) return false;
  const size_t n = w.size();
  size_t i = 1;
  uint32_t texts = w[0];
  bool first = true;
  uint32_t last_id = 0;
  while (texts-- > 0) {
    if (n - i < 2) return false;
    const uint32_t id = w[i], count = w[i + 1];
    if ((!first && id <= last_id) || count == 0 || count > n - i - 2) return false;
    first = false;
    last_id = id;
    const uint32_t* p = w.data() + i + 2;
    for (uint32_t k = 0; k < count; ++k) {
      if (k > 0 && p[k] <= p[k - 1]) return false;
      if (!at(id, p[k])) return false;
    }
    i += 2 + size_t{count};
  }
  return i == n;
}

bool build_or_throw(const TextIndex& index, std::vector<uint8_t>& out, PairBuildFigures* figures,
                    const PairBuildLimits& limits) {
  out.clear();
  if (figures) *figures = {};
  if (!index.is_open()) return false;
  const uint64_t posting_size = index.posting_file_size();
  const uint64_t max_bytes = limits.max_bytes == 0 ? posting_size / 2 : limits.max_bytes;

  // The units with the longest lists, coded 1 .. K by place.
  const std::vector<TextIndex::ListExtent> extents = index.list_extents();
  std::vector<size_t> order(extents.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return extents[a].bytes > extents[b].bytes; });
  size_t k_units = 0;
  while (k_units < order.size() && k_units < kMaxUnits && extents[order[k_units]].bytes >= limits.min_list_bytes)
    ++k_units;
  if (k_units < 1) return true;
  const size_t side = k_units + 1;

  // Their lists, read and checked; how far each text reaches.
  std::vector<std::vector<uint32_t>> lists(k_units);
  std::vector<uint32_t> reach;  // per text id: last position + 1
  uint64_t positions = 0;
  for (size_t c = 0; c < k_units; ++c) {
    const TextIndex::ListExtent& e = extents[order[c]];
    if (e.bytes == 0 || e.bytes % 4 != 0) return false;
    lists[c].resize(static_cast<size_t>(e.bytes / 4));
    if (!index.postings().read(e.offset, lists[c].size(), lists[c].data())) return false;
    const bool ok = walk_list(lists[c], [&](uint32_t id, uint32_t pos) {
      if (id >= reach.size()) {
        if (id > std::numeric_limits<uint32_t>::max() - 1) return false;
        reach.resize(size_t{id} + 1, 0);
      }
      if (pos == std::numeric_limits<uint32_t>::max()) return false;
      reach[id] = std::max(reach[id], pos + 1);
      ++positions;
      return true;
    });
    if (!ok) return false;
  }
  std::vector<uint64_t> base(reach.size() + 1, 0);
  for (size_t t = 0; t < reach.size(); ++t) base[t + 1] = base[t] + reach[t];
  // Places are dense in a sound index; far more places than positions
  // would be a damaged one asking for memory it does not need.
  if (base.back() > 4 * positions + (uint64_t{1} << 20)) return false;
  std::vector<uint16_t> code(static_cast<size_t>(base.back()), 0);
  for (size_t c = 0; c < k_units; ++c) {
    const bool ok = walk_list(lists[c], [&](uint32_t id, uint32_t pos) {
      uint16_t& slot = code[static_cast<size_t>(base[id] + pos)];
      if (slot != 0) return false;  // two units in one place: not an index
      slot = static_cast<uint16_t>(c + 1);
      return true;
    });
    if (!ok) return false;
    std::vector<uint32_t>().swap(lists[c]);
  }

  // Each pair's places and texts, counted in text order.
  std::vector<uint32_t> places(side * side, 0), texts(side * side, 0), last_text(side * side, 0);
  auto for_each_pair = [&](auto&& fn) {
    for (size_t t = 0; t < reach.size(); ++t) {
      const uint16_t* c = code.data() + base[t];
      for (uint32_t p = 1; p < reach[t]; ++p)
        if (c[p] != 0 && c[p - 1] != 0) fn(static_cast<uint32_t>(t), p, size_t{c[p - 1]} * side + c[p]);
    }
  };
  for_each_pair([&](uint32_t t, uint32_t, size_t cell) {
    if (places[cell] == 0 || last_text[cell] != t) ++texts[cell];
    last_text[cell] = t;
    ++places[cell];
  });

  // The pairs with the shortest lists first, while the file stays within
  // its budget.
  std::vector<size_t> cells;
  for (size_t cell = 0; cell < places.size(); ++cell)
    if (places[cell] > 0) cells.push_back(cell);
  auto words_of = [&](size_t cell) { return 1 + 2 * uint64_t{texts[cell]} + places[cell]; };
  // What a pair saves where it is used: the shorter of its units' lists
  // read instead of its own. A pair whose list is nearly as long saves
  // nothing and is left out; the others go in by how many times shorter
  // their list is.
  auto unit_words = [&](size_t code_value) { return extents[order[code_value - 1]].bytes / 4; };
  auto saving = [&](size_t cell) {
    return double(std::min(unit_words(cell / side), unit_words(cell % side))) / double(words_of(cell));
  };
  std::erase_if(cells, [&](size_t cell) { return saving(cell) < kMinSaving; });
  auto saved_words = [&](size_t cell) {
    return std::min(unit_words(cell / side), unit_words(cell % side)) - words_of(cell);
  };
  std::stable_sort(cells.begin(), cells.end(), [&](size_t a, size_t b) { return saved_words(a) > saved_words(b); });
  // The codes and the pair bits of every coded pair that occurs.
  const uint64_t coded = k_units;
  const uint64_t bits_bytes = (coded * coded + 31) / 32 * 4;
  std::vector<uint8_t> bits(static_cast<size_t>(bits_bytes), 0);
  for (size_t a = 1; a <= k_units; ++a)
    for (size_t b = 1; b <= k_units; ++b)
      if (places[a * side + b] > 0) {
        const uint64_t bit = (a - 1) * coded + (b - 1);
        bits[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
      }
  // The triples of coded units in a row, in a filter of about four bits
  // for each place that ends one.
  uint64_t triple_places = 0;
  for (size_t t = 0; t < reach.size(); ++t) {
    const uint16_t* c = code.data() + base[t];
    for (uint32_t p = 2; p < reach[t]; ++p) triple_places += c[p] != 0 && c[p - 1] != 0 && c[p - 2] != 0;
  }
  const uint64_t filter_blocks = std::max<uint64_t>(1, triple_places * 4 / (kTripleBlockBytes * 8));
  std::vector<uint8_t> filter(static_cast<size_t>(filter_blocks * kTripleBlockBytes), 0);
  for (size_t t = 0; t < reach.size(); ++t) {
    const uint16_t* c = code.data() + base[t];
    for (uint32_t p = 2; p < reach[t]; ++p) {
      if (c[p] == 0 || c[p - 1] == 0 || c[p - 2] == 0) continue;
      const TripleBits tb = triple_filter_bits(c[p - 2] - 1u, c[p - 1] - 1u, c[p] - 1u, filter_blocks);
      uint8_t* block = filter.data() + tb.block * kTripleBlockBytes;
      for (uint16_t bit : tb.bits) block[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  uint64_t total = kPairHeaderBytes + coded * 8 + bits_bytes + filter.size();
  size_t kept = 0;
  for (; kept < cells.size(); ++kept) {
    // An entry, its list, and a block key per block's worth of entries.
    const uint64_t more = kPairEntryBytes + 4 * words_of(cells[kept]) + (kept % kBlock == 0 ? 8 : 0);
    if (total + more > max_bytes) break;
    total += more;
  }
  if (kept == 0) return true;
  cells.resize(kept);
  auto unit_at = [&](size_t code_value) { return extents[order[code_value - 1]].unit_at; };
  auto key_of = [&](size_t cell) { return pair_key(unit_at(cell / side), unit_at(cell % side)); };
  std::sort(cells.begin(), cells.end(), [&](size_t a, size_t b) { return key_of(a) < key_of(b); });

  const uint64_t count = cells.size();
  const uint64_t blocks = (count + kBlock - 1) / kBlock;
  const uint64_t entries_at = kPairHeaderBytes + 8 * blocks;
  const uint64_t codes_at = entries_at + kPairEntryBytes * count;
  const uint64_t bits_at = codes_at + coded * 8;
  const uint64_t filter_at = bits_at + bits_bytes;
  const uint64_t lists_at = filter_at + filter.size();
  out.assign(static_cast<size_t>(total), 0);
  uint8_t* o = out.data();
  std::memcpy(o, kPairFileMagic, 8);
  put32(o + 8, kPairFileVersion);
  put32(o + 12, kBlock);
  put64(o + 16, count);
  put64(o + 24, index.word_file_size());
  put64(o + 32, posting_size);
  put64(o + 40, index.word_hash());
  put64(o + 48, entries_at);
  put64(o + 56, lists_at);
  put64(o + 64, total);
  put64(o + 72, coded);
  put64(o + 80, codes_at);
  put64(o + 88, bits_at);
  put64(o + 96, filter_blocks);
  put64(o + 104, filter_at);
  std::memcpy(o + filter_at, filter.data(), filter.size());
  {
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    for (size_t c = 1; c <= k_units; ++c) codes.emplace_back(unit_at(c), static_cast<uint32_t>(c - 1));
    std::sort(codes.begin(), codes.end());
    for (size_t i = 0; i < codes.size(); ++i) {
      put32(o + codes_at + 8 * i, codes[i].first);
      put32(o + codes_at + 8 * i + 4, codes[i].second);
    }
    std::memcpy(o + bits_at, bits.data(), bits.size());
  }
  // Per kept pair where its list's next word goes; `places` now names a
  // cell's rank among the kept pairs, plus one.
  std::vector<uint64_t> cursor(cells.size()), count_at(cells.size(), 0), list_words(cells.size());
  for (size_t r = 0; r < cells.size(); ++r) list_words[r] = words_of(cells[r]);
  std::fill(places.begin(), places.end(), 0);
  uint64_t at = lists_at;
  for (size_t r = 0; r < cells.size(); ++r) {
    const size_t cell = cells[r];
    if (r % kBlock == 0) put64(o + kPairHeaderBytes + 8 * (r / kBlock), key_of(cell));
    uint8_t* e = o + entries_at + kPairEntryBytes * r;
    put32(e, unit_at(cell / side));
    put32(e + 4, unit_at(cell % side));
    put64(e + 8, at);
    put32(o + at, texts[cell]);
    cursor[r] = at + 4;
    at += 4 * list_words[r];
    places[cell] = static_cast<uint32_t>(r + 1);
  }
  if (at != total) return false;
  std::fill(last_text.begin(), last_text.end(), std::numeric_limits<uint32_t>::max());
  // Counted afresh per kept pair, in its list's words.
  std::vector<uint32_t> in_text(cells.size(), 0);
  for_each_pair([&](uint32_t t, uint32_t p, size_t cell) {
    if (places[cell] == 0) return;
    const size_t r = places[cell] - 1;
    if (count_at[r] == 0 || last_text[cell] != t) {
      if (count_at[r] != 0) put32(o + count_at[r], in_text[r]);
      put32(o + cursor[r], t);
      count_at[r] = cursor[r] + 4;
      cursor[r] += 8;
      in_text[r] = 0;
      last_text[cell] = t;
    }
    put32(o + cursor[r], p);
    cursor[r] += 4;
    ++in_text[r];
  });
  for (size_t r = 0; r < cells.size(); ++r)
    if (count_at[r] != 0) put32(o + count_at[r], in_text[r]);
  if (figures) *figures = {k_units, count, total};
  return true;
}

}  // namespace

bool build_pair_file(const TextIndex& index, std::vector<uint8_t>& out, PairBuildFigures* figures,
                     const PairBuildLimits& limits) {
  try {
    return build_or_throw(index, out, figures, limits);
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
}

bool write_pair_file(const std::string& word_file, const std::string& posting_file, const std::string& out_path,
                     std::string* error, PairBuildFigures* figures) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  TextIndex index;
  if (index.open(word_file, posting_file) != IndexStatus::Ok) return fail("cannot open the index " + posting_file);
  std::vector<uint8_t> bytes;
  if (!build_pair_file(index, bytes, figures)) return fail("cannot build a pair file for " + posting_file);
  if (bytes.empty()) return true;
  if (!write_file_atomically(out_path, bytes)) return fail("cannot write " + out_path);
  return true;
}

}  // namespace corvel
