#include "corpus/index/pair_index_build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "corpus/base/checked_blocks.h"
#include "corpus/base/run_tasks.h"
#include "corpus/index/gram_list.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/pair_index.h"
#include "corpus/index/text_index.h"
#include "text/file_bytes.h"

namespace corvel {
namespace {

// Entries per directory block (a list's start is stored from its block's
// base in 32 bits) and the bytes of a checked chunk: small enough that a
// search's first read of a chunk costs about a microsecond to check.
constexpr uint32_t kBlock = 256;
constexpr uint32_t kChunkBytes = 16 * 1024;
// A unit's list is read in pieces of this many words (a longer entry in a
// piece of its own), so that a thread's buffer does not grow with the
// corpus.
constexpr size_t kPieceWords = 64 * 1024;

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void put64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
void append32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  put32(b, v);
  out.insert(out.end(), b, b + 4);
}
void append64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  put64(b, v);
  out.insert(out.end(), b, b + 8);
}

// One unit's list walked as the index's reader walks it: T entries, ids
// ascending, at least one position each, positions ascending, ending at the
// list's last word. Calls at(id, positions) for each entry; false when the
// list is not so or at() says stop.
template <typename At>
bool walk_list(const TextIndex& index, const TextIndex::ListExtent& e, std::vector<uint32_t>& buffer, At&& at) {
  if (e.bytes < 4 || e.bytes % 4 != 0) return false;
  const uint64_t words = e.bytes / 4;
  uint64_t read = 0;
  size_t here = 0, filled = 0;
  // At least `need` words from `here` on in the buffer; false beyond the
  // list's end (checked before anything is allocated for them).
  auto fill = [&](uint64_t need) -> bool {
    if (filled - here >= need) return true;
    if (need > words - read + (filled - here)) return false;
    if (filled > here) std::memmove(buffer.data(), buffer.data() + here, (filled - here) * 4);
    filled -= here;
    here = 0;
    const size_t want = static_cast<size_t>(std::max<uint64_t>(need, kPieceWords));
    if (buffer.size() < want) buffer.resize(want);
    const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size() - filled, words - read));
    if (!index.postings().read(e.offset + read * 4, count, buffer.data() + filled)) return false;
    filled += count;
    read += count;
    return filled - here >= need;
  };
  if (!fill(1)) return false;
  const uint32_t texts = buffer[here++];
  uint32_t last_id = 0;
  for (uint32_t k = 0; k < texts; ++k) {
    if (!fill(2)) return false;
    const uint32_t id = buffer[here], count = buffer[here + 1];
    if ((k > 0 && id <= last_id) || count == 0 || !fill(2 + uint64_t{count})) return false;
    last_id = id;
    const uint32_t* p = buffer.data() + here + 2;
    for (uint32_t i = 1; i < count; ++i)
      if (p[i] <= p[i - 1]) return false;
    if (!at(id, std::span<const uint32_t>(p, count))) return false;
    here += 2 + size_t{count};
  }
  return here == filled && read == words;
}

// Where the file's bytes go, in order, the header last (written over the
// placeholder at the start). Nothing when there is no file.
class PairSink {
 public:
  virtual ~PairSink() = default;
  virtual void write(const uint8_t* bytes, size_t count) = 0;
  virtual void write_header(const uint8_t* bytes, size_t count) = 0;
};

class BufferSink final : public PairSink {
 public:
  explicit BufferSink(std::vector<uint8_t>& out) : out_(out) {}
  void write(const uint8_t* bytes, size_t count) override { out_.insert(out_.end(), bytes, bytes + count); }
  void write_header(const uint8_t* bytes, size_t count) override { std::memcpy(out_.data(), bytes, count); }

 private:
  std::vector<uint8_t>& out_;
};

