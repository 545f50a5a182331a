#include "text_index.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

#include "index_unit.h"

namespace corvel {
namespace {

constexpr uint64_t kWordEntryMinBytes = 6;  // a one-unit key: 1 unit + terminator + u32 offset

bool is_single_unit(std::u16string_view s) {
  size_t n = 0, len = 0;
  for_each_unit(s, [&](size_t, size_t l) {
    ++n;
    len = l;
  });
  return n == 1 && len == s.size();
}

uint32_t byte_swap(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Whether value occurs in the ascending run from `at` on; moves `at` past the
// smaller values so that a caller asking ascending values walks the run once.
bool advance_to(std::span<const uint32_t> run, size_t& at, uint64_t value) {
  while (at < run.size() && run[at] < value) ++at;
  return at < run.size() && run[at] == value;
}

// Writes to out the values a + a_shift that also occur as b + b_shift, in
// ascending order, and returns how many. out needs room for a.size()
// values. Without branches on the data: merging two unrelated ascending runs
// would otherwise mispredict at almost every step.
size_t intersect_shifted(std::span<const uint32_t> a, uint64_t a_shift, std::span<const uint32_t> b,
                         uint64_t b_shift, uint32_t* out) {
  size_t i = 0, j = 0, k = 0;
  const size_t na = a.size(), nb = b.size();
  while (i < na && j < nb) {
    const uint64_t x = a[i] + a_shift, y = b[j] + b_shift;
    out[k] = static_cast<uint32_t>(x);
    k += (x == y) & (x <= std::numeric_limits<uint32_t>::max());
    i += x <= y;
    j += y <= x;
  }
  return k;
}

}  // namespace

const char16_t* index_status_message(IndexStatus status) {
  return status == IndexStatus::NoPostingFile ? u"找不到索引文件！" : nullptr;
}

void TextIndex::close() {
  postings_.close();
  entries_.clear();
}

IndexStatus TextIndex::open(const std::string& word_file, const std::string& posting_file) {
  close();
  status_ = IndexStatus::NoWordFile;
  BufferedFileReader words;
  if (!words.open_binary(word_file)) return status_;
  uint32_t version = 0, count = 0;
  if (!words.read_u32(version)) return status_ = IndexStatus::Corrupt;
  if (version < kIndexVersion) return status_;
  if (!words.read_u32(count)) return status_ = IndexStatus::Corrupt;
  if (count == 0) return status_;
  if (count > words.bytes_remaining() / kWordEntryMinBytes) return status_ = IndexStatus::Corrupt;
  std::vector<Entry> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Entry e;
    if (!words.read_string(e.unit) || !words.read_u32(e.offset)) return status_ = IndexStatus::Corrupt;
    entries.push_back(std::move(e));
  }
  // A list ends where the next one (in file order) starts; a list whose
  // neighbour does not lie after it is read up to the end of the file.
  for (size_t i = 0; i + 1 < entries.size(); ++i)
    if (entries[i + 1].offset > entries[i].offset) entries[i].extent_end = entries[i + 1].offset;
  auto by_unit = [](const Entry& a, const Entry& b) { return a.unit < b.unit; };
  if (!std::is_sorted(entries.begin(), entries.end(), by_unit)) {
    std::stable_sort(entries.begin(), entries.end(), by_unit);
    auto same = [](const Entry& a, const Entry& b) { return a.unit == b.unit; };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
  }
  if (!postings_.open_for_blocks(posting_file)) return status_ = IndexStatus::NoPostingFile;
  entries_ = std::move(entries);
  return status_ = IndexStatus::Ok;
}

const TextIndex::Entry* TextIndex::find(std::u16string_view unit) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), unit,
                             [](const Entry& e, std::u16string_view u) { return std::u16string_view(e.unit) < u; });
  return (it != entries_.end() && it->unit == unit) ? &*it : nullptr;
}

uint64_t TextIndex::extent_bytes(const Entry& e) const {
  const uint64_t size = postings_.file_size();
  if (e.offset >= size) return 0;
  uint64_t end = (e.extent_end > e.offset && e.extent_end <= size) ? e.extent_end : size;
  return end - e.offset;
}

bool TextIndex::read_list(const Entry& e, PostingList& out) {
  out = PostingList();
  const uint64_t whole = postings_.file_size() > e.offset ? postings_.file_size() - e.offset : 0;
  uint64_t want = extent_bytes(e);
  for (;;) {
    const uint64_t word_count = want / 4;
    if (word_count == 0 || word_count > std::numeric_limits<uint32_t>::max()) break;
    auto words = std::make_unique_for_overwrite<uint32_t[]>(word_count);
    const size_t bytes = static_cast<size_t>(word_count * 4);
    if (postings_.read_raw(e.offset, words.get(), bytes) != bytes) break;
    if constexpr (std::endian::native == std::endian::big)
      for (uint64_t i = 0; i < word_count; ++i) words[i] = byte_swap(words[i]);
    if (parse_list(std::move(words), static_cast<size_t>(word_count), out)) return true;
    // A list longer than the gap to its neighbour: let it run to the end of
    // the file before calling it corrupt.
    if (want >= whole) break;
    want = whole;
  }
  out = PostingList();
  status_ = IndexStatus::Corrupt;
  return false;
}

