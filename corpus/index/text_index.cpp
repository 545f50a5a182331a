#include "corpus/index/text_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "corpus/base/byte_cursor.h"
#include "text/index_unit.h"
#include "corpus/index/page_placement.h"
#include "corpus/base/scratch_memory.h"
#include "corpus/base/task_pool.h"
#include "corpus/index/word_file_walk.h"

namespace corvel {
namespace {

// More pieces than threads: the pool hands them out as threads come free,
// which evens out lists whose pieces cost more than others'.
constexpr size_t kPiecesPerThread = 4;
size_t max_pieces() { return kPiecesPerThread * TaskPool::shared().width(); }
// Long lists are read and walked in pieces of at least this many words
// side by side.
constexpr size_t kPieceWords = 16 * 1024;
// Lists read together in fewer words than this are read on the calling
// thread: waking the pool costs more than it saves below about half a
// MiB (a 2-thread search of 200 KiB of lists took 20-40% longer than one).
constexpr uint64_t kThreadsFromWords = 128 * 1024;
// The candidates come from the first list and only shrink. A list more
// than this many times longer than that is cheaper to search by id, a few
// of its texts per candidate, than to give a bit table of all its ids.
constexpr uint64_t kTableUpToTimesFirstList = 8;
// A single unit's list up to this many words is counted from one read, on
// the calling thread, without the columns a phrase match needs.
constexpr size_t kShortListWords = 16 * 1024;

bool is_single_unit(std::u16string_view s) {
  size_t n = 0, len = 0;
  for_each_unit(s, [&](size_t, size_t l) {
    ++n;
    len = l;
  });
  return n == 1 && len == s.size();
}

}  // namespace

void TextIndex::close() {
  postings_.close();
  detach_pair_file();
  deferred_pair_posting_file_.clear();
  single_code_.reset();
  word_units_ = 0;
  keys_.clear();
  sorted_.clear();
  word_storage_.reset();
  word_text_ = nullptr;
}

IndexStatus TextIndex::open(const std::string& word_file, const std::string& posting_file,
                            PairFileOpening pair_file) {
  close();
  try {
    status_ = read_word_file(word_file);
  } catch (const std::bad_alloc&) {
    status_ = IndexStatus::OutOfMemory;
  }
  if (status_ == IndexStatus::Ok && !postings_.open(posting_file)) status_ = IndexStatus::NoPostingFile;
  if (status_ != IndexStatus::Ok) close();
  else if (pair_file == PairFileOpening::kWhenNeeded) deferred_pair_posting_file_ = posting_file;
  else open_pair_file_for(posting_file);
  return status_;
}

IndexStatus TextIndex::read_word_file(const std::string& word_file) {
  // The whole word file in one read; its keys are then viewed where they lie.
  PostingFile words;
  if (!words.open(word_file)) return IndexStatus::NoWordFile;  // missing or empty
  // Entries address their keys with u32 unit offsets.
  if (words.file_size() / 2 > std::numeric_limits<uint32_t>::max()) return IndexStatus::Corrupt;
  const size_t units = static_cast<size_t>(words.file_size() / 2);
  // Read to the start of a page, as the file's first byte is (see
  // page_placement.h); one unit more, a 0 after the last.
  constexpr size_t kSpare = 1 + kPlacementSpare<char16_t>;
  word_storage_ = units < SIZE_MAX / 2 - kSpare ? scratch_array<char16_t>(units + kSpare) : nullptr;
  if (!word_storage_) return IndexStatus::OutOfMemory;
  word_text_ = at_page_offset_of(word_storage_.get(), 0);
  if (units > 0 && !words.read_bytes(0, units * 2, word_text_)) return IndexStatus::Corrupt;
  // The header as stored, before the units are put in native order.
  ByteCursor header(word_text_, units * 2);
  uint32_t version = 0, count = 0;
  if (!header.read_u32(version)) return IndexStatus::Corrupt;
  if (!kIndexVersions.known(version)) return IndexStatus::NoWordFile;
  if (!header.read_u32(count)) return IndexStatus::Corrupt;
  if (count == 0) return IndexStatus::NoWordFile;
  if (!header.fits(count, kWordEntryMinBytes)) return IndexStatus::Corrupt;
  char16_t* t = word_text_;
  if constexpr (std::endian::native == std::endian::big)
    for (size_t i = 0; i < units; ++i) t[i] = static_cast<char16_t>((t[i] >> 8) | (t[i] << 8));
  WordFileKeys keys;
  // The entries must take the file to its last byte: a count too low, or
  // another file in its place, would otherwise pass for an index that
  // lacks the units it does not reach.
  if (!walk_word_file(t, units, kWordFileHeaderBytes / 2, count, keys) || keys.end != units || words.file_size() % 2 != 0)
    return IndexStatus::Corrupt;
  keys_ = std::move(keys.starts);
  word_units_ = units;
  if (!keys.ascending) {
    // Sorted once, each entry's list ending at the next greater offset of
    // any entry (the lists' order in the file need not be the entries').
    std::vector<Entry> entries(count);
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) offsets[i] = (entries[i] = entry_at(i)).offset;
    std::sort(offsets.begin(), offsets.end());
    for (Entry& e : entries) {
      const auto next = std::upper_bound(offsets.begin(), offsets.end(), e.offset);
      e.ends_at_file_end = next == offsets.end();
      e.extent_end = e.ends_at_file_end ? 0 : *next;
    }
    keys_.clear();
    auto by_unit = [this](const Entry& a, const Entry& b) { return unit_of(a) < unit_of(b); };
    std::stable_sort(entries.begin(), entries.end(), by_unit);
    auto same = [this](const Entry& a, const Entry& b) { return unit_of(a) == unit_of(b); };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
    sorted_ = std::move(entries);
  }
  return IndexStatus::Ok;
}

