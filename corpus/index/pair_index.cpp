#include "corpus/index/pair_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace corvel {
namespace {

uint64_t le64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint32_t le32(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// The units laid out by place, at most (their pair bits are a square).
constexpr uint64_t kMaxCodedUnits = 1 << 16;

// A block is read whole at each lookup: small enough for one short read,
// large enough that the block keys held in memory stay few.
constexpr uint32_t kMaxBlock = 1024;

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
  file_.close();
  count_ = 0;
  block_ = 0;
  entries_at_ = lists_at_ = 0;
  block_keys_.clear();
  codes_.clear();
  bits_at_ = 0;
  filter_blocks_ = filter_at_ = 0;
  damaged_ = false;
}

PairIndex::OpenResult PairIndex::open(const std::string& path, uint64_t word_file_size, uint64_t posting_file_size,
                                      uint64_t word_hash) {
  close();
  if (!file_.open(path)) return OpenResult::Missing;
  auto fail = [this](OpenResult r) {
    close();
    return r;
  };
  const uint64_t size = file_.file_size();
  unsigned char h[kPairHeaderBytes];
  if (size < kPairHeaderBytes || !file_.read_bytes(0, sizeof h, h)) return fail(OpenResult::Damaged);
  if (std::memcmp(h, kPairFileMagic, 8) != 0) return fail(OpenResult::Damaged);
  if (le32(h + 8) != kPairFileVersion) return fail(OpenResult::Stale);
  const uint32_t block = le32(h + 12);
  const uint64_t count = le64(h + 16);
  if (le64(h + 24) != word_file_size || le64(h + 32) != posting_file_size || le64(h + 40) != word_hash)
    return fail(OpenResult::Stale);
  const uint64_t entries_at = le64(h + 48), lists_at = le64(h + 56);
  if (le64(h + 64) != size) return fail(OpenResult::Damaged);
  const uint64_t coded = le64(h + 72), codes_at = le64(h + 80), bits_at = le64(h + 88);
  const uint64_t filter_blocks = le64(h + 96), filter_at = le64(h + 104);
  if (block == 0 || block > kMaxBlock || (block & (block - 1)) != 0) return fail(OpenResult::Damaged);
  if (count == 0 || count > size / kPairEntryBytes) return fail(OpenResult::Damaged);
  const uint64_t blocks = (count + block - 1) / block;
  // Sections one after another, nothing between them, the lists last and
  // at least one word each.
  if (coded == 0 || coded > kMaxCodedUnits) return fail(OpenResult::Damaged);
  const uint64_t bits_bytes = (coded * coded + 31) / 32 * 4;
  if (entries_at != kPairHeaderBytes + blocks * 8 || codes_at != entries_at + count * kPairEntryBytes ||
      bits_at != codes_at + coded * 8 || filter_at != bits_at + bits_bytes || filter_blocks == 0 ||
      filter_blocks > size / kTripleBlockBytes || lists_at != filter_at + filter_blocks * kTripleBlockBytes ||
      lists_at > size ||
      (size - lists_at) % 4 != 0 || (size - lists_at) / 4 < count)
    return fail(OpenResult::Damaged);
  std::vector<unsigned char> code_bytes(static_cast<size_t>(coded * 8));
  if (!file_.read_bytes(codes_at, code_bytes.size(), code_bytes.data())) return fail(OpenResult::Damaged);
  std::vector<bool> code_seen(static_cast<size_t>(coded), false);
  codes_.resize(static_cast<size_t>(coded));
  for (size_t i = 0; i < coded; ++i) {
    const uint32_t unit = le32(code_bytes.data() + 8 * i), code = le32(code_bytes.data() + 8 * i + 4);
    if ((i > 0 && unit <= codes_[i - 1].first) || code >= coded || code_seen[code]) return fail(OpenResult::Damaged);
    code_seen[code] = true;
    codes_[i] = {unit, code};
  }
  bits_at_ = bits_at;
  filter_blocks_ = filter_blocks;
  filter_at_ = filter_at;
  std::vector<unsigned char> raw(static_cast<size_t>(blocks * 8));
  if (!file_.read_bytes(kPairHeaderBytes, raw.size(), raw.data())) return fail(OpenResult::Damaged);
  block_keys_.resize(static_cast<size_t>(blocks));
  for (size_t b = 0; b < blocks; ++b) {
    block_keys_[b] = le64(raw.data() + 8 * b);
    if (b > 0 && block_keys_[b] <= block_keys_[b - 1]) return fail(OpenResult::Damaged);
  }
  count_ = count;
  block_ = block;
  entries_at_ = entries_at;
  lists_at_ = lists_at;
  return OpenResult::Ok;
}

std::optional<PairIndex::List> PairIndex::find(uint32_t first_unit_at, uint32_t second_unit_at) const {
  if (!is_open() || damaged_) return std::nullopt;
  const uint64_t key = pair_key(first_unit_at, second_unit_at);
  const auto it = std::upper_bound(block_keys_.begin(), block_keys_.end(), key);
  if (it == block_keys_.begin()) return std::nullopt;
  const size_t b = static_cast<size_t>(it - block_keys_.begin()) - 1;
  const uint64_t first = uint64_t{b} * block_;
  // The block's entries and the one after it (whose offset ends the
  // block's last list), unless the block is the last.
  const uint64_t in_block = std::min<uint64_t>(block_, count_ - first);
  const bool last_block = first + in_block == count_;
  const size_t n = static_cast<size_t>(in_block + (last_block ? 0 : 1));
  unsigned char raw[(kMaxBlock + 1) * kPairEntryBytes];
  if (!file_.read_bytes(entries_at_ + first * kPairEntryBytes, n * kPairEntryBytes, raw)) {
    damaged_ = true;
    return std::nullopt;
  }
  auto key_at = [&](size_t i) { return pair_key(le32(raw + i * kPairEntryBytes), le32(raw + i * kPairEntryBytes + 4)); };
  auto offset_at = [&](size_t i) { return le64(raw + i * kPairEntryBytes + 8); };
  // The block as the header and the block keys promise: its first key the
  // block's, keys and offsets ascending, within the lists.
  if (key_at(0) != block_keys_[b] || (b + 1 < block_keys_.size() && !last_block && key_at(n - 1) != block_keys_[b + 1]) ||
      (first == 0 && offset_at(0) != lists_at_)) {
    damaged_ = true;
    return std::nullopt;
  }
  const uint64_t size = file_.file_size();
  for (size_t i = 0; i < n; ++i) {
    const uint64_t o = offset_at(i);
    if (o < lists_at_ || o >= size || (o - lists_at_) % 4 != 0 || (i > 0 && (key_at(i) <= key_at(i - 1) || o <= offset_at(i - 1)))) {
      damaged_ = true;
      return std::nullopt;
    }
  }
  size_t lo = 0, hi = static_cast<size_t>(in_block);
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (key_at(mid) < key) lo = mid + 1;
    else hi = mid;
  }
  if (lo == in_block || key_at(lo) != key) return std::nullopt;
  const uint64_t begin = offset_at(lo);
  const uint64_t end = lo + 1 < n ? offset_at(lo + 1) : size;
  return List{begin, end - begin};
}

}  // namespace corvel

