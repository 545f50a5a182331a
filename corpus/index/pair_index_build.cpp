#include "corpus/index/pair_index_build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include <malloc.h>

#include "corpus/base/checked_blocks.h"
#include "corpus/base/run_tasks.h"
#include "corpus/index/gram_list.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/pair_build_io.h"
#include "corpus/index/pair_index.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

using namespace pair_build;

// Entries per directory block (a list's start is stored from its block's
// base in 32 bits) and the bytes of a checked chunk: small enough that a
// search's first read of a chunk costs about a microsecond to check.
constexpr uint32_t kBlock = 256;
constexpr uint32_t kChunkBytes = 16 * 1024;
// Pieces of lists joined in one go, at most (a row whose pieces pass it
// goes alone).
constexpr uint64_t kJoinBytes = 16 << 20;

// A directory as it is written: the entries, in blocks that never move
// (a directory of millions of entries is not copied to grow), and the
// base of each block of kBlock.
struct DirectoryOut {
  static constexpr uint64_t kEntriesPerStore = 64 * 1024;
  std::vector<std::unique_ptr<uint8_t[]>> stores;
  std::vector<uint64_t> bases;
  uint64_t count = 0;
  // Adds the entry of a list that starts at `offset`; false when it lies
  // too far from its block's base.
  bool add(uint32_t code, uint32_t texts, uint64_t offset) {
    if (count % kBlock == 0) bases.push_back(offset);
    if (offset - bases.back() > std::numeric_limits<uint32_t>::max()) return false;
    if (count % kEntriesPerStore == 0) stores.push_back(std::make_unique<uint8_t[]>(kEntriesPerStore * kPairEntryBytes));
    uint8_t* e = entry(count);
    put32(e, code);
    put32(e + 4, texts);
    put32(e + 8, static_cast<uint32_t>(offset - bases.back()));
    ++count;
    return true;
  }
  uint8_t* entry(uint64_t n) const {
    return stores[static_cast<size_t>(n / kEntriesPerStore)].get() + (n % kEntriesPerStore) * kPairEntryBytes;
  }
  uint32_t code(uint64_t n) const { return load_u32(entry(n)); }
  uint32_t texts(uint64_t n) const { return load_u32(entry(n) + 4); }
  void write_entries(ChunkedOut& out) {
    for (size_t s = 0; s < stores.size(); ++s) {
      const uint64_t n = std::min(kEntriesPerStore, count - s * kEntriesPerStore);
      out.write(stores[s].get(), static_cast<size_t>(n * kPairEntryBytes));
      stores[s].reset();
    }
  }
};

// What one unit's walk gives, its grams in order (by second unit, then
// third): their lists one after another in `bytes` (the whole lists, or a
// window's pieces of them), and for each its last unit, texts, last id and
// where its bytes start.
struct GramsOut {
  PageBytes bytes;
  std::vector<uint32_t> seconds, codes, texts, last_ids, offsets;
  uint64_t skip_bytes = 0;
  void clear() { *this = GramsOut(); }
};

// A place a gram ends at, with the codes that tell the gram from the
// others of its first unit.
struct GramPlace {
  uint32_t second, third;  // third: 0 for pairs, else its code + 1
  uint32_t text, position;
  bool operator<(const GramPlace& o) const {
    if (second != o.second) return second < o.second;
    if (third != o.third) return third < o.third;
    if (text != o.text) return text < o.text;
    return position < o.position;
  }
};

// A run of texts whose places are laid out at once.
struct Window {
  uint32_t first = 0, end = 0;  // text ids [first, end)
  uint64_t base = 0;            // the place of its first text's first unit
  uint64_t places = 0;
};

// One piece of a gram, as a window's scratch directory records it.
struct PieceRecord {
  uint32_t first, second, third, texts, last_id;
  uint32_t bytes;
};