// Straight to the file: the lists are never all in memory at once.
class FileSink final : public PairSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {}
  void write(const uint8_t* bytes, size_t count) override {
    if (!file_) file_.emplace(path_);
    file_->write(std::span<const uint8_t>(bytes, count));
  }
  void write_header(const uint8_t* bytes, size_t count) override {
    file_->write_at(0, std::span<const uint8_t>(bytes, count));
  }
  bool began() const { return file_.has_value(); }
  bool commit() { return file_->commit(); }

 private:
  std::string path_;
  std::optional<AtomicFileWriter> file_;
};

// The bytes after the header, handed on to the sink and hashed in chunks
// of kChunkBytes for the block table.
class ChunkedOut {
 public:
  explicit ChunkedOut(PairSink& sink) : sink_(sink) {}
  void write(const uint8_t* bytes, size_t count) {
    sink_.write(bytes, count);
    while (count > 0) {
      if (!hasher_) hasher_ = std::make_unique<ByteHasher>();
      const size_t take = std::min<size_t>(count, kChunkBytes - in_chunk_);
      hasher_->add(bytes, take);
      in_chunk_ += take;
      bytes += take;
      count -= take;
      at_ += take;
      if (in_chunk_ == kChunkBytes) close_chunk();
    }
  }
  void write(const std::vector<uint8_t>& bytes) { write(bytes.data(), bytes.size()); }
  void pad_to(uint64_t offset) {
    static const uint8_t kZeros[8] = {};
    while (at_ < offset) write(kZeros, static_cast<size_t>(std::min<uint64_t>(8, offset - at_)));
  }
  uint64_t at() const { return at_; }
  // The block table of the chunks written; the last may be short.
  BlockTable finish() {
    if (in_chunk_ > 0) close_chunk();
    return std::move(table_);
  }

 private:
  void close_chunk() {
    table_.add({at_ - in_chunk_, in_chunk_, hasher_->value()});
    hasher_.reset();
    in_chunk_ = 0;
  }
  PairSink& sink_;
  std::unique_ptr<ByteHasher> hasher_;
  uint64_t in_chunk_ = 0, at_ = kPairHeaderBytes;
  BlockTable table_;
};

// A directory as it is written: the entries, and the base of each block.
struct DirectoryOut {
  std::vector<uint8_t> entries;  // kPairEntryBytes each
  std::vector<uint64_t> bases;
  uint64_t count = 0;
  // Adds the entry of a list that starts at `offset`; false when it lies
  // too far from its block's base.
  bool add(uint32_t code, uint32_t texts, uint64_t offset) {
    if (count % kBlock == 0) bases.push_back(offset);
    if (offset - bases.back() > std::numeric_limits<uint32_t>::max()) return false;
    append32(entries, code);
    append32(entries, texts);
    append32(entries, static_cast<uint32_t>(offset - bases.back()));
    ++count;
    return true;
  }
  uint32_t code(uint64_t n) const { return load_u32(entries.data() + kPairEntryBytes * n); }
  uint32_t texts(uint64_t n) const { return load_u32(entries.data() + kPairEntryBytes * n + 4); }
};

// What one unit's walk gives: its grams' lists, one after another, and for
// each its last unit, its texts and where its list starts in `bytes`.
struct GramsOut {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> codes, texts, offsets;
  uint64_t skip_bytes = 0;
  // Triples only: the row's frequent pairs (by number) and, for each, its
  // first gram here; one more at the end.
  std::vector<uint32_t> pair_numbers, first_gram;
  void clear() { *this = GramsOut(); }
};

// A place a gram ends at, with the codes that tell the gram from the
// others of its first unit.
struct GramPlace {
  uint32_t second, third;  // third: 0 for pairs
  uint32_t text, position;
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
        max_bytes_(limits.max_bytes == 0 ? index.posting_file_size() : limits.max_bytes) {}

