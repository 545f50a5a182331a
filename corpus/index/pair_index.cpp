#include "corpus/index/pair_index.h"

#include <cstring>
#include <limits>

#include "corpus/base/byte_cursor.h"

namespace corvel {
namespace {

uint64_t le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
uint32_t le32(const uint8_t* p) { return load_u32(p); }

uint64_t aligned8(uint64_t v) { return (v + 7) / 8 * 8; }

// The header's fields, as the builder lays them out (pair_index_build.cpp):
// the magic, then little-endian numbers from byte 8 to 88, and at byte 120
// the hash of the 120 bytes before it.
struct PairHeader {
  uint32_t version = 0, skip_step = 0;
  uint64_t fingerprint = 0, size = 0, table_at = 0;
  uint32_t units = 0, triple_from = 0;
  uint64_t pair_count = 0, triple_count = 0;
  uint32_t frequent = 0, block = 0, chunk_bytes = 0, skip_from = 0;
  uint64_t lists_end = 0, hash = 0;
};
constexpr uint64_t kHeaderHashAt = 120;

// Reads the header from its bytes. False when they are too few.
bool read_pair_header(const uint8_t* bytes, size_t size, PairHeader& h) {
  ByteCursor c(bytes, size);
  return c.skip(sizeof kPairFileMagic) && c.read_u32(h.version) && c.read_u32(h.skip_step) &&
         c.read_u64(h.fingerprint) && c.read_u64(h.size) && c.read_u64(h.table_at) && c.read_u32(h.units) &&
         c.read_u32(h.triple_from) && c.read_u64(h.pair_count) && c.read_u64(h.triple_count) &&
         c.read_u32(h.frequent) && c.read_u32(h.block) && c.read_u32(h.chunk_bytes) && c.read_u32(h.skip_from) &&
         c.read_u64(h.lists_end) && c.seek(kHeaderHashAt) && c.read_u64(h.hash);
}

// Sizes the reader accepts: a block of entries is checked as a whole when
// it is searched, and a chunk is hashed at its first read.
constexpr uint32_t kMaxBlock = 1 << 16;
constexpr uint64_t kMaxChunkBytes = 1 << 24;

}  // namespace

PairFileTables PairFileTables::after(uint64_t lists_end, uint64_t units, uint64_t frequent_pairs, uint64_t pairs,
                                     uint64_t triples, uint64_t block) {
  PairFileTables t;
  t.starts = aligned8(lists_end);
  t.frequent = aligned8(t.starts + 4 * (units + 1));
  t.pair_bases = aligned8(t.frequent + kFrequentPairBytes * (frequent_pairs + 1));
  t.pair_entries = t.pair_bases + 8 * ((pairs + block - 1) / block + 1);
  t.triple_bases = aligned8(t.pair_entries + kPairEntryBytes * pairs);
  t.triple_entries = t.triple_bases + 8 * ((triples + block - 1) / block + 1);
  t.end = aligned8(t.triple_entries + kPairEntryBytes * triples);
  return t;
}

uint64_t word_units_hash(const char16_t* units, size_t count) {
  // Four units to a step; the multiply and shift mix every bit of each
  // step into the state.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint64_t w = uint64_t{units[i]} | uint64_t{units[i + 1]} << 16 | uint64_t{units[i + 2]} << 32 |
                       uint64_t{units[i + 3]} << 48;
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; i < count; ++i) {
    h = (h ^ units[i]) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
  }
  return h;
}

void PairIndex::close() {
  file_.close();
  map_ = nullptr;
  table_ = BlockTable();
  chunk_checked_.reset();
  skip_step_ = skip_from_ = triple_from_ = units_ = frequent_ = block_ = 0;
  chunk_bytes_ = chunks_end_ = 0;
  tables_ = {};
  pairs_ = triples_ = {};
  damaged_ = false;
}

