#include "corpus/index/pair_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "corpus/base/byte_cursor.h"

namespace corvel {
namespace {

uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// The units laid out by place, at most (their pair bits are a square).
constexpr uint64_t kMaxCodedUnits = 1 << 16;
// An entry block is read and checked whole at its first lookup.
constexpr uint32_t kMaxBlock = 4096;

uint64_t chunks_of(uint64_t bytes) { return (bytes + kPairChunkBytes - 1) / kPairChunkBytes; }

}  // namespace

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
  std::lock_guard lock(m_);
  file_.close();
  table_ = BlockTable();
  skip_step_ = coded_ = block_ = 0;
  count_ = filter_blocks_ = 0;
  units_.clear();
  block_keys_.clear();
  skip_region_.clear();
  bits_region_ = filter_region_ = 0;
  kept_.clear();
  skips_.clear();
  damaged_ = false;
}

PairIndex::OpenResult PairIndex::open(const std::string& path, uint64_t index_fingerprint) {
  close();
  if (!file_.open(path)) return OpenResult::Missing;
  auto fail = [this](OpenResult r) {
    close();
    return r;
  };
  const uint64_t size = file_.file_size();
  uint8_t h[kPairHeaderBytes];
  if (size < kPairHeaderBytes || !file_.read_bytes(0, sizeof h, h)) return fail(OpenResult::Damaged);
  if (std::memcmp(h, kPairFileMagic, 8) != 0) return fail(OpenResult::Damaged);
  if (le32(h + 8) != kPairFileVersion) return fail(OpenResult::Stale);
  const uint64_t table_at = le64(h + 32);
  if (le64(h + 24) != size || table_at < kPairHeaderBytes || table_at >= size) return fail(OpenResult::Damaged);
  // The block table runs from where the header says to the file's end; it
  // checks itself, then the header against its first region.
  std::vector<uint8_t> table_bytes(static_cast<size_t>(size - table_at));
  if (!file_.read_bytes(table_at, table_bytes.size(), table_bytes.data())) return fail(OpenResult::Damaged);
  ByteCursor cursor(table_bytes.data(), table_bytes.size());
  if (!table_.read(cursor, size) || !cursor.at_end() || table_.size() < 3 ||
      !table_.verify(0, {h, sizeof h}) || table_[0].offset != 0)
    return fail(OpenResult::Damaged);
  // Only now, with the header's bytes known to be as written, does its
  // fingerprint tell whether the file is this index's.
  if (le64(h + 16) != index_fingerprint) return fail(OpenResult::Stale);
  skip_step_ = le32(h + 12);
  coded_ = le32(h + 40);
  block_ = le32(h + 44);
  count_ = le64(h + 48);
  filter_blocks_ = le64(h + 56);
  if (skip_step_ == 0 || block_ == 0 || block_ > kMaxBlock || coded_ > kMaxCodedUnits ||
      count_ > size / kPairEntryBytes || filter_blocks_ > size / kTripleBlockBytes)
    return fail(OpenResult::Damaged);
  kept_.assign(table_.size(), nullptr);
  skips_.assign(table_.size(), nullptr);
  const auto units = region(1), keys = region(2);
  if (!units || !keys || units->size() % kPairUnitBytes != 0 || keys->size() % 8 != 0) return fail(OpenResult::Damaged);
  units_ = *units;
  block_keys_.resize(keys->size() / 8);
  for (size_t b = 0; b < block_keys_.size(); ++b) {
    block_keys_[b] = le64(keys->data() + 8 * b);
    if (b > 0 && block_keys_[b] <= block_keys_[b - 1]) return fail(OpenResult::Damaged);
  }
  if (!table_lengths_agree()) return fail(OpenResult::Damaged);
  damaged_ = false;
  return OpenResult::Ok;
}