std::u16string_view TextIndex::key_at(uint32_t unit_at) const {
  // Keys were checked to end within the file when it was opened.
  return {word_text_ + unit_at, word_key_length(word_text_, unit_at)};
}

TextIndex::Entry TextIndex::entry_at(size_t k) const {
  const std::u16string_view unit = key_at(keys_[k]);
  const char16_t* t = word_text_;
  auto u32_at = [t](size_t at) { return uint32_t{t[at]} | (uint32_t{t[at + 1]} << 16); };
  // Keys in order: the lists follow in the same order, so the next entry's
  // list is the next one in the file.
  const bool last = k + 1 == keys_.size();
  const uint32_t next = last ? 0 : u32_at(keys_[k + 1] + key_at(keys_[k + 1]).size() + 1);
  return {keys_[k], static_cast<uint32_t>(unit.size()), u32_at(keys_[k] + unit.size() + 1), next, last};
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

std::optional<uint32_t> TextIndex::code_of(std::u16string_view unit) const {
  if (single_code_ && unit.size() == 1) {
    const uint32_t code = single_code_[unit[0]];
    if (code == kNoUnitCode) return std::nullopt;
    return code;
  }
  if (!sorted_.empty()) {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), unit,
                               [this](const Entry& e, std::u16string_view u) { return unit_of(e) < u; });
    if (it != sorted_.end() && unit_of(*it) == unit) return static_cast<uint32_t>(it - sorted_.begin());
    return std::nullopt;
  }
  auto it = std::lower_bound(keys_.begin(), keys_.end(), unit,
                             [this](uint32_t at, std::u16string_view u) { return key_at(at) < u; });
  if (it == keys_.end() || key_at(*it) != unit) return std::nullopt;
  return static_cast<uint32_t>(it - keys_.begin());
}

uint64_t TextIndex::extent_bytes(const Entry& e) const {
  const uint64_t size = postings_.file_size();
  const uint64_t end = e.ends_at_file_end ? size : e.extent_end;
  if (e.offset >= end || end > size || (end - e.offset) % 4 != 0) return 0;
  return end - e.offset;
}