PairIndex::OpenResult PairIndex::open(const std::string& path, uint64_t index_fingerprint, uint32_t unit_count) {
  close();
  if (!file_.open(path) || file_.size() == 0) {
    close();
    return OpenResult::Missing;
  }
  auto fail = [this](OpenResult r) {
    close();
    return r;
  };
  const uint64_t size = file_.size();
  const uint8_t* header = file_.data();
  PairHeader h;
  if (size < kPairHeaderBytes || !read_pair_header(header, kPairHeaderBytes, h)) return fail(OpenResult::Damaged);
  if (std::memcmp(header, kPairFileMagic, sizeof kPairFileMagic) != 0) return fail(OpenResult::Damaged);
  // Another version lays its header out in its own way: told before the
  // hash, which only this version's layout has at byte 120.
  if (h.version != kPairFileVersion) return fail(OpenResult::Stale);
  if (hash_bytes(header, kHeaderHashAt) != h.hash) return fail(OpenResult::Damaged);
  // Only now, with the header's bytes known to be as written, does its
  // fingerprint tell whether the file is this index's.
  if (h.fingerprint != index_fingerprint || h.units != unit_count) return fail(OpenResult::Stale);
  skip_step_ = h.skip_step;
  const uint64_t table_at = h.table_at;
  units_ = h.units;
  triple_from_ = h.triple_from;
  const uint64_t pair_count = h.pair_count, triple_count = h.triple_count;
  frequent_ = h.frequent;
  block_ = h.block;
  chunk_bytes_ = h.chunk_bytes;
  skip_from_ = h.skip_from;
  const uint64_t lists_end = h.lists_end;
  // Counts that fit in the file before anything is derived from them (a
  // pair or a triple takes at least an entry and two bytes of list).
  if (h.size != size || skip_step_ == 0 || block_ == 0 || block_ > kMaxBlock || chunk_bytes_ == 0 ||
      chunk_bytes_ > kMaxChunkBytes || lists_end < kPairHeaderBytes || lists_end > size ||
      pair_count > size / (kPairEntryBytes + 2) || triple_count > size / (kPairEntryBytes + 2) ||
      frequent_ > pair_count || (triple_count > 0 && triple_from_ == 0) ||
      pair_count >= std::numeric_limits<uint32_t>::max() || triple_count >= std::numeric_limits<uint32_t>::max())
    return fail(OpenResult::Damaged);
  tables_ = PairFileTables::after(lists_end, units_, frequent_, pair_count, triple_count, block_);
  if (tables_.end != table_at || table_at >= size) return fail(OpenResult::Damaged);
  // The block table runs from where the header says to the file's end; it
  // checks itself, then that it names the chunks from the header's end to
  // where it starts, in order.
  ByteCursor cursor(file_.data() + table_at, static_cast<size_t>(size - table_at));
  if (!table_.read(cursor, size) || !cursor.at_end()) return fail(OpenResult::Damaged);
  const uint64_t chunks = (table_at - kPairHeaderBytes + chunk_bytes_ - 1) / chunk_bytes_;
  if (table_.size() != chunks) return fail(OpenResult::Damaged);
  for (size_t i = 0; i < table_.size(); ++i) {
    const uint64_t at = kPairHeaderBytes + i * chunk_bytes_;
    if (table_[i].offset != at || table_[i].length != std::min(chunk_bytes_, table_at - at))
      return fail(OpenResult::Damaged);
  }
  if (file_.changed_underneath()) return fail(OpenResult::Damaged);
  chunks_end_ = table_at;
  map_ = file_.data();
  chunk_checked_ = std::make_unique<std::atomic<uint8_t>[]>(table_.size());
  // Nothing past the header and the table is read at open: each chunk is
  // checked when a search first needs it.
  pairs_ = {pair_count, tables_.pair_bases, tables_.pair_entries, kPairHeaderBytes, lists_end};
  triples_ = {triple_count, tables_.triple_bases, tables_.triple_entries, kPairHeaderBytes, lists_end};
  damaged_ = false;
  return OpenResult::Ok;
}

const uint8_t* PairIndex::checked(uint64_t offset, uint64_t bytes) const {
  if (damaged() || offset < kPairHeaderBytes || offset > chunks_end_ || bytes > chunks_end_ - offset) {
    mark_damaged();
    return nullptr;
  }
  if (bytes == 0) return map_ + offset;
  const size_t first = static_cast<size_t>((offset - kPairHeaderBytes) / chunk_bytes_);
  const size_t last = static_cast<size_t>((offset + bytes - 1 - kPairHeaderBytes) / chunk_bytes_);
  for (size_t i = first; i <= last; ++i) {
    if (chunk_checked_[i].load(std::memory_order_acquire)) continue;
    if (!table_.verify(i, {map_ + table_[i].offset, static_cast<size_t>(table_[i].length)})) {
      mark_damaged();
      return nullptr;
    }
    chunk_checked_[i].store(1, std::memory_order_release);
  }
  return map_ + offset;
}

