#include "corpus/index/pair_index_build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <span>

#include "corpus/index/pair_build_tasks.h"
#include "corpus/index/pair_index.h"
#include "text/file_bytes.h"
#include "corpus/index/text_index.h"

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

bool build_or_throw(const TextIndex& index, PairSink& sink, PairBuildFigures* figures,
                    const PairBuildLimits& limits) {
  if (figures) *figures = {};
  if (!index.is_open()) return false;
  const size_t threads = std::max<size_t>(1, limits.threads);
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

  // Their lists, read and checked; how far each text reaches, per thread
  // and then the furthest of them.
  std::vector<uint32_t> reach;
  uint64_t positions = 0;
  {
    std::vector<ThreadReach> shares(std::min(threads, k_units));
    std::atomic<size_t> next_unit{0};
    run_tasks(shares.size(), shares.size(), [&](size_t j) {
      ThreadReach& mine = shares[j];
      std::vector<uint32_t> buffer;
      for (size_t c; mine.ok && (c = next_unit.fetch_add(1)) < k_units;) {
        mine.ok = read_list(index, extents[order[c]], buffer) && walk_list(buffer, [&](uint32_t id, uint32_t pos) {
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
      positions += mine.positions;
      if (mine.reach.size() > reach.size()) reach.resize(mine.reach.size(), 0);
      for (size_t t = 0; t < mine.reach.size(); ++t) reach[t] = std::max(reach[t], mine.reach[t]);
    }
  }
  std::vector<uint64_t> base(reach.size() + 1, 0);
  for (size_t t = 0; t < reach.size(); ++t) base[t + 1] = base[t] + reach[t];
  // Places are dense in a sound index; far more places than positions
  // would be a damaged one asking for memory it does not need.
  if (base.back() > 4 * positions + (uint64_t{1} << 20)) return false;
  std::vector<uint16_t> code(static_cast<size_t>(base.back()), 0);
  {
    // Each unit writes its own places; two units in one place (not an
    // index) show as fewer coded places than positions walked.
    std::atomic<size_t> next_unit{0};
    std::atomic<bool> ok{true};
    run_tasks(threads, threads, [&](size_t) {
      std::vector<uint32_t> buffer;
      for (size_t c; ok.load(std::memory_order_relaxed) && (c = next_unit.fetch_add(1)) < k_units;) {
        const uint16_t value = static_cast<uint16_t>(c + 1);
        if (!read_list(index, extents[order[c]], buffer) || !walk_list(buffer, [&](uint32_t id, uint32_t pos) {
              if (id >= reach.size() || pos >= reach[id]) return false;
              std::atomic_ref<uint16_t>(code[static_cast<size_t>(base[id] + pos)])
                  .store(value, std::memory_order_relaxed);
              return true;
            }))
          ok = false;
      }
    });
    if (!ok) return false;
    const size_t chunks = threads * 4;
    std::vector<uint64_t> coded_in(chunks, 0);
    run_tasks(chunks, threads, [&](size_t j) {
      const size_t from = code.size() * j / chunks, to = code.size() * (j + 1) / chunks;
      coded_in[j] = static_cast<uint64_t>(std::count_if(code.begin() + from, code.begin() + to,
                                                        [](uint16_t v) { return v != 0; }));
    });
    if (std::accumulate(coded_in.begin(), coded_in.end(), uint64_t{0}) != positions) return false;
  }

  // The rows (the code of a pair's first unit) cut into runs of about
  // equal work, a task each: a task walks every text but keeps only the
  // pairs of its own rows, whose cells no other task touches.
  const size_t row_tasks = threads == 1 ? 1 : threads * 2;
  std::vector<size_t> rows;
  {
    std::vector<uint64_t> weight(side, 0);
    for (size_t c = 1; c <= k_units; ++c) weight[c] = extents[order[c - 1]].bytes;
    rows = pair_build::weighted_runs(weight, row_tasks);
  }
  // Each pair's places and texts, counted in text order. A cell met in
  // the text being walked carries a mark in its count's top bit, taken off
  // again when the next text starts: no count comes near that bit, as the
  // word file's u32 offsets keep a posting file under 2^30 positions.
  std::vector<uint32_t> places(side * side, 0), texts(side * side, 0);
  {
    constexpr uint32_t kMet = uint32_t{1} << 31;
    if (positions >= kMet) return false;
    run_tasks(rows.size() - 1, threads, [&](size_t j) {
      std::vector<size_t> met;
      uint32_t text = 0;
      for_each_pair_in_rows(code, base, reach, side, rows[j], rows[j + 1], [&](uint32_t t, uint32_t, size_t cell) {
        if (t != text) {
          for (size_t m : met) places[m] &= ~kMet;
          met.clear();
          text = t;
        }
        if (!(places[cell] & kMet)) {
          places[cell] |= kMet;
          met.push_back(cell);
          ++texts[cell];
        }
        ++places[cell];
      });
      for (size_t m : met) places[m] &= ~kMet;
    });
  }

  // The pairs with the shortest lists first, while the file stays within
  // its budget.
  auto words_of = [&](size_t cell) { return 1 + 2 * uint64_t{texts[cell]} + places[cell]; };
  // What a pair saves where it is used: the shorter of its units' lists
  // read instead of its own. A pair whose list is nearly as long saves
  // nothing and is left out; the others go in by how many times shorter
  // their list is.
  auto unit_words = [&](size_t code_value) { return extents[order[code_value - 1]].bytes / 4; };
  auto saving = [&](size_t cell) {
    return double(std::min(unit_words(cell / side), unit_words(cell % side))) / double(words_of(cell));
  };
  auto saved_words = [&](size_t cell) {
    return std::min(unit_words(cell / side), unit_words(cell % side)) - words_of(cell);
  };
  // By words saved, most first, and among equals by cell: gathered and
  // sorted a run of rows per task, then merged.
  std::vector<std::pair<uint64_t, size_t>> ranked;  // (words saved, cell)
  {
    const size_t runs = rows.size() - 1;
    std::vector<std::vector<std::pair<uint64_t, size_t>>> by_run(runs);
    auto before = [](const std::pair<uint64_t, size_t>& a, const std::pair<uint64_t, size_t>& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    run_tasks(runs, threads, [&](size_t j) {
      for (size_t cell = rows[j] * side; cell < rows[j + 1] * side; ++cell)
        if (places[cell] > 0 && saving(cell) >= kMinSaving) by_run[j].emplace_back(saved_words(cell), cell);
      std::sort(by_run[j].begin(), by_run[j].end(), before);
    });
    while (by_run.size() > 1) {
      std::vector<std::vector<std::pair<uint64_t, size_t>>> merged((by_run.size() + 1) / 2);
      run_tasks(merged.size(), threads, [&](size_t j) {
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
    if (!by_run.empty()) ranked = std::move(by_run[0]);
  }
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
  // for each place that ends one. The texts are cut into runs a task each;
  // the filter's bits are only ever set, so the order the tasks set them
  // in leaves the same filter.
  const size_t text_tasks = std::min(reach.size(), threads == 1 ? size_t{1} : threads * 4);
  auto text_run = [&](size_t j) {
    return std::pair<size_t, size_t>{reach.size() * j / text_tasks, reach.size() * (j + 1) / text_tasks};
  };
  uint64_t triple_places = 0;
  {
    std::vector<uint64_t> in_run(text_tasks, 0);
    run_tasks(text_tasks, threads, [&](size_t j) {
      const auto [from, to] = text_run(j);
      uint64_t n = 0;
      for (size_t t = from; t < to; ++t) {
        const uint16_t* c = code.data() + base[t];
        for (uint32_t p = 2; p < reach[t]; ++p) n += c[p] != 0 && c[p - 1] != 0 && c[p - 2] != 0;
      }
      in_run[j] = n;
    });
    triple_places = std::accumulate(in_run.begin(), in_run.end(), uint64_t{0});
  }
  const uint64_t filter_blocks = std::max<uint64_t>(1, triple_places * 4 / (kTripleBlockBytes * 8));
  std::vector<uint8_t> filter(static_cast<size_t>(filter_blocks * kTripleBlockBytes), 0);
  run_tasks(text_tasks, threads, [&](size_t j) {
    const auto [from, to] = text_run(j);
    for (size_t t = from; t < to; ++t) {
      const uint16_t* c = code.data() + base[t];
      for (uint32_t p = 2; p < reach[t]; ++p) {
        if (c[p] == 0 || c[p - 1] == 0 || c[p - 2] == 0) continue;
        const TripleBits tb = triple_filter_bits(c[p - 2] - 1u, c[p - 1] - 1u, c[p] - 1u, filter_blocks);
        uint8_t* block = filter.data() + tb.block * kTripleBlockBytes;
        for (uint16_t bit : tb.bits)
          std::atomic_ref<uint8_t>(block[bit / 8]).fetch_or(static_cast<uint8_t>(1u << (bit % 8)),
                                                            std::memory_order_relaxed);
      }
    }
  });
  uint64_t total = kPairHeaderBytes + coded * 8 + bits_bytes + filter.size();
  size_t kept = 0;
  for (; kept < ranked.size(); ++kept) {
    // An entry, its list, and a block key per block's worth of entries.
    const uint64_t more = kPairEntryBytes + 4 * words_of(ranked[kept].second) + (kept % kBlock == 0 ? 8 : 0);
    if (total + more > max_bytes) break;
    total += more;
  }
  if (kept == 0) return true;
  std::vector<size_t> cells(kept);
  for (size_t r = 0; r < kept; ++r) cells[r] = ranked[r].second;
  std::vector<std::pair<uint64_t, size_t>>().swap(ranked);
  auto unit_at = [&](size_t code_value) { return extents[order[code_value - 1]].unit_at; };
  auto key_of = [&](size_t cell) { return pair_key(unit_at(cell / side), unit_at(cell % side)); };
  std::sort(cells.begin(), cells.end(), [&](size_t a, size_t b) { return key_of(a) < key_of(b); });

  // What the lists' walk needs of the kept pairs, by rank; the counting
  // tables go before the file is laid out.
  std::vector<uint32_t> texts_of(cells.size());
  std::vector<uint64_t> list_words(cells.size());
  for (size_t r = 0; r < cells.size(); ++r) {
    texts_of[r] = texts[cells[r]];
    list_words[r] = words_of(cells[r]);
  }
  std::vector<uint32_t>().swap(texts);

  const uint64_t count = cells.size();
  const uint64_t blocks = (count + kBlock - 1) / kBlock;
  const uint64_t entries_at = kPairHeaderBytes + 8 * blocks;
  const uint64_t codes_at = entries_at + kPairEntryBytes * count;
  const uint64_t bits_at = codes_at + coded * 8;
  const uint64_t filter_at = bits_at + bits_bytes;
  const uint64_t lists_at = filter_at + filter.size();
  // Everything before the lists, laid out in memory; the lists follow it
  // to the sink a few runs of pairs at a time.
  std::vector<uint8_t> head(static_cast<size_t>(lists_at), 0);
  uint8_t* o = head.data();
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
  std::vector<uint8_t>().swap(filter);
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
  // Per kept pair where its list starts; `places` now names a cell's rank
  // among the kept pairs, plus one.
  std::vector<uint64_t> list_at(cells.size() + 1);
  std::fill(places.begin(), places.end(), 0);
  uint64_t at = lists_at;
  for (size_t r = 0; r < cells.size(); ++r) {
    const size_t cell = cells[r];
    if (r % kBlock == 0) put64(o + kPairHeaderBytes + 8 * (r / kBlock), key_of(cell));
    uint8_t* e = o + entries_at + kPairEntryBytes * r;
    put32(e, unit_at(cell / side));
    put32(e + 4, unit_at(cell % side));
    put64(e + 8, at);
    list_at[r] = at;
    at += 4 * list_words[r];
    places[cell] = static_cast<uint32_t>(r + 1);
  }
  list_at[cells.size()] = at;
  if (at != total) return false;
  sink.begin(total);
  sink.write(head.data(), head.size());
  std::vector<uint8_t>().swap(head);

  // The kept pairs of one first unit are neighbours in the file (their
  // keys share its half), so runs of whole rows taken in key order make
  // runs of lists one after another: a task fills one run's lists in a
  // buffer of its own, counted afresh per pair in its list's words, and
  // the buffers go to the sink in order, a batch of runs at a time.
  constexpr uint32_t kNoRun = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> run_of_row(side, kNoRun);
  std::vector<size_t> run_first{0};  // the first rank of each run
  {
    const size_t runs_wanted = threads == 1 ? 1 : threads * 4;
    const uint64_t list_bytes = total - lists_at;
    for (size_t r = 0; r < cells.size(); ++r) {
      const size_t row = cells[r] / side;
      if (r > 0 && row != cells[r - 1] / side && (list_at[r] - lists_at) * runs_wanted >= list_bytes * run_first.size())
        run_first.push_back(r);
      run_of_row[row] = static_cast<uint32_t>(run_first.size() - 1);
    }
    run_first.push_back(cells.size());
  }
  const size_t runs = run_first.size() - 1;
  std::vector<uint32_t> last_text(cells.size(), 0), in_text(cells.size(), 0);
  std::vector<uint64_t> cursor(cells.size()), count_at(cells.size(), 0);
  for (size_t batch = 0; batch < runs; batch += threads) {
    const size_t batch_end = std::min(runs, batch + threads);
    std::vector<std::vector<uint8_t>> filled(batch_end - batch);
    run_tasks(filled.size(), threads, [&](size_t j) {
      const size_t run = batch + j;
      const uint64_t from = list_at[run_first[run]];
      std::vector<uint8_t>& buffer = filled[j];
      buffer.assign(static_cast<size_t>(list_at[run_first[run + 1]] - from), 0);
      uint8_t* b = buffer.data() - from;  // addressed by file offset
      for (size_t r = run_first[run]; r < run_first[run + 1]; ++r) {
        put32(b + list_at[r], texts_of[r]);
        cursor[r] = list_at[r] + 4;
      }
      for (size_t t = 0; t < reach.size(); ++t) {
        const uint16_t* c = code.data() + base[t];
        for (uint32_t p = 1; p < reach[t]; ++p) {
          if (c[p] == 0 || run_of_row[c[p - 1]] != run) continue;
          const uint32_t rank = places[size_t{c[p - 1]} * side + c[p]];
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
      for (size_t r = run_first[run]; r < run_first[run + 1]; ++r)
        if (count_at[r] != 0) put32(b + count_at[r], in_text[r]);
    });
    for (std::vector<uint8_t>& buffer : filled) {
      sink.write(buffer.data(), buffer.size());
      std::vector<uint8_t>().swap(buffer);
    }
  }
  if (figures) *figures = {k_units, count, total};
  return true;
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
