#include "text_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "index_unit.h"
#include "scratch_memory.h"
#include "task_pool.h"

namespace corvel {
namespace {

constexpr uint64_t kWordEntryMinBytes = 6;  // a one-unit key: 1 unit + terminator + u32 offset

// More pieces than threads: the pool hands them out as threads come free,
// which evens out lists whose pieces cost more than others'.
size_t max_pieces() { return 4 * TaskPool::shared().width(); }

bool is_single_unit(std::u16string_view s) {
  size_t n = 0, len = 0;
  for_each_unit(s, [&](size_t, size_t l) {
    ++n;
    len = l;
  });
  return n == 1 && len == s.size();
}

// Eight word-file entries from p on: whether each is a one-unit key (a unit
// that is not 0, the terminator, then the offset), whether the eight keys
// ascend, and the last key.
void block_of_eight(const char16_t* p, bool& regular, bool& up, uint32_t& last_unit) {
#if defined(__SSE2__)
  // Each 128 bits hold two entries: as 32-bit lanes, key (with the
  // terminator as its high half), offset, key, offset.
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  const __m128i a0 = _mm_loadu_si128(q), a1 = _mm_loadu_si128(q + 1), a2 = _mm_loadu_si128(q + 2),
                a3 = _mm_loadu_si128(q + 3);
  auto keys_of = [](__m128i x, __m128i y) {  // the keys of four entries, as 32-bit lanes
    const __m128i sx = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i sy = _mm_shuffle_epi32(y, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_unpacklo_epi64(sx, sy);
  };
  const __m128i k0 = keys_of(a0, a1), k1 = keys_of(a2, a3);
  const __m128i zero = _mm_setzero_si128();
  // A one-unit key: its lane's high half (the terminator) is 0, its low half
  // (the unit) is not.
  const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m128i highs = _mm_or_si128(_mm_and_si128(k0, high), _mm_and_si128(k1, high));
  const __m128i empty = _mm_or_si128(_mm_cmpeq_epi32(k0, zero), _mm_cmpeq_epi32(k1, zero));
  regular = _mm_movemask_epi8(_mm_cmpeq_epi32(highs, zero)) == 0xFFFF && _mm_movemask_epi8(empty) == 0;
  // Each key against the next (keys below 0x10000 compare alike signed):
  // k0[j] with k0[j + 1] and k0[3] with k1[0], then k1[j] with k1[j + 1].
  const __m128i next0 = _mm_or_si128(_mm_srli_si128(k0, 4), _mm_slli_si128(k1, 12));
  const __m128i next1 = _mm_srli_si128(k1, 4);
  const int d0 = _mm_movemask_epi8(_mm_cmpgt_epi32(k0, next0));
  const int d1 = _mm_movemask_epi8(_mm_cmpgt_epi32(k1, next1)) & 0x0FFF;  // k1[3] has no next here
  up = (d0 | d1) == 0;
  last_unit = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(k1, 12)));
#else
  auto word = [p](int k) {
    uint64_t x;
    std::memcpy(&x, p + 4 * k, sizeof x);
    return x;
  };
  uint64_t irregular = 0;
  up = true;
  uint64_t last = word(0);
  irregular |= (last & 0xFFFF0000u) | uint64_t{(last & 0xFFFFu) == 0};
  for (int k = 1; k < 8; ++k) {
    const uint64_t x = word(k);
    irregular |= (x & 0xFFFF0000u) | uint64_t{(x & 0xFFFFu) == 0};
    up &= (last & 0xFFFFu) <= (x & 0xFFFFu);
    last = x;
  }
  regular = irregular == 0;
  last_unit = static_cast<uint32_t>(last & 0xFFFFu);
#endif
}

// The entries with two-unit keys (the supplementary characters, written as
// surrogate pairs) that follow each other from `at` on, at most keys_left:
// where each key starts goes to key. Returns how many, whether their keys
// ascend and the last key as one number (first unit, then second).
size_t two_unit_run(const char16_t* t, size_t at, size_t units, size_t keys_left, uint32_t* key, bool& up,
                    uint32_t& last_key) {
  size_t n = 0;
  bool all_up = true;
  uint32_t last = 0;
  while (n < keys_left && units - at >= 5 && t[at] != 0 && t[at + 1] != 0 && t[at + 2] == 0) {
    const uint32_t k = (uint32_t{t[at]} << 16) | t[at + 1];
    all_up &= n == 0 || last <= k;
    key[n++] = static_cast<uint32_t>(at);
    last = k;
    at += 5;
  }
  up = all_up;
  last_key = last;
  return n;
}

}  // namespace