// The pieces of one window, as written, and a reader that walks them.
struct WindowPieces {
  ScratchFile bytes, records;
  uint64_t record_count = 0;
  // Reading: the next record and where its bytes start.
  uint64_t next = 0, bytes_at = 0;
  std::vector<PieceRecord> buffer;
  size_t buffer_at = 0;
  bool failed = false;  // a read of the records failed
  bool peek(PieceRecord& r) {
    if (buffer_at == buffer.size()) {
      if (next == record_count || failed) return false;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(4096, record_count - next));
      buffer.resize(n);
      if (!records.read(next * sizeof(PieceRecord), buffer.data(), n * sizeof(PieceRecord))) {
        failed = true;
        buffer.clear();
        return false;
      }
      next += n;
      buffer_at = 0;
    }
    r = buffer[buffer_at];
    return true;
  }
  // Every record and every byte read, as written.
  bool all_read() const {
    return !failed && next == record_count && buffer_at == buffer.size() && bytes_at == bytes.size();
  }
  void pop() {
    bytes_at += buffer[buffer_at].bytes;
    ++buffer_at;
  }
};

template <typename Code>
class PairFileBuild {
 public:
  PairFileBuild(const TextIndex& index, const PairBuildLimits& limits)
      : index_(index),
        limits_(limits),
        threads_(std::max<size_t>(1, limits.threads)),
        step_(std::max<uint32_t>(1, limits.skip_step)),
        from_(std::max<uint32_t>(1, limits.skip_from)),
        triple_from_(limits.triple_from),
        max_bytes_(limits.max_bytes == 0 ? index.posting_file_size() : limits.max_bytes),
        window_places_(std::max<uint64_t>(1, limits.window_places)) {}

  // False when the index's lists are not as they must be (or scratch files
  // cannot be written); true with no bytes given to the sink when the pairs
  // would not fit in the budget.
  bool run(PairSink& sink, PairBuildFigures* figures) {
    if (figures) *figures = {};
    if (!index_.is_open()) return false;
    const std::optional<uint64_t> fingerprint = index_fingerprint(index_);
    if (!fingerprint) return false;
    extents_ = index_.list_extents();
    if (extents_.size() >= std::numeric_limits<uint32_t>::max()) return false;
    if (!measure_texts()) return false;
    plan_windows();
    // The header's place, written last.
    const std::vector<uint8_t> placeholder(kPairHeaderBytes, 0);
    sink.write(placeholder.data(), placeholder.size());
    ChunkedOut out(sink, kChunkBytes);
    if (!write_pairs(out)) return false;
    if (pairs_.count == 0 || !fits(out.at(), 0, 0, 0)) return true;
    if (triple_from_ > 0 && !write_triples(out)) return false;
    const uint64_t lists_end = out.at();
    write_tables(out, lists_end);
    const uint64_t table_at = out.at();
    std::vector<uint8_t> table;
    out.finish().append_to(table);
    sink.write(table.data(), table.size());
    const uint64_t size = table_at + table.size();
    uint8_t h[kPairHeaderBytes] = {};
    std::memcpy(h, kPairFileMagic, 8);
    put32(h + 8, kPairFileVersion);
    put32(h + 12, step_);
    put64(h + 16, *fingerprint);
    put64(h + 24, size);
    put64(h + 32, table_at);
    put32(h + 40, static_cast<uint32_t>(extents_.size()));
    put32(h + 44, triple_from_);
    put64(h + 48, pairs_.count);
    put64(h + 56, triples_.count);
    put32(h + 64, static_cast<uint32_t>(frequent_.size()));
    put32(h + 68, kBlock);
    put32(h + 72, kChunkBytes);
    put32(h + 76, from_);
    put64(h + 80, lists_end);
    put64(h + 120, hash_bytes(h, 120));
    sink.write_header(h, sizeof h);
    if (figures)
      *figures = {pairs_.count, triples_.count, frequent_.size(), lists_end - kPairHeaderBytes, skip_bytes_, size,
                  windows_.size()};
    return true;
  }