bool PairIndex::table_lengths_agree() {
  // Every region is as long as the header and the units say it must be,
  // and there are exactly as many as they name.
  const uint64_t blocks = (count_ + block_ - 1) / block_;
  if (block_keys_.size() != blocks) return false;
  const size_t unit_count = units_.size() / kPairUnitBytes;
  std::vector<bool> code_seen(coded_, false);
  size_t region_at = 3 + static_cast<size_t>(blocks);
  const uint64_t bits_bytes = (uint64_t{coded_} * coded_ + 31) / 32 * 4;
  const uint64_t filter_bytes = filter_blocks_ * kTripleBlockBytes;
  bits_region_ = region_at;
  region_at += static_cast<size_t>(chunks_of(bits_bytes));
  filter_region_ = region_at;
  region_at += static_cast<size_t>(chunks_of(filter_bytes));
  if (region_at > table_.size()) return false;
  skip_region_.assign(unit_count, 0);
  uint32_t last_unit = 0;
  for (size_t r = 0; r < unit_count; ++r) {
    const uint8_t* u = units_.data() + r * kPairUnitBytes;
    const uint32_t unit_at = le32(u), skips = le32(u + 8), code = le32(u + 12);
    if (r > 0 && unit_at <= last_unit) return false;
    last_unit = unit_at;
    if (code != kNoCode) {
      if (code >= coded_ || code_seen[code]) return false;
      code_seen[code] = true;
    }
    if (skips == 0) continue;
    if (region_at >= table_.size() || table_[region_at].length != uint64_t{skips} * 8) return false;
    skip_region_[r] = static_cast<uint32_t>(region_at++);
  }
  if (std::find(code_seen.begin(), code_seen.end(), false) != code_seen.end()) return false;
  if (region_at != table_.size()) return false;
  for (uint64_t b = 0; b < blocks; ++b) {
    const uint64_t in_block = std::min<uint64_t>(block_, count_ - b * block_);
    if (table_[3 + b].length != in_block * kPairEntryBytes) return false;
  }
  auto chunks_total = [&](size_t first, uint64_t bytes) {
    for (uint64_t c = 0; c < chunks_of(bytes); ++c)
      if (table_[first + c].length != std::min(kPairChunkBytes, bytes - c * kPairChunkBytes)) return false;
    return true;
  };
  return chunks_total(bits_region_, bits_bytes) && chunks_total(filter_region_, filter_bytes);
}

std::shared_ptr<const std::vector<uint8_t>> PairIndex::region(size_t i) const {
  if (damaged() || i >= table_.size()) return nullptr;
  {
    std::lock_guard lock(m_);
    if (i < kept_.size() && kept_[i]) return kept_[i];
  }
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(table_[i].length));
  if (!bytes->empty() && !file_.read_bytes(table_[i].offset, bytes->size(), bytes->data())) {
    mark_damaged();
    return nullptr;
  }
  if (!table_.verify(i, *bytes)) {
    mark_damaged();
    return nullptr;
  }
  std::lock_guard lock(m_);
  if (i < kept_.size()) kept_[i] = bytes;
  return bytes;
}

std::optional<size_t> PairIndex::unit_rank(uint32_t unit_at) const {
  size_t lo = 0, hi = units_.size() / kPairUnitBytes;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (le32(units_.data() + mid * kPairUnitBytes) < unit_at) lo = mid + 1;
    else hi = mid;
  }
  if (lo * kPairUnitBytes >= units_.size() || le32(units_.data() + lo * kPairUnitBytes) != unit_at) return std::nullopt;
  return lo;
}

std::optional<PairIndex::Unit> PairIndex::unit(uint32_t unit_at) const {
  if (!is_open() || damaged()) return std::nullopt;
  const std::optional<size_t> r = unit_rank(unit_at);
  if (!r) return std::nullopt;
  const uint8_t* u = units_.data() + *r * kPairUnitBytes;
  return Unit{le32(u + 4), le32(u + 8), le32(u + 12)};
}

