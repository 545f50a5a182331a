#include "text_index.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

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

// One walk over a list's entry heads, so that every later walk may trust
// them: the list's length in words and its text count.
bool check_list(const uint32_t* w, size_t word_count, size_t& used, size_t& texts) {
  const uint64_t t = w[0];
  if (t > (word_count - 1) / 2) return false;
  size_t at = 1;
  for (uint64_t k = 0; k < t; ++k) {
    if (word_count - at < 2) return false;
    const uint32_t p = w[at + 1];
    if (p > word_count - at - 2) return false;
    at += 2 + static_cast<size_t>(p);
  }
  used = at;
  texts = static_cast<size_t>(t);
  return true;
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
  if (na * nb <= 16) {
    // Most texts hold a character a few times: comparing every pair costs
    // less than the merge's hard-to-predict steps.
    for (; i < na; ++i) {
      const uint64_t x = a[i] + a_shift;
      bool hit = false;
      for (j = 0; j < nb; ++j) hit |= b[j] + b_shift == x;
      out[k] = static_cast<uint32_t>(x);
      k += hit & (x <= std::numeric_limits<uint32_t>::max());
    }
    return k;
  }
  while (i < na && j < nb) {
    const uint64_t x = a[i] + a_shift, y = b[j] + b_shift;
    out[k] = static_cast<uint32_t>(x);
    k += (x == y) & (x <= std::numeric_limits<uint32_t>::max());
    i += x <= y;
    j += y <= x;
  }
  return k;
}

// Keeps of the candidates (phrase ends, each stored `offset` less than the
// end) those that the unit's list allows: for every shift s, a position
// end - s in the same text. The list is the posting file's words as they
// lie, unchecked: every head is checked before it is used, and the part of
// the list past the last candidate is walked too, so that a corrupt list is
// never half-trusted. False when the list's counts run past word_count.
// b needs room for the candidates' words.
bool merge_list(const uint32_t* w, size_t word_count, const PostingList& candidates, uint32_t offset,
                const std::vector<uint32_t>& shifts, PostingListBuilder& b) {
  const uint64_t texts = w[0];
  if (texts > (word_count - 1) / 2) return false;
  const uint32_t* l = w + 1;
  const uint32_t* const lend = w + word_count;
  auto head_ok = [lend](const uint32_t* p) {
    const size_t room = static_cast<size_t>(lend - p);
    return room >= 2 && p[1] <= room - 2;
  };
  size_t list_left = static_cast<size_t>(texts);
  std::vector<size_t> at(shifts.size());
  // One text both lists hold: its candidates checked position by position.
  auto match_text = [&](const uint32_t* tc, const uint32_t* tl) {
    const std::span<const uint32_t> cpos(tc + 2, tc[1]), lpos(tl + 2, tl[1]);
    if (!b.can_begin(tc[0])) return false;
    b.begin_text(tc[0]);
    if (shifts.size() == 1) {
      // end = c + offset must equal p + shift for a position p of the unit.
      b.advance(intersect_shifted(cpos, offset, lpos, shifts[0], b.tail()));
    } else {
      std::fill(at.begin(), at.end(), 0);
      for (uint32_t stored : cpos) {
        const uint64_t end = uint64_t{stored} + offset;
        if (end > std::numeric_limits<uint32_t>::max()) break;
        bool all = true;
        for (size_t s = 0; s < shifts.size() && all; ++s)
          all = end >= shifts[s] && advance_to(lpos, at[s], end - shifts[s]);
        if (all) b.push_position(static_cast<uint32_t>(end));
      }
    }
    return true;
  };

  if (list_left > 0 && !head_ok(l)) return false;
  const uint32_t* c = candidates.empty() ? nullptr : candidates.words().data() + 1;
  size_t cand_left = candidates.text_count();
  // Both lists ascend by text id. The walk steps past the smaller id (or
  // both) without a branch on which: the ids of two lists interleave at
  // random, and a branch on them would mispredict half the time.
  while (cand_left > 0 && list_left > 0) {
    const uint32_t idc = c[0], idl = l[0];
    // Candidates whose ids do not ascend (a corrupt file) make the list
    // corrupt: the result must ascend, and stay within its buffer.
    if (idc == idl && !match_text(c, l)) return false;
    const bool step_c = idc <= idl, step_l = idl <= idc;
    const uint32_t* next_c = c + 2 + c[1];
    const uint32_t* next_l = l + 2 + l[1];
    c = step_c ? next_c : c;
    cand_left -= step_c;
    l = step_l ? next_l : l;
    list_left -= step_l;
    // Checked whether or not l moved (a head that stayed is checked again):
    // a branch on the step would mispredict.
    if (list_left > 0 && !head_ok(l)) return false;
  }
  for (; list_left > 0; --list_left) {
    if (!head_ok(l)) return false;
    l += 2 + static_cast<size_t>(l[1]);
  }
  return true;
}

}  // namespace