 private:
  // Every list walked for its texts' last id, then again for the number of
  // places each text has (its positions, as a sound index fills them from
  // 0 with one unit each).
  bool measure_texts() {
    std::atomic<bool> ok{true};
    std::vector<uint32_t> last_of(extents_.size(), 0), texts_of(extents_.size(), 0);
    run_tasks(extents_.size(), threads_, [&](size_t u) {
      ListReader reader;
      if (!ok.load(std::memory_order_relaxed)) return;
      if (!ListReader::text_count(index_, extents_[u], texts_of[u])) {
        ok = false;
        return;
      }
      ListCursor c;
      c.left = texts_of[u];
      if (!reader.walk(index_, extents_[u], c, UINT64_MAX, [](uint32_t, std::span<const uint32_t>) { return true; }) ||
          c.word != extents_[u].bytes / 4)
        ok = false;
      last_of[u] = c.last_id;
    });
    if (!ok) return false;
    uint64_t texts = 0;
    for (size_t u = 0; u < extents_.size(); ++u)
      if (texts_of[u] > 0) texts = std::max<uint64_t>(texts, uint64_t{last_of[u]} + 1);
    reach_.assign(static_cast<size_t>(texts), 0);
    cursors_.assign(extents_.size(), ListCursor{});
    for (size_t u = 0; u < extents_.size(); ++u) cursors_[u].left = texts_of[u];
    run_tasks(extents_.size(), threads_, [&](size_t u) {
      ListReader reader;
      if (!ok.load(std::memory_order_relaxed)) return;
      ListCursor c = cursors_[u];
      if (!reader.walk(index_, extents_[u], c, UINT64_MAX, [&](uint32_t id, std::span<const uint32_t> p) {
            if (id >= reach_.size()) return false;
            std::atomic_ref<uint32_t>(reach_[id]).fetch_add(static_cast<uint32_t>(p.size()), std::memory_order_relaxed);
            return true;
          }))
        ok = false;
    });
    if (!ok) return false;
    base_.assign(reach_.size() + 1, 0);
    for (size_t t = 0; t < reach_.size(); ++t) base_[t + 1] = base_[t] + reach_[t];
    return true;
  }

  // Whole texts, about window_places places a window (a longer text alone).
  void plan_windows() {
    windows_.clear();
    Window w;
    for (uint32_t t = 0; t < reach_.size(); ++t) {
      if (t > w.first && base_[t + 1] - w.base > window_places_) {
        w.end = t;
        w.places = base_[t] - w.base;
        windows_.push_back(w);
        w = Window{t, t, base_[t], 0};
      }
    }
    w.end = static_cast<uint32_t>(reach_.size());
    w.places = base_.back() - w.base;
    windows_.push_back(w);
  }
  bool windowed() const { return windows_.size() > 1; }

  // The code of the unit at every place of the window, plus one, from the
  // units' cursors (each left at the window's end). Each place is claimed
  // once: two units in one place, or a position past the text's count, is
  // not an index; with neither, every place is filled.
  bool lay_out_window(const Window& w) {
    places_.assign(static_cast<size_t>(w.places), 0);
    std::atomic<bool> ok{true};
    run_tasks(extents_.size(), threads_, [&](size_t u) {
      ListReader reader;
      if (!ok.load(std::memory_order_relaxed)) return;
      const Code value = static_cast<Code>(u + 1);
      if (!reader.walk(index_, extents_[u], cursors_[u], w.end, [&](uint32_t id, std::span<const uint32_t> ps) {
            const uint64_t base = base_[id] - w.base;
            for (const uint32_t p : ps) {
              if (p >= reach_[id]) return false;
              if (std::atomic_ref<Code>(places_[static_cast<size_t>(base + p)])
                      .exchange(value, std::memory_order_relaxed) != 0)
                return false;
            }
            return true;
          }))
        ok = false;
    });
    return ok;
  }

  Code code_at(uint64_t place) const { return places_[static_cast<size_t>(place)] - 1; }