bool TextIndex::fetch(const std::vector<Entry>& entries, std::vector<PostingColumns>& out,
                      const PieceDone& first_piece_done) {
  const size_t piece_limit = max_pieces();
  TaskPool& pool = TaskPool::shared();
  out.clear();
  out.resize(entries.size());
  auto reader = [this](const Entry& e) {
    const PostingFile* file = &postings_;
    return [file, offset = uint64_t{e.offset}](size_t at, size_t count, uint32_t* dst) {
      return file->read(offset + uint64_t{at} * 4, count, dst);
    };
  };
  auto fail = [&] {
    out.clear();
    status_ = IndexStatus::Corrupt;
    return false;
  };
  const uint64_t first_bytes = entries.empty() ? 0 : extent_bytes(entries[0]);
  auto wants_table = [&](size_t i) {
    return i > 0 && extent_bytes(entries[i]) / kTableUpToTimesFirstList <= first_bytes;
  };
  std::vector<std::pair<size_t, size_t>> pieces;  // (list, piece)
  std::vector<PostingColumns::Reader> readers;
  uint64_t total_words = 0;
  for (const Entry& e : entries) total_words += extent_bytes(e) / 4;
  const bool on_this_thread = total_words < kThreadsFromWords;
  const size_t pieces_per_list = on_this_thread ? 1 : piece_limit;
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint64_t word_count = extent_bytes(entries[i]) / 4;
    if (word_count == 0 || word_count > std::numeric_limits<uint32_t>::max()) return fail();
    // The count was checked: only memory can fail here.
    if (!out[i].prepare(static_cast<size_t>(word_count), kPieceWords, pieces_per_list, entries[i].offset,
                        wants_table(i)))
      throw std::bad_alloc();
    readers.push_back(reader(entries[i]));
    for (size_t c = 0; c < out[i].pieces(); ++c) pieces.emplace_back(i, c);
  }
  auto run_piece = [&](size_t i, size_t c) {
    out[i].run_piece(c, readers[i]);
    if (i == 0 && first_piece_done) first_piece_done(out[0], c);
  };
  if (on_this_thread) {
    for (const auto& [i, c] : pieces) run_piece(i, c);
  } else {
    pool.run(pieces.size(), [&](size_t p) { run_piece(pieces[p].first, pieces[p].second); });
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (!out[i].finish()) return fail();
  return true;
}

TextIndex::Lookup TextIndex::lookup(std::u16string_view unit, PostingList& out) {
  out = PostingList();
  if (unit.empty() || !is_single_unit(unit)) return Lookup::InvalidKey;
  const std::optional<Entry> e = find(unit);
  if (!e) return Lookup::NotIndexed;
  std::vector<PostingColumns> lists;
  try {
    if (!fetch({*e}, lists)) return Lookup::Corrupt;
  } catch (const std::bad_alloc&) {
    status_ = IndexStatus::OutOfMemory;
    return Lookup::Corrupt;
  }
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
  using Group = Term;
  std::vector<Entry> units;
  for (size_t j = 0; j < n; ++j) {
    const std::optional<Entry> e = find(query.substr(spans[j].begin, spans[j].length));
    if (!e) {
      out = CandidateSet();  // a unit that is not indexed: no phrase
      return true;
    }
    units.push_back(*e);
  }
  std::vector<Group> groups;
  for (size_t j = n; j-- > 0;) {
    const uint32_t shift = static_cast<uint32_t>(n - 1 - j);
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.entry.unit_at == units[j].unit_at; });
    if (g == groups.end()) groups.push_back({units[j], {shift}});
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
    out = matched ? std::move(*matched) : out.filter_by_own_repeats({again.begin(), again.end()}, pool);
  }
  for (size_t g = 1; g < groups.size() && !out.empty(); ++g) out = out.filter(lists[g], groups[g].shifts, pool);
  return true;
}

std::optional<PostingList> TextIndex::search(std::u16string_view query, const SearchOptions& options) {
  try {
    return search_or_throw(query, options);
  } catch (const std::bad_alloc&) {
    status_ = IndexStatus::OutOfMemory;
    return std::nullopt;
  }
}

namespace {

// A set's texts in the posting file's layout, those outside the scope left
// out.
PostingList laid_out(const CandidateSet& found, const TextScope* scope) {
  PostingListBuilder b(1 + 2 * found.text_count() + static_cast<size_t>(found.total_positions()));
  const uint32_t* w = found.words();
  std::optional<TextScope::Walker> walker;
  if (scope) walker.emplace(*scope);
  for (const CandidateRange& g : found.ranges())
    for (size_t k = g.at; k < g.at + g.count; ++k) {
      const uint32_t* entry = w + found.heads()[k];
      if (walker && !walker->contains(entry[0])) continue;
      b.begin_text(entry[0]);
      std::copy_n(entry + 2, entry[1], b.tail());
      b.advance(entry[1]);
    }
  return b.finish();
}

}  // namespace