const char16_t* index_status_message(IndexStatus status) {
  return status == IndexStatus::NoPostingFile ? u"找不到索引文件！" : nullptr;
}

void TextIndex::close() {
  postings_.close();
  keys_.clear();
  sorted_.clear();
  word_storage_.reset();
  word_text_ = nullptr;
}

IndexStatus TextIndex::open(const std::string& word_file, const std::string& posting_file) {
  close();
  status_ = IndexStatus::NoWordFile;
  // The whole word file in one read; its keys are then viewed where they lie.
  PostingFile words;
  if (!words.open(word_file)) return status_;  // missing or empty
  // Entries address their keys with u32 unit offsets.
  if (words.file_size() / 2 > std::numeric_limits<uint32_t>::max()) return status_ = IndexStatus::Corrupt;
  const size_t units = static_cast<size_t>(words.file_size() / 2);
  // Read to the start of a page, as the file's first byte is: a copy whose
  // target runs a few bytes ahead of its source within a page is many times
  // slower on some processors.
  word_storage_ = units < SIZE_MAX / 2 - 4096 ? scratch_array<char16_t>(units + 1 + 2048) : nullptr;
  if (word_storage_) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(word_storage_.get());
    word_text_ = word_storage_.get() + ((4096 - at % 4096) % 4096) / 2;
  }
  if (!word_storage_ || (units > 0 && !words.read_bytes(0, units * 2, word_text_))) {
    word_storage_.reset();
    word_text_ = nullptr;
    return status_ = IndexStatus::Corrupt;
  }
  char16_t* t = word_text_;
  if constexpr (std::endian::native == std::endian::big)
    for (size_t i = 0; i < units; ++i) t[i] = static_cast<char16_t>((t[i] >> 8) | (t[i] << 8));
  auto u32_at = [t](size_t at) { return uint32_t{t[at]} | (uint32_t{t[at + 1]} << 16); };
  auto fail = [this](IndexStatus s) {
    word_storage_.reset();
    word_text_ = nullptr;
    return status_ = s;
  };
  if (units < 2) return fail(IndexStatus::Corrupt);
  if (u32_at(0) < kIndexVersion) return fail(IndexStatus::NoWordFile);
  if (units < 4) return fail(IndexStatus::Corrupt);
  const uint32_t count = u32_at(2);
  if (count == 0) return fail(IndexStatus::NoWordFile);
  if (count > (units - 4) * 2 / kWordEntryMinBytes) return fail(IndexStatus::Corrupt);
  std::vector<uint32_t, ScratchAllocator<uint32_t>> keys(count);
  uint32_t* const key = keys.data();
  // One walk: where each key starts (nearly all are one unit long, four
  // units with their offset, which go eight at a time as 64-bit words and
  // without a search for the terminator), that every entry fits, and
  // whether the keys ascend.
  bool ascending = true;
  // The key before, when one or two units long, as one number that orders
  // like the key (its first unit, then its second or 0: no unit is 0).
  bool prev_short = false;
  uint32_t prev_key = 0;
  size_t prev_at = 0;
  auto short_key = [t](size_t unit_at, size_t length) {
    return (uint32_t{t[unit_at]} << 16) | (length == 2 ? uint32_t{t[unit_at + 1]} : 0u);
  };
  auto follows = [&](size_t unit_at, size_t length) {
    if (length <= 2 && prev_short) return prev_key <= short_key(unit_at, length);
    return !(std::u16string_view(t + unit_at, length) < key_at(static_cast<uint32_t>(prev_at)));
  };
  size_t at = 4;
  for (uint32_t i = 0; i < count;) {
    if (count - i >= 8 && units - at >= 32 && std::endian::native == std::endian::little) {
      bool regular, up;
      uint32_t last_unit;
      block_of_eight(t + at, regular, up, last_unit);
      if (regular) {
        if (i > 0) ascending &= follows(at, 1);
        ascending &= up;
        for (int k = 0; k < 8; ++k) key[i + k] = static_cast<uint32_t>(at + 4 * k);
        prev_short = true;
        prev_key = last_unit << 16;
        prev_at = at + 28;
        i += 8;
        at += 32;
        continue;
      }
    }
    {
      // Two-unit keys, the other common length, come in a run of their own:
      // taken here, each is spared the look for a block of eight.
      bool up;
      uint32_t last_key;
      const size_t got = two_unit_run(t, at, units, count - i, key + i, up, last_key);
      if (got > 0) {
        if (i > 0) ascending &= follows(at, 2);
        ascending &= up;
        prev_short = true;
        prev_key = last_key;
        prev_at = at + 5 * (got - 1);
        i += static_cast<uint32_t>(got);
        at += 5 * got;
        continue;
      }
    }
    size_t length = 1;
    if (!(units - at >= 4 && t[at] != 0 && t[at + 1] == 0)) {
      const char16_t* end = std::char_traits<char16_t>::find(t + at, units - at, u'\0');
      if (!end) return fail(IndexStatus::Corrupt);
      length = static_cast<size_t>(end - t) - at;
      if (units - (at + length) - 1 < 2) return fail(IndexStatus::Corrupt);
    }
    if (i > 0) ascending &= follows(at, length);
    key[i++] = static_cast<uint32_t>(at);
    prev_short = length <= 2;
    prev_key = short_key(at, length);
    prev_at = at;
    at += length + 3;
  }
  keys_ = std::move(keys);
  if (!ascending) {
    // Sorted once, each entry keeping the end of its list in file order.
    std::vector<Entry> entries(count);
    for (uint32_t i = 0; i < count; ++i) entries[i] = entry_at(i);
    keys_.clear();
    auto by_unit = [this](const Entry& a, const Entry& b) { return unit_of(a) < unit_of(b); };
    std::stable_sort(entries.begin(), entries.end(), by_unit);
    auto same = [this](const Entry& a, const Entry& b) { return unit_of(a) == unit_of(b); };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
    sorted_ = std::move(entries);
  }
  if (!postings_.open(posting_file)) {
    keys_.clear();
    sorted_.clear();
    return fail(IndexStatus::NoPostingFile);
  }
  return status_ = IndexStatus::Ok;
}