  // What the threads' walks freed goes back to the system between windows
  // and batches: each thread's arena would otherwise keep its largest
  // walk's memory, and the peak grow with the number of threads.
  static void release_freed_memory() { malloc_trim(0); }

  // Runs of units whose places in the window add up to about batch_places:
  // the grams of one run are gathered side by side, then written in order.
  // `words` gives each unit's words in the window.
  template <typename Words, typename RowFn, typename WriteFn>
  bool in_batches(const std::vector<uint32_t>& rows, Words&& words, RowFn&& row, WriteFn&& write) {
    size_t first = 0;
    while (first < rows.size()) {
      size_t last = first;
      uint64_t places = 0;
      while (last < rows.size() && (last == first || places + words(rows[last]) <= limits_.batch_places))
        places += words(rows[last++]);
      std::vector<GramsOut> outs(last - first);
      std::atomic<bool> ok{true};
      run_tasks(outs.size(), threads_, [&](size_t i) {
        if (ok.load(std::memory_order_relaxed) && !row(rows[first + i], outs[i])) ok = false;
      });
      if (!ok) return false;
      for (size_t i = 0; i < outs.size(); ++i)
        if (!write(rows[first + i], outs[i])) return false;
      first = last;
    }
    return true;
  }

  // The grams of `places` (in text order), each a list appended to out:
  // whole, with its skip records, or (windowed) the window's piece of it.
  void encode(PageArray<GramPlace>& places, GramsOut& out) const {
    std::sort(places.begin(), places.end());
    GramListWriter writer(step_, windowed() ? UINT32_MAX : from_);
    std::vector<uint32_t> positions;
    for (size_t g = 0; g < places.size();) {
      size_t end = g;
      while (end < places.size() && places[end].second == places[g].second && places[end].third == places[g].third) ++end;
      for (size_t i = g; i < end;) {
        const uint32_t text = places[i].text;
        positions.clear();
        for (; i < end && places[i].text == text; ++i) positions.push_back(places[i].position);
        writer.add_text(text, positions);
      }
      const uint32_t texts = writer.texts();
      out.seconds.push_back(places[g].second);
      out.codes.push_back(places[g].third != 0 ? places[g].third - 1 : places[g].second);
      out.texts.push_back(texts);
      out.last_ids.push_back(places[end - 1].text);
      out.offsets.push_back(static_cast<uint32_t>(out.bytes.size()));
      if (!windowed() && texts >= from_) out.skip_bytes += uint64_t{(texts - 1) / step_} * kGramSkipBytes;
      writer.finish(out.bytes);
      g = end;
    }
  }

  // A window's pieces of a row's grams, to its scratch files.
  bool keep_pieces(WindowPieces& w, uint32_t row, const GramsOut& grams) {
    if (!w.bytes.write(grams.bytes.data(), grams.bytes.size())) return false;
    std::vector<PieceRecord> records(grams.codes.size());
    for (size_t i = 0; i < records.size(); ++i) {
      const size_t end = i + 1 < records.size() ? grams.offsets[i + 1] : grams.bytes.size();
      records[i] = {row, grams.seconds[i], grams.codes[i], grams.texts[i], grams.last_ids[i],
                    static_cast<uint32_t>(end - grams.offsets[i])};
    }
    w.record_count += records.size();
    return w.records.write(records.data(), records.size() * sizeof(PieceRecord));
  }