  // False when the index's lists are not as they must be; true with no
  // bytes given to the sink when the pairs would not fit in the budget.
  bool run(PairSink& sink, PairBuildFigures* figures) {
    if (figures) *figures = {};
    if (!index_.is_open()) return false;
    const std::optional<uint64_t> fingerprint = index_fingerprint(index_);
    if (!fingerprint) return false;
    extents_ = index_.list_extents();
    if (extents_.size() >= std::numeric_limits<uint32_t>::max()) return false;
    if (!measure_texts() || !lay_out_places()) return false;
    // The header's place, written last.
    const std::vector<uint8_t> placeholder(kPairHeaderBytes, 0);
    sink.write(placeholder.data(), placeholder.size());
    ChunkedOut out(sink);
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
      *figures = {pairs_.count, triples_.count, frequent_.size(), lists_end - kPairHeaderBytes, skip_bytes_, size};
    return true;
  }

 private:
  // Every list walked for the texts' last id, then again for the number of
  // places each text has (its positions, as a sound index fills them from
  // 0 with one unit each).
  bool measure_texts() {
    std::atomic<bool> ok{true};
    std::vector<uint32_t> last_of(extents_.size(), 0);
    std::vector<uint8_t> has(extents_.size(), 0);
    run_tasks(extents_.size(), threads_, [&](size_t u) {
      std::vector<uint32_t> buffer;
      if (!ok.load(std::memory_order_relaxed)) return;
      const bool walked = walk_list(index_, extents_[u], buffer, [&](uint32_t id, std::span<const uint32_t>) {
        last_of[u] = id;
        has[u] = 1;
        return true;
      });
      if (!walked) ok = false;
    });
    if (!ok) return false;
    uint64_t texts = 0;
    for (size_t u = 0; u < extents_.size(); ++u)
      if (has[u]) texts = std::max<uint64_t>(texts, uint64_t{last_of[u]} + 1);
    reach_.assign(static_cast<size_t>(texts), 0);
    run_tasks(extents_.size(), threads_, [&](size_t u) {
      std::vector<uint32_t> buffer;
      if (!ok.load(std::memory_order_relaxed)) return;
      const bool walked = walk_list(index_, extents_[u], buffer, [&](uint32_t id, std::span<const uint32_t> p) {
        if (id >= reach_.size()) return false;
        std::atomic_ref<uint32_t>(reach_[id]).fetch_add(static_cast<uint32_t>(p.size()), std::memory_order_relaxed);
        return true;
      });
      if (!walked) ok = false;
    });
    if (!ok) return false;
    base_.assign(reach_.size() + 1, 0);
    for (size_t t = 0; t < reach_.size(); ++t) base_[t + 1] = base_[t] + reach_[t];
    return true;
  }

  // The code of the unit at every place, plus one. Each place is claimed
  // once: two units in one place, or a position past the text's count, is
  // not an index; with neither, every place is filled.
  bool lay_out_places() {
    places_.assign(static_cast<size_t>(base_.back()), 0);
    std::atomic<bool> ok{true};
    run_tasks(extents_.size(), threads_, [&](size_t u) {
      std::vector<uint32_t> buffer;
      if (!ok.load(std::memory_order_relaxed)) return;
      const Code value = static_cast<Code>(u + 1);
      const bool walked = walk_list(index_, extents_[u], buffer, [&](uint32_t id, std::span<const uint32_t> ps) {
        const uint64_t base = base_[id];
        for (const uint32_t p : ps) {
          if (p >= reach_[id]) return false;
          if (std::atomic_ref<Code>(places_[static_cast<size_t>(base + p)]).exchange(value, std::memory_order_relaxed) != 0)
            return false;
        }
        return true;
      });
      if (!walked) ok = false;
    });
    return ok;
  }

  Code code_at(uint64_t place) const { return places_[static_cast<size_t>(place)] - 1; }
  bool frequent_at(uint64_t place) const { return (frequent_bits_[place / 64] >> (place % 64)) & 1; }