std::u16string_view TextIndex::key_at(uint32_t unit_at) const {
  // Keys were checked to end within the file when it was opened.
  const char16_t* k = word_text_ + unit_at;
  size_t length = 1;
  if (k[1] != 0) length = std::char_traits<char16_t>::length(k);
  return {k, length};
}

TextIndex::Entry TextIndex::entry_at(size_t k) const {
  const std::u16string_view unit = key_at(keys_[k]);
  const char16_t* t = word_text_;
  auto u32_at = [t](size_t at) { return uint32_t{t[at]} | (uint32_t{t[at + 1]} << 16); };
  Entry e{keys_[k], static_cast<uint32_t>(unit.size()), u32_at(keys_[k] + unit.size() + 1), 0};
  if (k + 1 < keys_.size()) {
    const uint32_t next = u32_at(keys_[k + 1] + key_at(keys_[k + 1]).size() + 1);
    if (next > e.offset) e.extent_end = next;
  }
  return e;
}

std::optional<TextIndex::Entry> TextIndex::find(std::u16string_view unit) const {
  if (!sorted_.empty()) {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), unit,
                               [this](const Entry& e, std::u16string_view u) { return unit_of(e) < u; });
    if (it != sorted_.end() && unit_of(*it) == unit) return *it;
    return std::nullopt;
  }
  auto it = std::lower_bound(keys_.begin(), keys_.end(), unit,
                             [this](uint32_t at, std::u16string_view u) { return key_at(at) < u; });
  if (it == keys_.end() || key_at(*it) != unit) return std::nullopt;
  return entry_at(static_cast<size_t>(it - keys_.begin()));
}

uint64_t TextIndex::extent_bytes(const Entry& e) const {
  const uint64_t size = postings_.file_size();
  if (e.offset >= size) return 0;
  uint64_t end = (e.extent_end > e.offset && e.extent_end <= size) ? e.extent_end : size;
  return end - e.offset;
}