  // One row's grams (pairs, or triples), every window's gathered: read,
  // joined into whole lists, written in order; `write` takes each row's.
  template <typename WriteFn>
  bool join(std::vector<WindowPieces>& pieces, WriteFn&& write) {
    struct Piece {
      uint32_t window;
      uint64_t at;  // in the row's bytes
      PieceRecord record;
    };
    struct Row {
      uint32_t unit;
      PageBytes bytes;
      std::vector<Piece> pieces;  // by (second, third), then window
    };
    for (uint32_t first = 0; first < extents_.size();) {
      // A batch of rows whose pieces add up to about kJoinBytes.
      std::vector<Row> rows;
      uint64_t batch_bytes = 0;
      uint32_t a = first;
      for (; a < extents_.size() && (rows.empty() || batch_bytes < kJoinBytes); ++a) {
        Row row{a, {}, {}};
        for (uint32_t wi = 0; wi < pieces.size(); ++wi) {
          WindowPieces& w = pieces[wi];
          PieceRecord r;
          const uint64_t from = w.bytes_at;
          size_t n = 0;
          while (w.peek(r) && r.first == a) {
            row.pieces.push_back({wi, row.bytes.size() + (w.bytes_at - from), r});
            w.pop();
            ++n;
          }
          const size_t at = row.bytes.size();
          row.bytes.resize(at + static_cast<size_t>(w.bytes_at - from));
          if (w.bytes_at > from && !w.bytes.read(from, row.bytes.data() + at, static_cast<size_t>(w.bytes_at - from)))
            return false;
        }
        std::stable_sort(row.pieces.begin(), row.pieces.end(), [](const Piece& x, const Piece& y) {
          return x.record.second != y.record.second ? x.record.second < y.record.second
                                                    : x.record.third < y.record.third;
        });
        batch_bytes += row.bytes.size();
        rows.push_back(std::move(row));
      }
      std::vector<GramsOut> outs(rows.size());
      std::atomic<bool> ok{true};
      run_tasks(rows.size(), threads_, [&](size_t i) {
        if (!ok.load(std::memory_order_relaxed)) return;
        const Row& row = rows[i];
        GramListJoiner joiner(step_, from_);
        for (size_t p = 0; p < row.pieces.size();) {
          size_t end = p;
          const PieceRecord& g = row.pieces[p].record;
          while (end < row.pieces.size() && row.pieces[end].record.second == g.second &&
                 row.pieces[end].record.third == g.third)
            ++end;
          for (size_t k = p; k < end; ++k) {
            const Piece& piece = row.pieces[k];
            if (!joiner.add({row.bytes.data() + piece.at, piece.record.bytes}, piece.record.texts, piece.record.last_id)) {
              ok = false;
              return;
            }
          }
          GramsOut& o = outs[i];
          o.seconds.push_back(g.second);
          o.codes.push_back(g.third);
          o.texts.push_back(joiner.texts());
          o.last_ids.push_back(joiner.last_id());
          o.offsets.push_back(static_cast<uint32_t>(o.bytes.size()));
          o.skip_bytes += joiner.skip_count() * kGramSkipBytes;
          if (!joiner.finish(o.bytes)) {
            ok = false;
            return;
          }
          p = end;
        }
      });
      if (!ok) return false;
      for (size_t i = 0; i < rows.size(); ++i)
        if (!write(rows[i].unit, outs[i])) return false;
      first = a;
      release_freed_memory();
    }
    // A record left over (one out of order, or a failed read) would be a
    // list cut short.
    return std::all_of(pieces.begin(), pieces.end(), [](const WindowPieces& w) { return w.all_read(); });
  }

  // Writes a row's pairs.
  bool add_pairs(ChunkedOut& out, uint32_t a, GramsOut& grams) {
    starts_[a] = static_cast<uint32_t>(pairs_.count);
    if (pairs_.count + grams.codes.size() >= std::numeric_limits<uint32_t>::max()) return false;
    const uint64_t at = out.at();
    for (size_t i = 0; i < grams.codes.size(); ++i)
      if (!pairs_.add(grams.codes[i], grams.texts[i], at + grams.offsets[i])) return false;
    out.write(grams.bytes);
    skip_bytes_ += grams.skip_bytes;
    grams.clear();
    return true;
  }

