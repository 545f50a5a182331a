#include "corpus/index/pair_index_build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <span>

#include "corpus/base/checked_blocks.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/pair_build_tasks.h"
#include "corpus/index/pair_index.h"
#include "text/file_bytes.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

// The units laid out by place: the pairs of their lists are counted in one
// square table, and a unit with a short list is cheap to read as it is.
constexpr size_t kMaxUnits = 4096;
constexpr uint32_t kBlock = 128;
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

// The same walk by entry: at(id, word where the entry starts, its count).
template <typename At>
bool walk_entries(const std::vector<uint32_t>& w, At&& at) {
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
    if (!at(id, i, count)) return false;
    i += 2 + size_t{count};
  }
  return i == n;
}

// The units' lists are read twice (for the texts' reach, then for the
// places), a unit at a time into a buffer of the thread's own, rather than
// held all at once: together they are most of the posting file.
bool read_list(const TextIndex& index, const TextIndex::ListExtent& e, std::vector<uint32_t>& buffer) {
  if (e.bytes == 0 || e.bytes % 4 != 0) return false;
  buffer.resize(static_cast<size_t>(e.bytes / 4));
  return index.postings().read(e.offset, buffer.size(), buffer.data());
}

// What one thread gathers while it walks lists for the texts' reach.
struct ThreadReach {
  std::vector<uint32_t> reach;  // per text id: last position + 1
  uint64_t positions = 0;
  bool ok = true;
};

// Calls fn(text, position, cell) for each place whose unit and the one
// before it are both coded, the unit before coded in [lo, hi), in text
// order: the cells of a run of rows are each met in the order a walk of
// every row would meet them.
template <typename Fn>
void for_each_pair_in_rows(const std::vector<uint16_t>& code, const std::vector<uint64_t>& base,
                           const std::vector<uint32_t>& reach, size_t side, size_t lo, size_t hi, Fn&& fn) {
  const uint32_t first = static_cast<uint32_t>(lo), width = static_cast<uint32_t>(hi - lo);
  for (size_t t = 0; t < reach.size(); ++t) {
    const uint16_t* c = code.data() + base[t];
    for (uint32_t p = 1; p < reach[t]; ++p)
      if (uint32_t{c[p - 1]} - first < width && c[p] != 0)
        fn(static_cast<uint32_t>(t), p, size_t{c[p - 1]} * side + c[p]);
  }
}

// Where the file's bytes go, in order: begin() once with the file's size,
// then write() until they are all given. Nothing when there is no file.
class PairSink {
 public:
  virtual ~PairSink() = default;
  virtual void begin(uint64_t total) = 0;
  virtual void write(const uint8_t* bytes, size_t count) = 0;
};

class BufferSink final : public PairSink {
 public:
  explicit BufferSink(std::vector<uint8_t>& out) : out_(out) {}
  void begin(uint64_t total) override { out_.reserve(static_cast<size_t>(total)); }
  void write(const uint8_t* bytes, size_t count) override { out_.insert(out_.end(), bytes, bytes + count); }

 private:
  std::vector<uint8_t>& out_;
};

// Straight to the file: the lists are never all in memory at once.
class FileSink final : public PairSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {}
  void begin(uint64_t) override { file_.emplace(path_); }
  void write(const uint8_t* bytes, size_t count) override { file_->write(std::span<const uint8_t>(bytes, count)); }
  bool began() const { return file_.has_value(); }
  bool commit() { return file_->commit(); }

 private:
  std::string path_;
  std::optional<AtomicFileWriter> file_;
};

// One build of a pair file, step by step; each step leaves what the next
// ones need in the members and frees what none of them needs.
class PairFileBuild {
 public:
  PairFileBuild(const TextIndex& index, const PairBuildLimits& limits)
      : index_(index),
        limits_(limits),
        threads_(std::max<size_t>(1, limits.threads)),
        max_bytes_(limits.max_bytes == 0 ? index.posting_file_size() / 2 : limits.max_bytes) {}