std::optional<PairIndex::List> PairIndex::find(uint32_t first_unit_at, uint32_t second_unit_at) const {
  if (!is_open() || damaged()) return std::nullopt;
  const uint64_t key = pair_key(first_unit_at, second_unit_at);
  const auto it = std::upper_bound(block_keys_.begin(), block_keys_.end(), key);
  if (it == block_keys_.begin()) return std::nullopt;
  const size_t b = static_cast<size_t>(it - block_keys_.begin()) - 1;
  const auto block = region(3 + b);
  if (!block) return std::nullopt;
  const uint8_t* raw = block->data();
  const size_t n = block->size() / kPairEntryBytes;
  auto key_at = [&](size_t i) { return pair_key(le32(raw + i * kPairEntryBytes), le32(raw + i * kPairEntryBytes + 4)); };
  // The hash says the block is as written; that it is also as the block
  // keys promise is checked here, at no cost worth counting.
  if (n == 0 || key_at(0) != block_keys_[b]) {
    mark_damaged();
    return std::nullopt;
  }
  size_t lo = 0, hi = n;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (key_at(mid) < key) lo = mid + 1;
    else hi = mid;
  }
  if (lo == n || key_at(lo) != key) return std::nullopt;
  const uint8_t* e = raw + lo * kPairEntryBytes;
  const uint64_t offset = le64(e + 8), bytes = uint64_t{le32(e + 16)} * 4;
  const uint64_t size = file_.file_size();
  if (bytes < 4 || offset < kPairHeaderBytes || offset > size || bytes > size - offset || offset % 4 != 0) {
    mark_damaged();
    return std::nullopt;
  }
  return List{offset, bytes, le32(e + 20), le64(e + 24)};
}

bool PairIndex::verify_list(const List& list, std::span<const uint8_t> bytes) const {
  if (bytes.size() == list.bytes && hash_bytes(bytes) == list.hash) return true;
  mark_damaged();
  return false;
}

bool PairIndex::bit_at(size_t first_chunk_region, uint64_t bit) const {
  const uint64_t byte = bit / 8;
  const auto chunk = region(first_chunk_region + static_cast<size_t>(byte / kPairChunkBytes));
  if (!chunk) return true;  // damage: "may be", the answer that changes nothing
  const size_t at = static_cast<size_t>(byte % kPairChunkBytes);
  if (at >= chunk->size()) {
    mark_damaged();
    return true;
  }
  return ((*chunk)[at] >> (bit % 8)) & 1;
}

std::optional<bool> PairIndex::pair_occurs(uint32_t first_unit_at, uint32_t second_unit_at) const {
  const std::optional<Unit> a = unit(first_unit_at), b = unit(second_unit_at);
  if (!a || !b || a->code == kNoCode || b->code == kNoCode) return std::nullopt;
  const bool set = bit_at(bits_region_, uint64_t{a->code} * coded_ + b->code);
  if (damaged()) return std::nullopt;
  return set;
}

bool PairIndex::triple_may_occur(uint32_t first_unit_at, uint32_t second_unit_at, uint32_t third_unit_at) const {
  if (filter_blocks_ == 0) return true;
  const std::optional<Unit> a = unit(first_unit_at), b = unit(second_unit_at), c = unit(third_unit_at);
  if (!a || !b || !c || a->code == kNoCode || b->code == kNoCode || c->code == kNoCode) return true;
  const TripleBits t = triple_filter_bits(a->code, b->code, c->code, filter_blocks_);
  for (uint16_t bit : t.bits)
    if (!bit_at(filter_region_, t.block * kTripleBlockBytes * 8 + bit)) return damaged();
  return true;
}

std::shared_ptr<const std::vector<PairIndex::Skip>> PairIndex::skips(uint32_t unit_at) const {
  static const auto kNone = std::make_shared<const std::vector<Skip>>();
  if (!is_open() || damaged()) return kNone;
  const std::optional<size_t> r = unit_rank(unit_at);
  if (!r || skip_region_[*r] == 0) return kNone;
  const size_t i = skip_region_[*r];
  {
    std::lock_guard lock(m_);
    if (skips_[i]) return skips_[i];
  }
  const auto raw = region(i);
  if (!raw) return kNone;
  auto out = std::make_shared<std::vector<Skip>>(raw->size() / 8);
  for (size_t j = 0; j < out->size(); ++j) {
    (*out)[j] = {le32(raw->data() + 8 * j), le32(raw->data() + 8 * j + 4)};
    // Ids and words ascend, the first entry at word 1: what the builder
    // wrote, so anything else is damage.
    if ((j == 0 && (*out)[j].word != 1) ||
        (j > 0 && ((*out)[j].text_id <= (*out)[j - 1].text_id || (*out)[j].word <= (*out)[j - 1].word))) {
      mark_damaged();
      return kNone;
    }
  }
  std::lock_guard lock(m_);
  // The region's bytes are held as skips from now on.
  kept_[i].reset();
  skips_[i] = out;
  return out;
}

}  // namespace corvel