  // Every pair, by first unit: the places where each unit stands before
  // another, gathered from the unit's list window by window, then one list
  // per pair (the windows' pieces joined).
  bool write_pairs(ChunkedOut& out) {
    starts_.assign(extents_.size() + 1, 0);
    std::vector<uint32_t> rows(extents_.size());
    for (size_t u = 0; u < rows.size(); ++u) rows[u] = static_cast<uint32_t>(u);
    std::vector<WindowPieces> pieces(windowed() ? windows_.size() : 0);
    window_cursors_.clear();
    for (size_t wi = 0; wi < windows_.size(); ++wi) {
      const Window& w = windows_[wi];
      window_cursors_.push_back(cursors_);
      if (!lay_out_window(w)) return false;
      const std::vector<ListCursor>& starts = window_cursors_.back();
      if (windowed() && (!pieces[wi].bytes.make(scratch_folder()) || !pieces[wi].records.make(scratch_folder())))
        return false;
      auto words = [&](uint32_t u) { return cursors_[u].word - starts[u].word; };
      auto row = [&](uint32_t a, GramsOut& grams) {
        // A place for each position the unit has in the window, at most.
        PageArray<GramPlace> places(static_cast<size_t>(words(a)));
        ListReader reader;
        ListCursor c = starts[a];
        if (!reader.walk(index_, extents_[a], c, w.end, [&](uint32_t id, std::span<const uint32_t> ps) {
              const uint64_t base = base_[id] - w.base;
              for (const uint32_t p : ps)
                if (p + 1 < reach_[id] && !places.push_back({code_at(base + p + 1), 0, id, p + 1})) return false;
              return true;
            }))
          return false;
        encode(places, grams);
        return true;
      };
      auto write = [&](uint32_t a, GramsOut& grams) {
        if (windowed()) return keep_pieces(pieces[wi], a, grams);
        return add_pairs(out, a, grams);
      };
      if (!in_batches(rows, words, row, write)) return false;
      release_freed_memory();
    }
    // Every list walked to its end.
    for (size_t u = 0; u < extents_.size(); ++u)
      if (cursors_[u].left != 0 || cursors_[u].word != extents_[u].bytes / 4) return false;
    if (windowed() && !join(pieces, [&](uint32_t a, GramsOut& grams) { return add_pairs(out, a, grams); }))
      return false;
    starts_[extents_.size()] = static_cast<uint32_t>(pairs_.count);
    pairs_end_ = out.at();
    return true;
  }

  // The file would fit with this much more: lists, entries and frequent
  // pairs.
  bool fits(uint64_t lists_end, uint64_t more_triples, uint64_t more_frequent, uint64_t more_bytes) const {
    const PairFileTables t = PairFileTables::after(lists_end + more_bytes, extents_.size(),
                                                   frequent_.size() + more_frequent, pairs_.count,
                                                   triples_.count + more_triples, kBlock);
    const uint64_t chunks = (t.end - kPairHeaderBytes + kChunkBytes - 1) / kChunkBytes;
    return t.end + 4 + BlockTable::kRecordBytes * chunks + 8 <= max_bytes_;
  }

  // The frequent pairs of a row (at least triple_from texts): their second
  // units, ascending.
  std::span<const uint32_t> frequent_seconds(uint32_t a) const {
    return {frequent_second_.data() + frequent_start_[a], frequent_start_[a + 1] - frequent_start_[a]};
  }
  bool is_frequent(uint32_t a, uint32_t b) const {
    const std::span<const uint32_t> s = frequent_seconds(a);
    return std::binary_search(s.begin(), s.end(), b);
  }

  // Writes a row's triples when they fit, with its frequent pairs; once a
  // row does not fit, no later row keeps any.
  bool add_triples(ChunkedOut& out, uint32_t a, GramsOut& grams, bool& full) {
    if (full) return true;
    // The row's frequent pairs, each with its first triple: the triples
    // come sorted by second unit, as the pairs do.
    std::vector<std::pair<uint32_t, uint32_t>> row_frequent;
    size_t g = 0;
    for (uint32_t n = starts_[a]; n < starts_[a + 1]; ++n) {
      if (pairs_.texts(n) < triple_from_) continue;
      while (g < grams.seconds.size() && grams.seconds[g] < pairs_.code(n)) ++g;
      row_frequent.emplace_back(n, static_cast<uint32_t>(triples_.count + g));
    }
    if (!fits(out.at(), grams.codes.size(), row_frequent.size(), grams.bytes.size())) {
      full = true;
      return true;
    }
    if (triples_.count + grams.codes.size() >= std::numeric_limits<uint32_t>::max()) return false;
    frequent_.insert(frequent_.end(), row_frequent.begin(), row_frequent.end());
    const uint64_t at = out.at();
    for (size_t i = 0; i < grams.codes.size(); ++i)
      if (!triples_.add(grams.codes[i], grams.texts[i], at + grams.offsets[i])) return false;
    out.write(grams.bytes);
    skip_bytes_ += grams.skip_bytes;
    grams.clear();
    return true;
  }