  // False when the index's lists are not as they must be; true with no
  // bytes given to the sink when no unit is worth side data.
  bool run(PairSink& sink, PairBuildFigures* figures) {
    if (figures) *figures = {};
    if (!index_.is_open()) return false;
    const std::optional<uint64_t> fingerprint = index_fingerprint(index_);
    if (!fingerprint) return false;
    fingerprint_ = *fingerprint;
    extents_ = index_.list_extents();
    choose_coded_units();
    if (!gather_skips()) return false;
    if (k_units_ > 0) {
      if (!measure_reach() || !lay_out_places()) return false;
      count_pairs();
      rank_pairs();
      set_pair_bits();
      fill_triple_filter();
    }
    if (skip_of_.empty() && k_units_ == 0) return true;
    keep_within_budget();
    lay_out_file();
    write_file(sink);
    if (figures) *figures = {k_units_, cells_.size(), skip_units_, skip_bytes_, total_};
    return true;
  }

 private:
  // The units with the longest lists, coded 1 .. K by place.
  void choose_coded_units() {
    order_.resize(extents_.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return extents_[a].bytes > extents_[b].bytes; });
    while (k_units_ < order_.size() && k_units_ < kMaxUnits && extents_[order_[k_units_]].bytes >= limits_.min_list_bytes)
      ++k_units_;
    side_ = k_units_ + 1;
    code_of_extent_.assign(extents_.size(), kNoCode);
    for (size_t c = 0; c < k_units_; ++c) code_of_extent_[order_[c]] = static_cast<uint32_t>(c);
  }

  // Every list long enough to hold skip_from_steps steps, read and walked:
  // its text count, and the id and word of every k-th entry. Coded units
  // are read too, for their text counts.
  bool gather_skips() {
    const uint32_t step = std::max<uint32_t>(1, limits_.skip_step);
    const uint64_t from_texts = uint64_t{step} * limits_.skip_from_steps;
    texts_of_extent_.assign(extents_.size(), 0);
    skip_of_.assign(extents_.size(), {});
    std::vector<size_t> wanted;
    for (size_t i = 0; i < extents_.size(); ++i)
      if (code_of_extent_[i] != kNoCode || extents_[i].bytes >= 4 + 12 * from_texts) wanted.push_back(i);
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    run_tasks(threads_, threads_, [&](size_t) {
      std::vector<uint32_t> buffer;
      for (size_t c; ok.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < wanted.size();) {
        const size_t i = wanted[c];
        if (!read_list(index_, extents_[i], buffer)) {
          ok = false;
          return;
        }
        std::vector<PairIndex::Skip> skips;
        size_t rank = 0, at = 1;
        const bool walked = walk_entries(buffer, [&](uint32_t id, size_t word, uint32_t count) {
          if (rank++ % step == 0) skips.push_back({id, static_cast<uint32_t>(word)});
          at = word + 2 + count;
          return true;
        });
        if (!walked || at != buffer.size()) {
          ok = false;
          return;
        }
        texts_of_extent_[i] = buffer[0];
        if (buffer[0] >= from_texts) skip_of_[i] = std::move(skips);
      }
    });
    if (!ok) return false;
    skip_step_ = step;
    for (const auto& s : skip_of_)
      if (!s.empty()) {
        ++skip_units_;
        skip_bytes_ += 8 * s.size();
      }
    if (skip_units_ == 0) skip_of_.clear();
    return true;
  }

  // How far each text reaches (its last position + 1), over the coded
  // units' lists, per thread and then the furthest of them.
  bool measure_reach() {
    std::vector<ThreadReach> shares(std::min(threads_, k_units_));
    std::atomic<size_t> next_unit{0};
    run_tasks(shares.size(), shares.size(), [&](size_t j) {
      ThreadReach& mine = shares[j];
      std::vector<uint32_t> buffer;
      for (size_t c; mine.ok && (c = next_unit.fetch_add(1)) < k_units_;) {
        mine.ok = read_list(index_, extents_[order_[c]], buffer) && walk_list(buffer, [&](uint32_t id, uint32_t pos) {
                    if (id >= mine.reach.size()) {
                      if (id > std::numeric_limits<uint32_t>::max() - 1) return false;
                      mine.reach.resize(size_t{id} + 1, 0);
                    }
                    if (pos == std::numeric_limits<uint32_t>::max()) return false;
                    mine.reach[id] = std::max(mine.reach[id], pos + 1);
                    ++mine.positions;
                    return true;
                  });
      }
    });
    for (const ThreadReach& mine : shares) {
      if (!mine.ok) return false;
      positions_ += mine.positions;
      if (mine.reach.size() > reach_.size()) reach_.resize(mine.reach.size(), 0);
      for (size_t t = 0; t < mine.reach.size(); ++t) reach_[t] = std::max(reach_[t], mine.reach[t]);
    }
    base_.assign(reach_.size() + 1, 0);
    for (size_t t = 0; t < reach_.size(); ++t) base_[t + 1] = base_[t] + reach_[t];
    // Places are dense in a sound index; far more places than positions
    // would be a damaged one asking for memory it does not need.
    return base_.back() <= 4 * positions_ + (uint64_t{1} << 20);
  }

  // The code of the unit at every place of every text (0: not coded).
  bool lay_out_places() {
    code_.assign(static_cast<size_t>(base_.back()), 0);
    // Each unit writes its own places; two units in one place (not an
    // index) show as fewer coded places than positions walked.
    std::atomic<size_t> next_unit{0};
    std::atomic<bool> ok{true};
    run_tasks(threads_, threads_, [&](size_t) {
      std::vector<uint32_t> buffer;
      for (size_t c; ok.load(std::memory_order_relaxed) && (c = next_unit.fetch_add(1)) < k_units_;) {
        const uint16_t value = static_cast<uint16_t>(c + 1);
        if (!read_list(index_, extents_[order_[c]], buffer) || !walk_list(buffer, [&](uint32_t id, uint32_t pos) {
              if (id >= reach_.size() || pos >= reach_[id]) return false;
              std::atomic_ref<uint16_t>(code_[static_cast<size_t>(base_[id] + pos)]).store(value, std::memory_order_relaxed);
              return true;
            }))
          ok = false;
      }
    });
    if (!ok) return false;
    const size_t chunks = threads_ * 4;
    std::vector<uint64_t> coded_in(chunks, 0);
    run_tasks(chunks, threads_, [&](size_t j) {
      const size_t from = code_.size() * j / chunks, to = code_.size() * (j + 1) / chunks;
      coded_in[j] = static_cast<uint64_t>(std::count_if(code_.begin() + from, code_.begin() + to, [](uint16_t v) { return v != 0; }));
    });
    return std::accumulate(coded_in.begin(), coded_in.end(), uint64_t{0}) == positions_;
  }

  // Each pair's places and texts, counted in text order. The rows (the
  // code of a pair's first unit) are cut into runs of about equal work, a
  // task each: a task walks every text but keeps only the pairs of its own
  // rows, whose cells no other task touches. A cell met in the text being
  // walked carries a mark in its count's top bit, taken off again when the
  // next text starts: no count comes near that bit, as the word file's u32
  // offsets keep a posting file under 2^30 positions.
  void count_pairs() {
    const size_t row_tasks = threads_ == 1 ? 1 : threads_ * 2;
    std::vector<uint64_t> weight(side_, 0);
    for (size_t c = 1; c <= k_units_; ++c) weight[c] = extents_[order_[c - 1]].bytes;
    rows_ = pair_build::weighted_runs(weight, row_tasks);
    places_.assign(side_ * side_, 0);
    texts_.assign(side_ * side_, 0);
    constexpr uint32_t kMet = uint32_t{1} << 31;
    run_tasks(rows_.size() - 1, threads_, [&](size_t j) {
      std::vector<size_t> met;
      uint32_t text = 0;
      for_each_pair_in_rows(code_, base_, reach_, side_, rows_[j], rows_[j + 1], [&](uint32_t t, uint32_t, size_t cell) {
        if (t != text) {
          for (size_t m : met) places_[m] &= ~kMet;
          met.clear();
          text = t;
        }
        if (!(places_[cell] & kMet)) {
          places_[cell] |= kMet;
          met.push_back(cell);
          ++texts_[cell];
        }
        ++places_[cell];
      });
      for (size_t m : met) places_[m] &= ~kMet;
    });
  }

  uint64_t words_of(size_t cell) const { return 1 + 2 * uint64_t{texts_[cell]} + places_[cell]; }
  uint64_t unit_words(size_t code_value) const { return extents_[order_[code_value - 1]].bytes / 4; }

  // The pairs by words saved where they are used (the shorter of their
  // units' lists read instead of theirs), most first, and among equals by
  // cell; a pair whose list is nearly as long saves nothing and is left
  // out. Gathered and sorted a run of rows per task, then merged.
  void rank_pairs() {
    auto saving = [&](size_t cell) {
      return double(std::min(unit_words(cell / side_), unit_words(cell % side_))) / double(words_of(cell));
    };
    auto saved_words = [&](size_t cell) {
      return std::min(unit_words(cell / side_), unit_words(cell % side_)) - words_of(cell);
    };
    const size_t runs = rows_.size() - 1;
    std::vector<std::vector<std::pair<uint64_t, size_t>>> by_run(runs);
    auto before = [](const std::pair<uint64_t, size_t>& a, const std::pair<uint64_t, size_t>& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    run_tasks(runs, threads_, [&](size_t j) {
      for (size_t cell = rows_[j] * side_; cell < rows_[j + 1] * side_; ++cell)
        if (places_[cell] > 0 && saving(cell) >= kMinSaving) by_run[j].emplace_back(saved_words(cell), cell);
      std::sort(by_run[j].begin(), by_run[j].end(), before);
    });
    while (by_run.size() > 1) {
      std::vector<std::vector<std::pair<uint64_t, size_t>>> merged((by_run.size() + 1) / 2);
      run_tasks(merged.size(), threads_, [&](size_t j) {
        if (2 * j + 1 == by_run.size()) {
          merged[j] = std::move(by_run[2 * j]);
          return;
        }
        const auto& a = by_run[2 * j];
        const auto& b = by_run[2 * j + 1];
        merged[j].resize(a.size() + b.size());
        std::merge(a.begin(), a.end(), b.begin(), b.end(), merged[j].begin(), before);
        std::vector<std::pair<uint64_t, size_t>>().swap(by_run[2 * j]);
        std::vector<std::pair<uint64_t, size_t>>().swap(by_run[2 * j + 1]);
      });
      by_run = std::move(merged);
    }
    if (!by_run.empty()) ranked_ = std::move(by_run[0]);
  }

  // A bit for every pair of coded units that occurs.
  void set_pair_bits() {
    const uint64_t coded = k_units_;
    bits_.assign(static_cast<size_t>((coded * coded + 31) / 32 * 4), 0);
    for (size_t a = 1; a <= k_units_; ++a)
      for (size_t b = 1; b <= k_units_; ++b)
        if (places_[a * side_ + b] > 0) {
          const uint64_t bit = (a - 1) * coded + (b - 1);
          bits_[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
        }
  }

  // The triples of coded units in a row, in a filter of about four bits
  // for each place that ends one. The texts are cut into runs a task each;
  // the filter's bits are only ever set, so the order the tasks set them
  // in leaves the same filter.
  void fill_triple_filter() {
    const size_t text_tasks = std::max<size_t>(1, std::min(reach_.size(), threads_ == 1 ? size_t{1} : threads_ * 4));
    auto text_run = [&](size_t j) {
      return std::pair<size_t, size_t>{reach_.size() * j / text_tasks, reach_.size() * (j + 1) / text_tasks};
    };
    std::vector<uint64_t> in_run(text_tasks, 0);
    run_tasks(text_tasks, threads_, [&](size_t j) {
      const auto [from, to] = text_run(j);
      uint64_t n = 0;
      for (size_t t = from; t < to; ++t) {
        const uint16_t* c = code_.data() + base_[t];
        for (uint32_t p = 2; p < reach_[t]; ++p) n += c[p] != 0 && c[p - 1] != 0 && c[p - 2] != 0;
      }
      in_run[j] = n;
    });
    const uint64_t triple_places = std::accumulate(in_run.begin(), in_run.end(), uint64_t{0});
    filter_blocks_ = std::max<uint64_t>(1, triple_places * 4 / (kTripleBlockBytes * 8));
    filter_.assign(static_cast<size_t>(filter_blocks_ * kTripleBlockBytes), 0);
    run_tasks(text_tasks, threads_, [&](size_t j) {
      const auto [from, to] = text_run(j);
      for (size_t t = from; t < to; ++t) {
        const uint16_t* c = code_.data() + base_[t];
        for (uint32_t p = 2; p < reach_[t]; ++p) {
          if (c[p] == 0 || c[p - 1] == 0 || c[p - 2] == 0) continue;
          const TripleBits tb = triple_filter_bits(c[p - 2] - 1u, c[p - 1] - 1u, c[p] - 1u, filter_blocks_);
          uint8_t* block = filter_.data() + tb.block * kTripleBlockBytes;
          for (uint16_t bit : tb.bits)
            std::atomic_ref<uint8_t>(block[bit / 8]).fetch_or(static_cast<uint8_t>(1u << (bit % 8)), std::memory_order_relaxed);
        }
      }
    });
  }

  static uint64_t chunks_of(uint64_t bytes) { return (bytes + kPairChunkBytes - 1) / kPairChunkBytes; }
  uint64_t table_bytes(uint64_t regions) const { return 4 + BlockTable::kRecordBytes * regions + 8; }

  // The pairs that fit, best first, with everything else the file holds
  // counted before them; then sorted by key, the order of the file.
  void keep_within_budget() {
    unit_rows_ = 0;
    for (size_t i = 0; i < extents_.size(); ++i)
      if (code_of_extent_[i] != kNoCode || (!skip_of_.empty() && !skip_of_[i].empty())) ++unit_rows_;
    const uint64_t fixed_regions = 3 + chunks_of(bits_.size()) + chunks_of(filter_.size()) + skip_units_;
    uint64_t total = kPairHeaderBytes + kPairUnitBytes * unit_rows_ + bits_.size() + filter_.size() + skip_bytes_ +
                     table_bytes(fixed_regions);
    size_t kept = 0;
    for (; kept < ranked_.size(); ++kept) {
      // An entry, its list, and per block's worth of entries a block key
      // and the block's row in the table.
      const uint64_t more = kPairEntryBytes + 4 * words_of(ranked_[kept].second) +
                            (kept % kBlock == 0 ? 8 + BlockTable::kRecordBytes : 0);
      if (total + more > max_bytes_) break;
      total += more;
    }
    cells_.resize(kept);
    for (size_t r = 0; r < kept; ++r) cells_[r] = ranked_[r].second;
    std::vector<std::pair<uint64_t, size_t>>().swap(ranked_);
    std::sort(cells_.begin(), cells_.end(), [&](size_t a, size_t b) { return key_of(a) < key_of(b); });
  }

  uint32_t unit_at(size_t code_value) const { return extents_[order_[code_value - 1]].unit_at; }
  uint64_t key_of(size_t cell) const { return pair_key(unit_at(cell / side_), unit_at(cell % side_)); }

  // Where every list and region goes; the lists right after the header,
  // the regions after them, the block table last.
  void lay_out_file() {
    list_at_.resize(cells_.size() + 1);
    uint64_t at = kPairHeaderBytes;
    for (size_t r = 0; r < cells_.size(); ++r) {
      list_at_[r] = at;
      at += 4 * words_of(cells_[r]);
    }
    list_at_[cells_.size()] = at;
    regions_at_ = at;
    const uint64_t blocks = (cells_.size() + kBlock - 1) / kBlock;
    region_count_ = 3 + blocks + chunks_of(bits_.size()) + chunks_of(filter_.size()) + skip_units_;
    table_at_ = regions_at_ + kPairUnitBytes * unit_rows_ + 8 * blocks + kPairEntryBytes * cells_.size() + bits_.size() +
                filter_.size() + skip_bytes_;
    total_ = table_at_ + table_bytes(region_count_);
  }

  void write_file(PairSink& sink) {
    sink.begin(total_);
    BlockTable table;
    std::vector<uint8_t> header(kPairHeaderBytes, 0);
    uint8_t* o = header.data();
    std::memcpy(o, kPairFileMagic, 8);
    put32(o + 8, kPairFileVersion);
    put32(o + 12, skip_step_ == 0 ? 1 : skip_step_);
    put64(o + 16, fingerprint_);
    put64(o + 24, total_);
    put64(o + 32, table_at_);
    put32(o + 40, static_cast<uint32_t>(k_units_));
    put32(o + 44, kBlock);
    put64(o + 48, cells_.size());
    put64(o + 56, filter_blocks_);
    table.add(0, header);
    sink.write(header.data(), header.size());
    const std::vector<uint64_t> list_hash = write_lists(sink);
    uint64_t at = regions_at_;
    auto region = [&](const std::vector<uint8_t>& bytes) {
      table.add(at, bytes);
      sink.write(bytes.data(), bytes.size());
      at += bytes.size();
    };
    region(units_region());
    region(block_keys_region());
    for (size_t first = 0; first < cells_.size(); first += kBlock) region(entry_block(first, list_hash));
    auto chunked = [&](const std::vector<uint8_t>& bytes) {
      for (size_t c = 0; c < bytes.size(); c += kPairChunkBytes)
        region(std::vector<uint8_t>(bytes.begin() + c, bytes.begin() + std::min(bytes.size(), c + size_t{kPairChunkBytes})));
    };
    chunked(bits_);
    chunked(filter_);
    for (const size_t i : unit_rows()) {
      if (skip_of_.empty() || skip_of_[i].empty()) continue;
      std::vector<uint8_t> bytes(8 * skip_of_[i].size());
      for (size_t j = 0; j < skip_of_[i].size(); ++j) {
        put32(bytes.data() + 8 * j, skip_of_[i][j].text_id);
        put32(bytes.data() + 8 * j + 4, skip_of_[i][j].word);
      }
      region(bytes);
    }
    std::vector<uint8_t> stored;
    table.append_to(stored);
    sink.write(stored.data(), stored.size());
  }

  // The units the file knows, by where their keys start.
  std::vector<size_t> unit_rows() const {
    std::vector<size_t> rows;
    for (size_t i = 0; i < extents_.size(); ++i)
      if (code_of_extent_[i] != kNoCode || (!skip_of_.empty() && !skip_of_[i].empty())) rows.push_back(i);
    std::sort(rows.begin(), rows.end(), [&](size_t a, size_t b) { return extents_[a].unit_at < extents_[b].unit_at; });
    return rows;
  }

  std::vector<uint8_t> units_region() const {
    const std::vector<size_t> rows = unit_rows();
    std::vector<uint8_t> bytes(kPairUnitBytes * rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      const size_t i = rows[r];
      uint8_t* u = bytes.data() + kPairUnitBytes * r;
      put32(u, extents_[i].unit_at);
      put32(u + 4, texts_of_extent_[i]);
      put32(u + 8, skip_of_.empty() ? 0 : static_cast<uint32_t>(skip_of_[i].size()));
      put32(u + 12, code_of_extent_[i]);
    }
    return bytes;
  }

  std::vector<uint8_t> block_keys_region() const {
    std::vector<uint8_t> bytes(8 * ((cells_.size() + kBlock - 1) / kBlock));
    for (size_t r = 0; r < cells_.size(); r += kBlock) put64(bytes.data() + 8 * (r / kBlock), key_of(cells_[r]));
    return bytes;
  }

  std::vector<uint8_t> entry_block(size_t first, const std::vector<uint64_t>& list_hash) const {
    const size_t n = std::min<size_t>(kBlock, cells_.size() - first);
    std::vector<uint8_t> bytes(kPairEntryBytes * n);
    for (size_t k = 0; k < n; ++k) {
      const size_t r = first + k, cell = cells_[r];
      uint8_t* e = bytes.data() + kPairEntryBytes * k;
      put32(e, unit_at(cell / side_));
      put32(e + 4, unit_at(cell % side_));
      put64(e + 8, list_at_[r]);
      put32(e + 16, static_cast<uint32_t>((list_at_[r + 1] - list_at_[r]) / 4));
      put32(e + 20, texts_[cell]);
      put64(e + 24, list_hash[r]);
    }
    return bytes;
  }

  // The kept pairs' lists, in key order, each hashed as it goes out. The
  // kept pairs of one first unit are neighbours in the file (their keys
  // share its half), so runs of whole rows taken in key order make runs of
  // lists one after another: a task fills one run's lists in a buffer of
  // its own, counted afresh per pair in its list's words, and the buffers
  // go to the sink in order, a batch of runs at a time.
  std::vector<uint64_t> write_lists(PairSink& sink) {
    std::vector<uint64_t> list_hash(cells_.size(), 0);
    if (cells_.empty()) return list_hash;
    // `places_` now names a cell's rank among the kept pairs, plus one.
    std::fill(places_.begin(), places_.end(), 0);
    for (size_t r = 0; r < cells_.size(); ++r) places_[cells_[r]] = static_cast<uint32_t>(r + 1);
    constexpr uint32_t kNoRun = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> run_of_row(side_, kNoRun);
    std::vector<size_t> run_first{0};  // the first rank of each run
    const size_t runs_wanted = threads_ == 1 ? 1 : threads_ * 4;
    const uint64_t lists_at = list_at_[0], list_bytes = list_at_.back() - lists_at;
    for (size_t r = 0; r < cells_.size(); ++r) {
      const size_t row = cells_[r] / side_;
      if (r > 0 && row != cells_[r - 1] / side_ && (list_at_[r] - lists_at) * runs_wanted >= list_bytes * run_first.size())
        run_first.push_back(r);
      run_of_row[row] = static_cast<uint32_t>(run_first.size() - 1);
    }
    run_first.push_back(cells_.size());
    const size_t runs = run_first.size() - 1;
    std::vector<uint32_t> last_text(cells_.size(), 0), in_text(cells_.size(), 0);
    std::vector<uint64_t> cursor(cells_.size()), count_at(cells_.size(), 0);
    for (size_t batch = 0; batch < runs; batch += threads_) {
      const size_t batch_end = std::min(runs, batch + threads_);
      std::vector<std::vector<uint8_t>> filled(batch_end - batch);
      run_tasks(filled.size(), threads_, [&](size_t j) {
        const size_t run = batch + j;
        const uint64_t from = list_at_[run_first[run]];
        std::vector<uint8_t>& buffer = filled[j];
        buffer.assign(static_cast<size_t>(list_at_[run_first[run + 1]] - from), 0);
        uint8_t* b = buffer.data() - from;  // addressed by file offset
        for (size_t r = run_first[run]; r < run_first[run + 1]; ++r) {
          put32(b + list_at_[r], texts_[cells_[r]]);
          cursor[r] = list_at_[r] + 4;
        }
        for (size_t t = 0; t < reach_.size(); ++t) {
          const uint16_t* c = code_.data() + base_[t];
          for (uint32_t p = 1; p < reach_[t]; ++p) {
            if (c[p] == 0 || run_of_row[c[p - 1]] != run) continue;
            const uint32_t rank = places_[size_t{c[p - 1]} * side_ + c[p]];
            if (rank == 0) continue;
            const size_t r = rank - 1;
            if (count_at[r] == 0 || last_text[r] != t) {
              if (count_at[r] != 0) put32(b + count_at[r], in_text[r]);
              put32(b + cursor[r], static_cast<uint32_t>(t));
              count_at[r] = cursor[r] + 4;
              cursor[r] += 8;
              in_text[r] = 0;
              last_text[r] = static_cast<uint32_t>(t);
            }
            put32(b + cursor[r], p);
            cursor[r] += 4;
            ++in_text[r];
          }
        }
        for (size_t r = run_first[run]; r < run_first[run + 1]; ++r) {
          if (count_at[r] != 0) put32(b + count_at[r], in_text[r]);
          list_hash[r] = hash_bytes(b + list_at_[r], static_cast<size_t>(list_at_[r + 1] - list_at_[r]));
        }
      });
      for (std::vector<uint8_t>& buffer : filled) {
        sink.write(buffer.data(), buffer.size());
        std::vector<uint8_t>().swap(buffer);
      }
    }
    return list_hash;
  }

  const TextIndex& index_;
  const PairBuildLimits limits_;
  const size_t threads_;
  const uint64_t max_bytes_;
  uint64_t fingerprint_ = 0;
  std::vector<TextIndex::ListExtent> extents_;
  std::vector<size_t> order_;             // extents by list size, longest first
  std::vector<uint32_t> code_of_extent_;  // 0-based code, or kNoCode
  size_t k_units_ = 0, side_ = 1;
  std::vector<uint32_t> texts_of_extent_;
  std::vector<std::vector<PairIndex::Skip>> skip_of_;  // per extent; empty when no unit has any
  uint32_t skip_step_ = 0;
  uint64_t skip_units_ = 0, skip_bytes_ = 0;
  std::vector<uint32_t> reach_;
  std::vector<uint64_t> base_;
  uint64_t positions_ = 0;
  std::vector<uint16_t> code_;
  std::vector<size_t> rows_;
  std::vector<uint32_t> places_, texts_;
  std::vector<std::pair<uint64_t, size_t>> ranked_;  // (words saved, cell)
  std::vector<uint8_t> bits_, filter_;
  uint64_t filter_blocks_ = 0;
  std::vector<size_t> cells_;  // the kept pairs, by key
  uint64_t unit_rows_ = 0;
  std::vector<uint64_t> list_at_;
  uint64_t regions_at_ = 0, region_count_ = 0, table_at_ = 0, total_ = 0;
};

bool build_or_throw(const TextIndex& index, PairSink& sink, PairBuildFigures* figures,
                    const PairBuildLimits& limits) {
  PairFileBuild build(index, limits);
  return build.run(sink, figures);
}

}  // namespace

bool build_pair_file(const TextIndex& index, std::vector<uint8_t>& out, PairBuildFigures* figures,
                     const PairBuildLimits& limits) {
  out.clear();
  try {
    BufferSink sink(out);
    if (build_or_throw(index, sink, figures, limits)) return true;
  } catch (const std::bad_alloc&) {
  }
  out.clear();
  return false;
}

bool write_pair_file(const std::string& word_file, const std::string& posting_file, const std::string& out_path,
                     std::string* error, PairBuildFigures* figures, const PairBuildLimits& limits) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  TextIndex index;
  if (index.open(word_file, posting_file) != IndexStatus::Ok) return fail("cannot open the index " + posting_file);
  FileSink sink(out_path);
  bool built = false;
  try {
    built = build_or_throw(index, sink, figures, limits);
  } catch (const std::bad_alloc&) {
  }
  if (!built) return fail("cannot build a pair file for " + posting_file);
  if (!sink.began()) return true;
  if (!sink.commit()) return fail("cannot write " + out_path);
  return true;
}

}  // namespace corvel