const TextIndex::PlanSet* TextIndex::planned(std::u16string_view query, const SearchOptions& options,
                                             bool counts_only) {
  if (!options.use_side_data || !has_pair_file()) return nullptr;
  PlanScratch& scratch = plan_scratch();
  if (planned_match(query, options, counts_only, scratch)) return &plan_found(scratch);
  if (options.explain) options.explain->clear();
  return nullptr;
}

std::optional<PostingList> TextIndex::search_or_throw(std::u16string_view query, const SearchOptions& options) {
  if (options.explain) options.explain->clear();
  const TextScope* scope = options.scope && !options.scope->everything() ? options.scope : nullptr;
  if (const PlanSet* found = planned(query, options, false)) {
    const PlanSet& plan = *found;
    PostingListBuilder b(1 + 2 * plan.size() + plan.ends.size());
    for (size_t i = 0; i < plan.size(); ++i) {
      b.begin_text(plan.ids[i]);
      std::copy(plan.ends.begin() + plan.starts[i], plan.ends.begin() + plan.starts[i + 1], b.tail());
      b.advance(plan.starts[i + 1] - plan.starts[i]);
    }
    return b.finish();
  }
  if (options.explain) explain_whole_lists(query, *options.explain);
  CandidateSet found;
  std::vector<PostingColumns> lists;
  if (!match(query, found, lists)) return std::nullopt;
  if (!scope && found.contiguous() && found.words()) {
    PostingList out;
    out.words_ = found.words();
    out.word_count_ = found.word_count();
    out.texts_ = found.text_count();
    out.storage_ = found.storage();
    return out;
  }
  // Built in ranges (or narrowed): laid out again without the gaps.
  return laid_out(found, scope);
}

bool TextIndex::search_counts(std::u16string_view query, SearchHits& out, const SearchOptions& options) {
  out.clear();
  if (options.explain) options.explain->clear();
  const TextScope* scope = options.scope && !options.scope->everything() ? options.scope : nullptr;
  try {
    if (const PlanSet* found = planned(query, options, true)) {
      hits_of(*found, out);
      return true;
    }
    if (options.explain) explain_whole_lists(query, *options.explain);
    if (short_unit_counts(query, out, scope)) return true;
    CandidateSet found;
    std::vector<PostingColumns> lists;
    if (!match(query, found, lists)) return false;
    if (scope) {
      // The counts of the texts kept, read where the match left them: a
      // scoped answer costs no more than the unscoped one.
      counts_in_scope(found, *scope, out);
      return true;
    }
    for (const CandidateRange& g : found.ranges())
      out.runs.push_back({found.words(), found.heads() + g.at, g.count});
    using Both = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;
    out.storage = std::make_shared<Both>(found.storage(), found.column_storage());
    out.text_count = static_cast<int64_t>(found.text_count());
    out.hit_count = static_cast<int64_t>(found.total_positions());
  } catch (const std::bad_alloc&) {
    status_ = IndexStatus::OutOfMemory;
    out.clear();
    return false;
  }
  return true;
}