  // The triples of every frequent pair, by first unit: the places where
  // both the pair and the pair after it are frequent, gathered from the
  // first unit's list window by window. A unit whose triples would not fit
  // ends them: its pairs, and those after them, keep none.
  bool write_triples(ChunkedOut& out) {
    frequent_start_.assign(extents_.size() + 1, 0);
    frequent_second_.clear();
    std::vector<uint32_t> rows;
    for (uint32_t a = 0; a < extents_.size(); ++a) {
      frequent_start_[a] = static_cast<uint32_t>(frequent_second_.size());
      for (uint32_t n = starts_[a]; n < starts_[a + 1]; ++n)
        if (pairs_.texts(n) >= triple_from_) frequent_second_.push_back(pairs_.code(n));
      if (frequent_second_.size() > frequent_start_[a]) rows.push_back(a);
    }
    frequent_start_[extents_.size()] = static_cast<uint32_t>(frequent_second_.size());
    bool full = false;
    std::vector<WindowPieces> pieces(windowed() ? windows_.size() : 0);
    for (size_t wi = 0; wi < windows_.size() && !full; ++wi) {
      const Window& w = windows_[wi];
      const std::vector<ListCursor>& starts = window_cursors_[wi];
      if (windowed()) {
        // The window laid out again, from the cursors it began with.
        cursors_ = starts;
        if (!lay_out_window(w)) return false;
        if (!pieces[wi].bytes.make(scratch_folder()) || !pieces[wi].records.make(scratch_folder())) return false;
      }
      // The cursors stand at the window's end: after its layout here, or,
      // in one window, after the pairs'.
      auto words = [&](uint32_t u) { return cursors_[u].word - starts[u].word; };
      auto row = [&](uint32_t a, GramsOut& grams) {
        PageArray<GramPlace> places(static_cast<size_t>(words(a)));
        ListReader reader;
        ListCursor c = starts[a];
        const std::span<const uint32_t> seconds = frequent_seconds(a);
        if (!reader.walk(index_, extents_[a], c, w.end, [&](uint32_t id, std::span<const uint32_t> ps) {
              const uint64_t base = base_[id] - w.base;
              for (const uint32_t p : ps) {
                if (p + 2 >= reach_[id]) continue;
                const uint32_t b = code_at(base + p + 1);
                if (!std::binary_search(seconds.begin(), seconds.end(), b)) continue;
                const uint32_t c3 = code_at(base + p + 2);
                if (is_frequent(b, c3) && !places.push_back({b, c3 + 1, id, p + 2})) return false;
              }
              return true;
            }))
          return false;
        encode(places, grams);
        return true;
      };
      auto write = [&](uint32_t a, GramsOut& grams) {
        if (windowed()) return keep_pieces(pieces[wi], a, grams);
        return add_triples(out, a, grams, full);
      };
      if (!in_batches(rows, words, row, write)) return false;
      release_freed_memory();
    }
    if (windowed() && !join(pieces, [&](uint32_t a, GramsOut& grams) {
          if (frequent_start_[a + 1] == frequent_start_[a]) return true;
          return add_triples(out, a, grams, full);
        }))
      return false;
    return true;
  }