bool TextIndex::parse_list(std::unique_ptr<uint32_t[]> words, size_t word_count, PostingList& out) const {
  // One walk over the entry heads, so that every later walk may trust them.
  const uint32_t* w = words.get();
  const uint64_t texts = w[0];
  if (texts > (word_count - 1) / 2) return false;
  size_t at = 1;
  for (uint64_t k = 0; k < texts; ++k) {
    if (word_count - at < 2) return false;
    const uint32_t p = w[at + 1];
    if (p > word_count - at - 2) return false;
    at += 2 + static_cast<size_t>(p);
  }
  out.words_ = std::move(words);
  out.word_count_ = at;
  out.texts_ = static_cast<size_t>(texts);
  return true;
}

TextIndex::Lookup TextIndex::lookup(std::u16string_view unit, PostingList& out) {
  out = PostingList();
  if (unit.empty() || !is_single_unit(unit)) return Lookup::InvalidKey;
  const Entry* e = find(unit);
  if (!e) return Lookup::NotIndexed;
  return read_list(*e, out) ? Lookup::Found : Lookup::Corrupt;
}

uint64_t TextIndex::posting_bytes(std::u16string_view query) const {
  std::vector<const Entry*> seen;
  uint64_t total = 0;
  for (const UnitSpan& s : cut_units(query)) {
    const Entry* e = find(query.substr(s.begin, s.length));
    if (!e) return 0;
    if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
    seen.push_back(e);
    total += extent_bytes(*e);
  }
  return total;
}

std::optional<PostingList> TextIndex::search(std::u16string_view query) {
  const std::vector<UnitSpan> spans = cut_units(query);
  const size_t n = spans.size();
  if (n == 0 || !is_open()) return std::nullopt;

  // One group per distinct unit, with the distance from each of its places
  // in the query to the phrase's last unit: a phrase ending at e has this
  // unit at e - shift.
  struct Group {
    const Entry* entry;
    std::vector<uint32_t> shifts;  // ascending
  };
  std::vector<Group> groups;
  for (size_t j = n; j-- > 0;) {
    const Entry* e = find(query.substr(spans[j].begin, spans[j].length));
    if (!e) return PostingList();  // a unit that is not indexed: no phrase
    const uint32_t shift = static_cast<uint32_t>(n - 1 - j);
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.entry == e; });
    if (g == groups.end()) groups.push_back({e, {shift}});
    else g->shifts.push_back(shift);
  }
  // Smallest list first: the candidates then stay few, and a phrase that
  // dies early never reads the large lists.
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const Group& a, const Group& b) { return extent_bytes(*a.entry) < extent_bytes(*b.entry); });

  PostingList list;
  if (!read_list(*groups[0].entry, list)) return std::nullopt;
  if (n == 1) return list;

  // Candidates: phrase ends allowed by every list read so far, each stored
  // as `offset` less than the end it stands for. The first list serves as
  // it is when its unit occurs once in the query.
  PostingList candidates;
  uint32_t offset = 0;
  if (groups[0].shifts.size() == 1) {
    candidates = std::move(list);
    offset = groups[0].shifts[0];
  } else {
    const std::vector<uint32_t>& shifts = groups[0].shifts;
    PostingListBuilder b(list.word_count_);
    std::vector<size_t> at(shifts.size());
    for (PostingList::Entry e : list) {
      b.begin_text(e.text_id);
      std::fill(at.begin(), at.end(), 0);
      for (uint32_t p : e.positions) {
        const uint64_t end = uint64_t{p} + shifts[0];
        if (end > std::numeric_limits<uint32_t>::max()) break;
        bool all = true;
        for (size_t s = 1; s < shifts.size() && all; ++s)
          all = end >= shifts[s] && advance_to(e.positions, at[s], end - shifts[s]);
        if (all) b.push_position(static_cast<uint32_t>(end));
      }
    }
    candidates = b.finish();
  }

  for (size_t g = 1; g < groups.size() && !candidates.empty(); ++g) {
    if (!read_list(*groups[g].entry, list)) return std::nullopt;
    const std::vector<uint32_t>& shifts = groups[g].shifts;
    PostingListBuilder b(candidates.word_count_);
    std::vector<size_t> at(shifts.size());
    // Both lists ascend by text id: one walk over each.
    PostingList::Iterator li = list.begin();
    const PostingList::Iterator lend = list.end();
    for (PostingList::Entry c : candidates) {
      while (li != lend && (*li).text_id < c.text_id) ++li;
      if (li == lend) break;
      const PostingList::Entry e = *li;
      if (e.text_id != c.text_id) continue;
      b.begin_text(c.text_id);
      if (shifts.size() == 1) {
        // end = c + offset must equal p + shift for a position p of the unit.
        b.advance(intersect_shifted(c.positions, offset, e.positions, shifts[0], b.tail()));
        continue;
      }
      std::fill(at.begin(), at.end(), 0);
      for (uint32_t stored : c.positions) {
        const uint64_t end = uint64_t{stored} + offset;
        if (end > std::numeric_limits<uint32_t>::max()) break;
        bool all = true;
        for (size_t s = 0; s < shifts.size() && all; ++s)
          all = end >= shifts[s] && advance_to(e.positions, at[s], end - shifts[s]);
        if (all) b.push_position(static_cast<uint32_t>(end));
      }
    }
    candidates = b.finish();
    offset = 0;
  }
  // Every query of two or more units reaches here through at least one
  // merge, which stores true ends.
  assert(offset == 0 || candidates.empty());
  return candidates;
}

}  // namespace corvel