namespace corvel {

std::optional<bool> PairIndex::pair_occurs(uint32_t first_unit_at, uint32_t second_unit_at) const {
  if (!is_open() || damaged_) return std::nullopt;
  const std::optional<uint32_t> a = code_of(first_unit_at), b = code_of(second_unit_at);
  if (!a || !b) return std::nullopt;
  const uint64_t bit = uint64_t{*a} * codes_.size() + *b;
  unsigned char byte = 0;
  if (!file_.read_bytes(bits_at_ + bit / 8, 1, &byte)) {
    damaged_ = true;
    return std::nullopt;
  }
  return (byte >> (bit % 8)) & 1;
}

}  // namespace corvel

namespace corvel {

std::optional<uint32_t> PairIndex::code_of(uint32_t unit_at) const {
  const auto it = std::lower_bound(codes_.begin(), codes_.end(), std::pair<uint32_t, uint32_t>{unit_at, 0});
  if (it == codes_.end() || it->first != unit_at) return std::nullopt;
  return it->second;
}

bool PairIndex::triple_may_occur(uint32_t first_unit_at, uint32_t second_unit_at, uint32_t third_unit_at) const {
  if (!is_open() || damaged_) return true;
  const std::optional<uint32_t> a = code_of(first_unit_at), b = code_of(second_unit_at), c = code_of(third_unit_at);
  if (!a || !b || !c) return true;
  const TripleBits t = triple_filter_bits(*a, *b, *c, filter_blocks_);
  unsigned char block[kTripleBlockBytes];
  if (!file_.read_bytes(filter_at_ + t.block * kTripleBlockBytes, sizeof block, block)) {
    damaged_ = true;
    return true;
  }
  for (uint16_t bit : t.bits)
    if (!((block[bit / 8] >> (bit % 8)) & 1)) return false;
  return true;
}

}  // namespace corvel