  void write_tables(ChunkedOut& out, uint64_t lists_end) {
    const PairFileTables t = PairFileTables::after(lists_end, extents_.size(), frequent_.size(), pairs_.count,
                                                   triples_.count, kBlock);
    std::vector<uint8_t> bytes;
    out.pad_to(t.starts);
    for (const uint32_t s : starts_) append32(bytes, s);
    out.write(bytes);
    bytes.clear();
    out.pad_to(t.frequent);
    for (const auto& [pair, first] : frequent_) {
      append32(bytes, pair);
      append32(bytes, first);
    }
    append32(bytes, static_cast<uint32_t>(pairs_.count));
    append32(bytes, static_cast<uint32_t>(triples_.count));
    out.write(bytes);
    auto directory = [&](DirectoryOut& d, uint64_t bases_at, uint64_t entries_at, uint64_t lists_end_of_kind) {
      bytes.clear();
      out.pad_to(bases_at);
      for (const uint64_t b : d.bases) append64(bytes, b);
      append64(bytes, lists_end_of_kind);
      out.write(bytes);
      out.pad_to(entries_at);
      d.write_entries(out);
    };
    directory(pairs_, t.pair_bases, t.pair_entries, pairs_end_);
    directory(triples_, t.triple_bases, t.triple_entries, lists_end);
    out.pad_to(t.end);
  }

  std::string scratch_folder() const {
    if (!limits_.scratch_folder.empty()) return limits_.scratch_folder;
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return error ? std::string(".") : temp.string();
  }

  const TextIndex& index_;
  const PairBuildLimits limits_;
  const size_t threads_;
  const uint32_t step_, from_, triple_from_;
  const uint64_t max_bytes_, window_places_;
  std::vector<TextIndex::ListExtent> extents_;
  std::vector<uint32_t> reach_;  // per text id: its places
  std::vector<uint64_t> base_;   // per text id: where its places start
  std::vector<Window> windows_;
  std::vector<ListCursor> cursors_;                    // per unit, where the next window starts
  std::vector<std::vector<ListCursor>> window_cursors_;  // per window, the units' cursors at its start
  std::vector<Code> places_;                           // per place of the window: its unit's code + 1
  std::vector<uint32_t> starts_;
  DirectoryOut pairs_, triples_;
  std::vector<uint32_t> frequent_start_, frequent_second_;  // per unit: its frequent pairs' second units
  uint64_t pairs_end_ = 0, skip_bytes_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> frequent_;  // (pair number, first triple)
};

bool build_or_throw(const TextIndex& index, PairSink& sink, PairBuildFigures* figures, const PairBuildLimits& limits) {
  // Codes plus one, 0 for a place not yet claimed.
  if (index.unit_count() < std::numeric_limits<uint16_t>::max()) {
    PairFileBuild<uint16_t> build(index, limits);
    return build.run(sink, figures);
  }
  PairFileBuild<uint32_t> build(index, limits);
  return build.run(sink, figures);
}

}  // namespace

bool build_pair_file(const TextIndex& index, std::vector<uint8_t>& out, PairBuildFigures* figures,
                     const PairBuildLimits& limits) {
  out.clear();
  PairBuildFigures fig;
  try {
    BufferSink sink(out);
    if (build_or_throw(index, sink, &fig, limits)) {
      if (fig.bytes == 0) out.clear();
      if (figures) *figures = fig;
      return true;
    }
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
  PairBuildLimits beside = limits;
  // Scratch files beside the file made: the same disk, and room for it.
  if (beside.scratch_folder.empty()) beside.scratch_folder = std::filesystem::path(out_path).parent_path().string();
  PairBuildFigures fig;
  bool built = false;
  try {
    built = build_or_throw(index, sink, &fig, beside);
  } catch (const std::bad_alloc&) {
  }
  if (!built) return fail("cannot build a pair file for " + posting_file);
  if (figures) *figures = fig;
  if (fig.bytes == 0) return true;  // the unfinished file is not kept
  if (!sink.commit()) return fail("cannot write " + out_path);
  return true;
}

}  // namespace corvel