  // Units in runs whose places add up to about batch_places: the grams of
  // one run are gathered side by side, then written in order.
  template <typename RowFn, typename WriteFn>
  bool in_batches(const std::vector<uint32_t>& rows, RowFn&& row, WriteFn&& write) {
    size_t first = 0;
    while (first < rows.size()) {
      size_t last = first;
      uint64_t places = 0;
      while (last < rows.size() && (last == first || places + extents_[rows[last]].bytes / 4 <= limits_.batch_places))
        places += extents_[rows[last++]].bytes / 4;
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

  // The grams of `places` (sorted by second and third unit, texts and
  // positions ascending within), each a list appended to out.
  void encode(std::vector<GramPlace>& places, GramsOut& out, bool mark_frequent) {
    std::stable_sort(places.begin(), places.end(), [](const GramPlace& a, const GramPlace& b) {
      return a.second != b.second ? a.second < b.second : a.third < b.third;
    });
    GramListWriter writer(step_, from_);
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
      out.codes.push_back(places[g].third != 0 ? places[g].third - 1 : places[g].second);
      out.texts.push_back(texts);
      out.offsets.push_back(static_cast<uint32_t>(out.bytes.size()));
      if (texts >= from_) out.skip_bytes += uint64_t{(texts - 1) / step_} * kGramSkipBytes;
      writer.finish(out.bytes);
      if (mark_frequent && triple_from_ > 0 && texts >= triple_from_)
        for (size_t i = g; i < end; ++i) {
          const uint64_t place = base_[places[i].text] + places[i].position;
          std::atomic_ref<uint64_t>(frequent_bits_[place / 64]).fetch_or(uint64_t{1} << (place % 64), std::memory_order_relaxed);
        }
      g = end;
    }
  }

  // Every pair, by first unit: the places where each unit stands before
  // another, gathered from the unit's list, then one list per pair. Pairs
  // of at least triple_from texts mark their places for the triples.
  bool write_pairs(ChunkedOut& out) {
    if (triple_from_ > 0) frequent_bits_.assign(static_cast<size_t>(base_.back() / 64 + 1), 0);
    starts_.assign(extents_.size() + 1, 0);
    std::vector<uint32_t> rows(extents_.size());
    for (size_t u = 0; u < rows.size(); ++u) rows[u] = static_cast<uint32_t>(u);
    auto row = [&](uint32_t a, GramsOut& grams) {
      std::vector<GramPlace> places;
      std::vector<uint32_t> buffer;
      if (!walk_list(index_, extents_[a], buffer, [&](uint32_t id, std::span<const uint32_t> ps) {
            const uint64_t base = base_[id];
            for (const uint32_t p : ps)
              if (p + 1 < reach_[id]) places.push_back({code_at(base + p + 1), 0, id, p + 1});
            return true;
          }))
        return false;
      encode(places, grams, true);
      return true;
    };
    auto write = [&](uint32_t a, GramsOut& grams) {
      starts_[a] = static_cast<uint32_t>(pairs_.count);
      if (pairs_.count + grams.codes.size() >= std::numeric_limits<uint32_t>::max()) return false;
      const uint64_t at = out.at();
      for (size_t i = 0; i < grams.codes.size(); ++i)
        if (!pairs_.add(grams.codes[i], grams.texts[i], at + grams.offsets[i])) return false;
      out.write(grams.bytes);
      skip_bytes_ += grams.skip_bytes;
      grams.clear();
      return true;
    };
    if (!in_batches(rows, row, write)) return false;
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

  // The triples of every frequent pair, by first unit: the places where
  // both the pair and the pair after it are frequent, gathered from the
  // first unit's list. A run of units that would not fit ends the triples:
  // their pairs, and those after them, keep none.
  bool write_triples(ChunkedOut& out) {
    std::vector<uint32_t> rows;
    for (uint32_t a = 0; a < extents_.size(); ++a)
      for (uint32_t n = starts_[a]; n < starts_[a + 1]; ++n)
        if (pairs_.texts(n) >= triple_from_) {
          rows.push_back(a);
          break;
        }
    bool full = false;
    auto row = [&](uint32_t a, GramsOut& grams) {
      if (full) return true;
      std::vector<GramPlace> places;
      std::vector<uint32_t> buffer;
      if (!walk_list(index_, extents_[a], buffer, [&](uint32_t id, std::span<const uint32_t> ps) {
            const uint64_t base = base_[id];
            for (const uint32_t p : ps)
              if (p + 2 < reach_[id] && frequent_at(base + p + 1) && frequent_at(base + p + 2))
                places.push_back({code_at(base + p + 1), uint32_t{code_at(base + p + 2)} + 1, id, p + 2});
            return true;
          }))
        return false;
      encode(places, grams, false);
      // The row's frequent pairs, each with its first triple: the triples
      // come sorted by second unit, as the pairs do.
      size_t g = 0;
      std::vector<uint32_t> seconds;
      for (size_t i = 0; i < places.size(); ++i)
        if (i == 0 || places[i].second != places[i - 1].second || places[i].third != places[i - 1].third)
          seconds.push_back(places[i].second);
      for (uint32_t n = starts_[a]; n < starts_[a + 1]; ++n) {
        if (pairs_.texts(n) < triple_from_) continue;
        while (g < seconds.size() && seconds[g] < pairs_.code(n)) ++g;
        grams.pair_numbers.push_back(n);
        grams.first_gram.push_back(static_cast<uint32_t>(g));
      }
      grams.first_gram.push_back(static_cast<uint32_t>(seconds.size()));
      return true;
    };
    auto write = [&](uint32_t, GramsOut& grams) {
      if (full) return true;
      if (!fits(out.at(), grams.codes.size(), grams.pair_numbers.size(), grams.bytes.size())) {
        full = true;
        return true;
      }
      if (triples_.count + grams.codes.size() >= std::numeric_limits<uint32_t>::max()) return false;
      for (size_t k = 0; k < grams.pair_numbers.size(); ++k)
        frequent_.push_back({grams.pair_numbers[k], static_cast<uint32_t>(triples_.count + grams.first_gram[k])});
      const uint64_t at = out.at();
      for (size_t i = 0; i < grams.codes.size(); ++i)
        if (!triples_.add(grams.codes[i], grams.texts[i], at + grams.offsets[i])) return false;
      out.write(grams.bytes);
      skip_bytes_ += grams.skip_bytes;
      grams.clear();
      return true;
    };
    return in_batches(rows, row, write);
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
      out.write(d.entries);
      std::vector<uint8_t>().swap(d.entries);
    };
    directory(pairs_, t.pair_bases, t.pair_entries, pairs_end_);
    directory(triples_, t.triple_bases, t.triple_entries, lists_end);
    out.pad_to(t.end);
  }

  const TextIndex& index_;
  const PairBuildLimits limits_;
  const size_t threads_;
  const uint32_t step_, from_, triple_from_;
  const uint64_t max_bytes_;
  std::vector<TextIndex::ListExtent> extents_;
  std::vector<uint32_t> reach_;  // per text id: its places
  std::vector<uint64_t> base_;   // per text id: where its places start
  std::vector<Code> places_;     // per place: its unit's code + 1
  std::vector<uint64_t> frequent_bits_;  // per place: the pair ending there holds triple_from texts
  std::vector<uint32_t> starts_;
  DirectoryOut pairs_, triples_;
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
  PairBuildFigures fig;
  bool built = false;
  try {
    built = build_or_throw(index, sink, &fig, limits);
  } catch (const std::bad_alloc&) {
  }
  if (!built) return fail("cannot build a pair file for " + posting_file);
  if (figures) *figures = fig;
  if (fig.bytes == 0) return true;  // the unfinished file is not kept
  if (!sink.commit()) return fail("cannot write " + out_path);
  return true;
}

}  // namespace corvel