void TextIndex::counts_in_scope(const CandidateSet& found, const TextScope& scope, SearchHits& out) {
  // Entries of (id, count) with a head each, as short_unit_counts lays
  // them out.
  std::vector<uint32_t> kept;
  uint64_t hits = 0;
  auto keep = [&](const uint32_t* e) {
    kept.push_back(e[0]);
    kept.push_back(e[1]);
    hits += e[1];
  };
  const auto id_at = [&found](size_t head) { return found.words()[found.heads()[head]]; };
  // A scope of few ranges among many texts is looked up range by range
  // (the ids ascend), so a small scope costs next to nothing; otherwise
  // every text is walked once.
  const size_t ranges = scope.ranges().size();
  if (ranges * 24 < found.text_count()) {
    for (const CandidateRange& g : found.ranges()) {
      size_t from = g.at;
      const size_t end = g.at + g.count;
      for (const auto& [first, last] : scope.ranges()) {
        size_t lo = from, hi = end;
        while (lo < hi) {
          const size_t mid = lo + (hi - lo) / 2;
          if (id_at(mid) < first) lo = mid + 1;
          else hi = mid;
        }
        for (from = lo; from < end && id_at(from) < last; ++from) keep(found.words() + found.heads()[from]);
        if (from == end) break;
      }
    }
  } else {
    TextScope::Walker in(scope);
    for (const CandidateRange& g : found.ranges()) {
      for (size_t k = 0; k < g.count; ++k) {
        const uint32_t* e = found.words() + found.heads()[g.at + k];
        if (in.contains(e[0])) keep(e);
      }
    }
  }
  const size_t texts = kept.size() / 2;
  auto block = std::shared_ptr<uint32_t[]>(new uint32_t[1 + 3 * texts + 1]);
  uint32_t* words = block.get();
  uint32_t* heads = words + 1 + 2 * texts;
  words[0] = static_cast<uint32_t>(texts);
  std::copy(kept.begin(), kept.end(), words + 1);
  for (size_t k = 0; k < texts; ++k) heads[k] = static_cast<uint32_t>(1 + 2 * k);
  out.clear();
  if (texts > 0) out.runs.push_back({words, heads, texts});
  out.storage = block;
  out.text_count = static_cast<int64_t>(texts);
  out.hit_count = static_cast<int64_t>(hits);
}

bool TextIndex::short_unit_counts(std::u16string_view query, SearchHits& out, const TextScope* scope) {
  // One unit with a short list: read in one go and walked as a list read
  // whole is (fetch, PostingColumns), the answer its entries' counts. A
  // list that does not walk is left to fetch, which says so.
  if (!is_single_unit(query)) return false;
  const std::optional<Entry> e = find(query);
  if (!e) return false;
  const uint64_t bytes = extent_bytes(*e);
  if (bytes < 4 || bytes > kShortListWords * 4) return false;
  const size_t n = static_cast<size_t>(bytes / 4);
  thread_local std::vector<uint32_t> buffer;
  buffer.resize(n);
  const uint32_t* w = buffer.data();
  if (!postings_.read(e->offset, n, buffer.data())) return false;
  const size_t texts = w[0];
  if (texts > (n - 1) / 2) return false;
  auto block = std::shared_ptr<uint32_t[]>(new uint32_t[1 + 3 * texts + 1]);
  uint32_t* words = block.get();
  uint32_t* heads = words + 1 + 2 * texts;
  words[0] = static_cast<uint32_t>(texts);
  size_t a = 1, kept = 0;
  uint64_t hits = 0;
  std::optional<TextScope::Walker> in;
  if (scope) in.emplace(*scope);
  int64_t last_id = -1;
  for (size_t k = 0; k < texts; ++k) {
    if (n - a < 2) return false;
    const uint32_t id = w[a], p = w[a + 1];
    if (p > n - a - 2 || static_cast<int64_t>(id) <= last_id) return false;
    last_id = id;
    a += 2 + size_t{p};
    // Outside the scope: walked over (the list is checked whole), not kept.
    if (in && !in->contains(id)) continue;
    words[1 + 2 * kept] = id;
    words[2 + 2 * kept] = p;
    ++kept;
    hits += p;
  }
  if (a != n) return false;
  // The heads follow the entries kept.
  heads = words + 1 + 2 * kept;
  for (size_t k = 0; k < kept; ++k) heads[k] = static_cast<uint32_t>(1 + 2 * k);
  words[0] = static_cast<uint32_t>(kept);
  out.clear();
  if (kept > 0) out.runs.push_back({words, heads, kept});
  out.storage = block;
  out.text_count = static_cast<int64_t>(kept);
  out.hit_count = static_cast<int64_t>(hits);
  return true;
}