bool TextIndex::fetch(const std::vector<Entry>& entries, std::vector<PostingColumns>& out,
                      const PieceDone& first_piece_done) {
  // Long lists are read and walked in pieces side by side.
  constexpr size_t kPieceWords = 16 * 1024;
  const size_t kMaxPieces = max_pieces();
  TaskPool& pool = TaskPool::shared();
  out.clear();
  out.resize(entries.size());
  auto reader = [this](uint64_t offset) {
    return [this, offset](size_t at, size_t count, uint32_t* dst) {
      return postings_.read(offset + uint64_t{at} * 4, count, dst);
    };
  };
  auto fail = [&] {
    out.clear();
    status_ = IndexStatus::Corrupt;
    return false;
  };
  // The candidates come from the first list and only shrink. A list many
  // times longer than that is cheaper to search by id, a few of its texts
  // per candidate, than to give a bit table of all its ids.
  const uint64_t first_bytes = entries.empty() ? 0 : extent_bytes(entries[0]);
  auto wants_table = [&](size_t i) { return i > 0 && extent_bytes(entries[i]) / 8 <= first_bytes; };
  std::vector<std::pair<size_t, size_t>> pieces;  // (list, piece)
  std::vector<PostingColumns::Reader> readers;
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint64_t word_count = extent_bytes(entries[i]) / 4;
    if (word_count == 0 || word_count > std::numeric_limits<uint32_t>::max()) return fail();
    if (!out[i].prepare(static_cast<size_t>(word_count), kPieceWords, kMaxPieces, entries[i].offset, wants_table(i)))
      return fail();
    readers.push_back(reader(entries[i].offset));
    for (size_t c = 0; c < out[i].pieces(); ++c) pieces.emplace_back(i, c);
  }
  auto run_piece = [&](size_t i, size_t c) {
    out[i].run_piece(c, readers[i]);
    if (i == 0 && first_piece_done) first_piece_done(out[0], c);
  };
  pool.run(pieces.size(), [&](size_t p) { run_piece(pieces[p].first, pieces[p].second); });
  for (size_t i = 0; i < entries.size(); ++i) {
    if (out[i].finish()) continue;
    // A list longer than the gap to its neighbour: let it run to the end of
    // the file before calling it corrupt.
    const Entry& e = entries[i];
    const uint64_t whole = postings_.file_size() > e.offset ? postings_.file_size() - e.offset : 0;
    if (whole <= extent_bytes(e) || whole / 4 > std::numeric_limits<uint32_t>::max()) return fail();
    if (!out[i].prepare(static_cast<size_t>(whole / 4), kPieceWords, kMaxPieces, e.offset, wants_table(i)))
      return fail();
    pool.run(out[i].pieces(), [&](size_t c) { run_piece(i, c); });
    if (!out[i].finish()) return fail();
  }
  return true;
}

TextIndex::Lookup TextIndex::lookup(std::u16string_view unit, PostingList& out) {
  out = PostingList();
  if (unit.empty() || !is_single_unit(unit)) return Lookup::InvalidKey;
  const std::optional<Entry> e = find(unit);
  if (!e) return Lookup::NotIndexed;
  std::vector<PostingColumns> lists;
  if (!fetch({*e}, lists)) return Lookup::Corrupt;
  out.words_ = lists[0].words();
  out.word_count_ = lists[0].used_words();
  out.texts_ = lists[0].text_count();
  out.storage_ = lists[0].storage();
  return Lookup::Found;
}

uint64_t TextIndex::posting_bytes(std::u16string_view query) const {
  std::vector<uint32_t> seen;
  uint64_t total = 0;
  for (const UnitSpan& s : cut_units(query)) {
    const std::optional<Entry> e = find(query.substr(s.begin, s.length));
    if (!e) return 0;
    if (std::find(seen.begin(), seen.end(), e->unit_at) != seen.end()) continue;
    seen.push_back(e->unit_at);
    total += extent_bytes(*e);
  }
  return total;
}