const char16_t* index_status_message(IndexStatus status) {
  return status == IndexStatus::NoPostingFile ? u"找不到索引文件！" : nullptr;
}

void TextIndex::close() {
  postings_.close();
  entries_.clear();
  word_text_.reset();
}

IndexStatus TextIndex::open(const std::string& word_file, const std::string& posting_file) {
  close();
  status_ = IndexStatus::NoWordFile;
  // The whole word file in one read; its keys are then viewed where they lie.
  size_t units = 0;
  {
    const int fd = ::open(word_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return status_;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
      ::close(fd);
      return status_;
    }
    const uint64_t bytes = static_cast<uint64_t>(st.st_size);
    // Entries address their keys with u32 unit offsets.
    if (bytes / 2 > std::numeric_limits<uint32_t>::max()) {
      ::close(fd);
      return status_ = IndexStatus::Corrupt;
    }
    units = static_cast<size_t>(bytes / 2);
    word_text_.reset(new (std::nothrow) char16_t[units + 1]);
    bool ok = word_text_ != nullptr;
    auto* dst = reinterpret_cast<unsigned char*>(word_text_.get());
    for (uint64_t at = 0; ok && at < units * 2;) {
      const ssize_t got = ::read(fd, dst + at, units * 2 - at);
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0;
      at += ok ? static_cast<uint64_t>(got) : 0;
    }
    ::close(fd);
    if (!ok) {
      word_text_.reset();
      return status_ = IndexStatus::Corrupt;
    }
  }
  char16_t* t = word_text_.get();
  if constexpr (std::endian::native == std::endian::big)
    for (size_t i = 0; i < units; ++i) t[i] = static_cast<char16_t>((t[i] >> 8) | (t[i] << 8));
  auto u32_at = [t](size_t at) { return uint32_t{t[at]} | (uint32_t{t[at + 1]} << 16); };
  auto fail = [this](IndexStatus s) {
    word_text_.reset();
    return status_ = s;
  };
  if (units < 2) return fail(IndexStatus::Corrupt);
  if (u32_at(0) < kIndexVersion) return fail(IndexStatus::NoWordFile);
  if (units < 4) return fail(IndexStatus::Corrupt);
  const uint32_t count = u32_at(2);
  if (count == 0) return fail(IndexStatus::NoWordFile);
  if (count > (units - 4) * 2 / kWordEntryMinBytes) return fail(IndexStatus::Corrupt);
  std::vector<Entry> entries;
  entries.reserve(count);
  // One walk: the keys (nearly all one unit long, so that case goes
  // without a search for the terminator), whether they ascend, and where
  // each list ends: where the next one in file order starts, when that
  // lies after it (else the list is read up to the end of the file).
  bool ascending = true;
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    size_t key_end;
    if (units - at >= 2 && t[at] != 0 && t[at + 1] == 0) {
      key_end = at + 1;
    } else {
      const char16_t* end = std::char_traits<char16_t>::find(t + at, units - at, u'\0');
      if (!end) return fail(IndexStatus::Corrupt);
      key_end = static_cast<size_t>(end - t);
    }
    if (units - key_end - 1 < 2) return fail(IndexStatus::Corrupt);
    Entry e;
    e.unit_at = static_cast<uint32_t>(at);
    e.unit_length = static_cast<uint32_t>(key_end - at);
    e.offset = u32_at(key_end + 1);
    if (i > 0) {
      Entry& prev = entries.back();
      if (e.offset > prev.offset) prev.extent_end = e.offset;
      if (ascending)
        ascending = (e.unit_length == 1 && prev.unit_length == 1) ? t[prev.unit_at] <= t[e.unit_at]
                                                                  : !(unit_of(e) < unit_of(prev));
    }
    entries.push_back(e);
    at = key_end + 3;
  }
  if (!ascending) {
    auto by_unit = [this](const Entry& a, const Entry& b) { return unit_of(a) < unit_of(b); };
    std::stable_sort(entries.begin(), entries.end(), by_unit);
    auto same = [this](const Entry& a, const Entry& b) { return unit_of(a) == unit_of(b); };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
  }
  if (!postings_.open(posting_file)) return fail(IndexStatus::NoPostingFile);
  entries_ = std::move(entries);
  return status_ = IndexStatus::Ok;
}