void TextIndex::hits_of(const PlanSet& plan, SearchHits& out) {
  // The entries laid out as the posting file lays them (without their
  // positions when only the counts were read), with a head per text: what
  // a search of the lists hands back.
  const size_t texts = plan.size();
  const size_t word_count = 1 + 2 * texts + plan.ends.size();
  // One block: the words, then the heads.
  auto block = std::shared_ptr<uint32_t[]>(new uint32_t[word_count + texts + 1]);
  uint32_t* words = block.get();
  uint32_t* heads = words + word_count;
  size_t at = 0;
  words[at++] = static_cast<uint32_t>(texts);
  for (size_t i = 0; i < texts; ++i) {
    heads[i] = static_cast<uint32_t>(at);
    const uint32_t count = plan.starts[i + 1] - plan.starts[i];
    words[at++] = plan.ids[i];
    words[at++] = count;
    if (plan.counts_only) continue;
    std::copy_n(plan.ends.begin() + plan.starts[i], count, words + at);
    at += count;
  }
  if (texts > 0) out.runs.push_back({words, heads, texts});
  out.storage = block;
  out.text_count = static_cast<int64_t>(texts);
  out.hit_count = static_cast<int64_t>(plan.occurrences());
}

void TextIndex::explain_whole_lists(std::u16string_view query, PhraseExplain& explain) const {
  explain.clear();
  std::vector<uint32_t> seen;
  for (const UnitSpan& s : cut_units(query)) {
    const std::u16string_view unit = query.substr(s.begin, s.length);
    const std::optional<Entry> e = find(unit);
    if (!e) {
      // Not indexed: nothing is read at all.
      for (PhraseComponent& c : explain.components) c.read_bytes = 0;
      explain.read_bytes = 0;
      return;
    }
    if (std::find(seen.begin(), seen.end(), e->unit_at) != seen.end()) continue;
    seen.push_back(e->unit_at);
    PhraseComponent c;
    c.units = std::u16string(unit);
    c.estimated_bytes = c.read_bytes = extent_bytes(*e);
    explain.estimated_bytes += c.estimated_bytes;
    explain.read_bytes += c.read_bytes;
    explain.components.push_back(std::move(c));
  }
}

PhraseCost TextIndex::estimate(std::u16string_view query) const {
  PhraseCost cost;
  std::vector<Entry> units;
  std::vector<uint32_t> codes;
  for (const UnitSpan& s : cut_units(query)) {
    const std::u16string_view unit = query.substr(s.begin, s.length);
    const std::optional<Entry> e = find(unit);
    if (!e) {
      cost.absent = true;
      return cost;
    }
    units.push_back(*e);
    codes.push_back(code_of(unit).value_or(0));
  }
  if (units.empty()) {
    cost.absent = true;
    return cost;
  }
  auto whole_lists = [&] {
    cost.bytes = posting_bytes(query);
    cost.rarest_bytes = extent_bytes(*std::min_element(units.begin(), units.end(), [&](const Entry& a, const Entry& b) {
      return extent_bytes(a) < extent_bytes(b);
    }));
    return cost;
  };
  if (units.size() == 1 || !has_pair_file()) return whole_lists();
  // The rarest list, a pair's or a triple's, read whole, and a few entries
  // of each other list for each of its texts (at most the whole list).
  std::vector<PairIndex::Gram> pairs(units.size() - 1);
  std::vector<uint64_t> bytes, texts;
  for (size_t j = 0; j + 1 < units.size(); ++j) {
    const PairIndex::Find f = pairs_.pair(codes[j], codes[j + 1], pairs[j]);
    if (f == PairIndex::Find::Absent) {
      cost.absent = true;
      return cost;
    }
    if (f == PairIndex::Find::Unknown) return whole_lists();
    bytes.push_back(pairs[j].bytes);
    texts.push_back(pairs[j].texts);
  }
  for (size_t j = 0; j + 2 < units.size(); ++j) {
    PairIndex::Gram g;
    const PairIndex::Find f = pairs_.triple(pairs[j], pairs[j + 1].texts, codes[j + 2], g);
    if (f == PairIndex::Find::Absent) {
      cost.absent = true;
      return cost;
    }
    if (f == PairIndex::Find::Found) {
      bytes.push_back(g.bytes);
      texts.push_back(g.texts);
    }
  }
  const size_t rarest = static_cast<size_t>(std::min_element(texts.begin(), texts.end()) - texts.begin());
  cost.rarest_bytes = cost.bytes = bytes[rarest];
  for (size_t i = 0; i < bytes.size(); ++i)
    if (i != rarest) cost.bytes += std::min(bytes[i], texts[rarest] * uint64_t{pairs_.skip_step()} * 2);
  return cost;
}

}  // namespace corvel