bool TextIndex::match(std::u16string_view query, CandidateSet& out, std::vector<PostingColumns>& lists) {
  const std::vector<UnitSpan> spans = cut_units(query);
  const size_t n = spans.size();
  if (n == 0 || !is_open()) return false;

  // One group per distinct unit, with the distance from each of its places
  // in the query to the phrase's last unit: a phrase ending at e has this
  // unit at e - shift.
  struct Group {
    Entry entry;
    std::vector<uint32_t> shifts;  // ascending
  };
  std::vector<Group> groups;
  for (size_t j = n; j-- > 0;) {
    const std::optional<Entry> e = find(query.substr(spans[j].begin, spans[j].length));
    if (!e) {
      out = CandidateSet();  // a unit that is not indexed: no phrase
      return true;
    }
    const uint32_t shift = static_cast<uint32_t>(n - 1 - j);
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.entry.unit_at == e->unit_at; });
    if (g == groups.end()) groups.push_back({*e, {shift}});
    else g->shifts.push_back(shift);
  }
  // Smallest list first: the candidates then stay few. The lists are all
  // read at once, which costs one hand-over to the task pool instead of one
  // per list.
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const Group& a, const Group& b) { return extent_bytes(a.entry) < extent_bytes(b.entry); });

  std::vector<Entry> entries;
  for (const Group& g : groups) entries.push_back(g.entry);
  const std::vector<uint32_t>& first = groups[0].shifts;
  // A unit that occurs more than once in the phrase first matches itself:
  // k + 1 times in a row, as its list is read.
  const uint64_t first_words = extent_bytes(entries[0]) / 4;
  const std::span<const uint32_t> again(first.data() + 1, first.size() - 1);
  std::optional<RowMatch> rows;
  PieceDone row_piece;
  if (first_words <= std::numeric_limits<uint32_t>::max() && shifts_in_a_row(first[0], again)) {
    rows.emplace(static_cast<size_t>(first_words), max_pieces(), first[0], static_cast<uint32_t>(again.size()));
    row_piece = [&rows](const PostingColumns& list, size_t c) { rows->run_piece(list, c); };
  }
  if (!fetch(entries, lists, row_piece)) return false;
  out = CandidateSet::of(lists[0], lists[0].storage(), first[0]);
  if (n == 1) return true;
  TaskPool* pool = &TaskPool::shared();
  if (first.size() > 1) {
    std::optional<CandidateSet> matched = rows ? rows->result(lists[0]) : std::nullopt;
    out = matched ? std::move(*matched) : out.filter(lists[0], {again.begin(), again.end()}, pool);
  }
  for (size_t g = 1; g < groups.size() && !out.empty(); ++g) out = out.filter(lists[g], groups[g].shifts, pool);
  return true;
}

std::optional<PostingList> TextIndex::search(std::u16string_view query) {
  CandidateSet found;
  std::vector<PostingColumns> lists;
  if (!match(query, found, lists)) return std::nullopt;
  PostingList out;
  if (found.contiguous() && found.words()) {
    out.words_ = found.words();
    out.word_count_ = found.word_count();
    out.texts_ = found.text_count();
    out.storage_ = found.storage();
    return out;
  }
  // Built in ranges: laid out again without the gaps between them.
  PostingListBuilder b(1 + 2 * found.text_count() + static_cast<size_t>(found.total_positions()));
  const uint32_t* w = found.words();
  for (const PostingColumns::Segment& g : found.segments())
    for (size_t k = g.at; k < g.at + g.count; ++k) {
      const uint32_t* entry = w + found.heads()[k];
      b.begin_text(entry[0]);
      std::copy_n(entry + 2, entry[1], b.tail());
      b.advance(entry[1]);
    }
  return b.finish();
}

bool TextIndex::search_counts(std::u16string_view query, SearchHits& out) {
  out.clear();
  CandidateSet found;
  std::vector<PostingColumns> lists;
  if (!match(query, found, lists)) return false;
  for (const PostingColumns::Segment& g : found.segments())
    out.runs.push_back({found.words(), found.heads() + g.at, g.count});
  using Both = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;
  out.storage = std::make_shared<Both>(found.storage(), found.column_storage());
  out.text_count = static_cast<int64_t>(found.text_count());
  out.hit_count = static_cast<int64_t>(found.total_positions());
  return true;
}

}  // namespace corvel