const TextIndex::Entry* TextIndex::find(std::u16string_view unit) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), unit,
                             [this](const Entry& e, std::u16string_view u) { return unit_of(e) < u; });
  return (it != entries_.end() && unit_of(*it) == unit) ? &*it : nullptr;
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
    const uint32_t* w = nullptr;
    std::shared_ptr<const void> storage = postings_.words(e.offset, static_cast<size_t>(word_count), w);
    if (!storage) break;
    size_t used = 0, texts = 0;
    if (check_list(w, static_cast<size_t>(word_count), used, texts)) {
      out.storage_ = std::move(storage);
      out.words_ = w;
      out.word_count_ = used;
      out.texts_ = texts;
      return true;
    }
    // A list longer than the gap to its neighbour: let it run to the end of
    // the file before calling it corrupt.
    if (want >= whole) break;
    want = whole;
  }
  status_ = IndexStatus::Corrupt;
  return false;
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
  // it is when its unit occurs once in the query; every merge then filters
  // one buffer in place, so a query allocates it once.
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
      if (!b.can_begin(e.text_id)) {
        status_ = IndexStatus::Corrupt;
        return std::nullopt;
      }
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
    list = PostingList();
  }

  PostingList spare;  // the last candidates' buffer, for the next merge to write
  for (size_t g = 1; g < groups.size() && !candidates.empty(); ++g) {
    const Entry& e = *groups[g].entry;
    const uint64_t whole = postings_.file_size() > e.offset ? postings_.file_size() - e.offset : 0;
    uint64_t want = extent_bytes(e);
    bool merged = false;
    for (;;) {
      const uint64_t word_count = want / 4;
      if (word_count == 0 || word_count > std::numeric_limits<uint32_t>::max()) break;
      const uint32_t* w = nullptr;
      std::shared_ptr<const void> storage = postings_.words(e.offset, static_cast<size_t>(word_count), w);
      if (!storage) break;
      PostingListBuilder b(std::move(spare));
      if (!b.has_buffer()) b = PostingListBuilder(candidates.word_count_);
      if (merge_list(w, static_cast<size_t>(word_count), candidates, offset, groups[g].shifts, b)) {
        PostingList next = b.finish();
        spare = std::move(candidates);
        candidates = std::move(next);
        merged = true;
        break;
      }
      // A list longer than the gap to its neighbour: let it run to the end
      // of the file before calling it corrupt.
      if (want >= whole) break;
      want = whole;
    }
    if (!merged) {
      status_ = IndexStatus::Corrupt;
      return std::nullopt;
    }
    offset = 0;
  }
  // Every query of two or more units reaches here through at least one
  // merge, which stores true ends.
  assert(offset == 0 || candidates.empty());
  return candidates;
}

}  // namespace corvel