bool PairIndex::gram_at(const Directory& d, uint64_t number, const uint8_t* entry, Gram& out) const {
  // A list starts at its block's base plus its entry's offset and ends
  // where the next one starts: the next entry's, or the next block's base.
  const uint64_t block = number / block_;
  const uint8_t* bases = checked(d.bases + 8 * block, 16);
  if (!bases) return false;
  const uint64_t start = le64(bases) + le32(entry + 8);
  uint64_t end;
  if ((number + 1) % block_ != 0 && number + 1 < d.count) {
    const uint8_t* next = checked(d.entries + kPairEntryBytes * (number + 1), kPairEntryBytes);
    if (!next) return false;
    end = le64(bases) + le32(next + 8);
  } else {
    const uint64_t next_block = (number + 1) / block_ + ((number + 1) % block_ != 0 ? 1 : 0);
    const uint8_t* next_base = checked(d.bases + 8 * next_block, 8);
    if (!next_base) return false;
    end = le64(next_base);
  }
  if (start < d.lists_begin || start > end || end > d.lists_end) {
    mark_damaged();
    return false;
  }
  out = {number, le32(entry + 4), start, end - start};
  return true;
}

PairIndex::Find PairIndex::search(const Directory& d, uint64_t first, uint64_t last, uint32_t code, Gram& out) const {
  if (first > last || last > d.count) {
    mark_damaged();
    return Find::Unknown;
  }
  if (first == last) return Find::Absent;
  const uint8_t* entries = checked(d.entries + kPairEntryBytes * first, kPairEntryBytes * (last - first));
  if (!entries) return Find::Unknown;
  uint64_t lo = 0, hi = last - first;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (le32(entries + kPairEntryBytes * mid) < code) lo = mid + 1;
    else hi = mid;
  }
  if (lo == last - first || le32(entries + kPairEntryBytes * lo) != code) return Find::Absent;
  return gram_at(d, first + lo, entries + kPairEntryBytes * lo, out) ? Find::Found : Find::Unknown;
}

PairIndex::Find PairIndex::pair(uint32_t first, uint32_t second, Gram& out) const {
  if (!is_open() || damaged() || first >= units_ || second >= units_) return Find::Unknown;
  const uint8_t* s = checked(tables_.starts + 4 * uint64_t{first}, 8);
  if (!s) return Find::Unknown;
  return search(pairs_, le32(s), le32(s + 4), second, out);
}

PairIndex::Find PairIndex::triple(const Gram& first_pair, uint32_t second_pair_texts, uint32_t third,
                                  Gram& out) const {
  if (!is_open() || damaged() || triple_from_ == 0 || first_pair.texts < triple_from_ ||
      second_pair_texts < triple_from_ || third >= units_)
    return Find::Unknown;
  // The frequent pairs by number, each with its first triple; the entry
  // after it (the last, (N2, N3), after the last pair) ends its triples.
  const uint8_t* f = checked(tables_.frequent, kFrequentPairBytes * (uint64_t{frequent_} + 1));
  if (!f) return Find::Unknown;
  uint64_t lo = 0, hi = frequent_;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (le32(f + kFrequentPairBytes * mid) < first_pair.number) lo = mid + 1;
    else hi = mid;
  }
  if (lo == frequent_ || le32(f + kFrequentPairBytes * lo) != first_pair.number) return Find::Unknown;
  return search(triples_, le32(f + kFrequentPairBytes * lo + 4), le32(f + kFrequentPairBytes * (lo + 1) + 4), third,
                out);
}

bool PairIndex::list(const Gram& gram, GramList& out) const {
  const uint8_t* at = checked(gram.offset, gram.bytes);
  if (!at) return false;
  if (!out.lay_out(at, at + gram.bytes, gram.texts, skip_step_, skip_from_)) {
    mark_damaged();
    return false;
  }
  return true;
}

}  // namespace corvel
