/*
 * Maps a store file and answers from it in place, so opening costs no copy of the codes or the
 * bits. Opening works from the outside in: lead and trailer, then the layout computed from the
 * trailer's counts, then the block table, then the hashes of the texts and headings tables; open_
 * is set after all of them pass. Later calls take a text's unit range from starts_, have the
 * blocks under it verified, and then read the mapping. They share the atomic block states and the
 * damaged_ flag, so reads may run on several threads, while open and close need the store to
 * themselves.
 */
#include "corpus/index/searchable_text_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corpus/base/byte_cursor.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/searchable_text_store_layout.h"
#include "corpus/index/text_index.h"
#include "corpus/index/word_file_walk.h"

namespace corvel {
namespace {

// The last path component without its ending, for the cache file's name: "/a/b/tang.ndx" gives
// "tang". A file called just ".ndx" keeps its name, since the size must be above 4.
std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ndx") == 0) name.resize(name.size() - 4);
  return name;
}

// Lets open tell kMissing from kDamaged. A stat that fails for another reason, such as a folder
// that may not be searched, counts as missing too.
bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The trailer's fields in file order, 56 bytes as stored; the hash that closes it brings it to 64
// and is not kept.
struct Trailer {
  uint64_t fingerprint = 0;
  uint32_t text_count = 0, code_count = 0;
  uint64_t unit_count = 0;
  uint32_t code_bytes = 0, block_units = 0;
  uint64_t table_at = 0, file_size = 0, reserved = 0;
};

bool read_trailer(std::span<const uint8_t> file, Trailer& t) {
  // Without this a file under 80 bytes would make the subtraction below wrap or let lead and
  // trailer overlap.
  if (file.size() < kStoreLeadBytes + kStoreTrailerBytes) return false;
  const std::span<const uint8_t> bytes = file.subspan(file.size() - kStoreTrailerBytes);
  ByteCursor c(bytes);
  uint64_t hash = 0;
  const bool read = c.read_u64(t.fingerprint) && c.read_u32(t.text_count) && c.read_u32(t.code_count) &&
                    c.read_u64(t.unit_count) && c.read_u32(t.code_bytes) && c.read_u32(t.block_units) &&
                    c.read_u64(t.table_at) && c.read_u64(t.file_size) && c.read_u64(t.reserved) && c.read_u64(hash);
  // The hash is compared before the caller uses a count, so a changed trailer is caught before
  // offsets are computed from it.
  return read && hash == hash_bytes(bytes.data(), kStoreTrailerBytes - 8);
}

// The chain stops at the first failure, so memcmp sees the magic only after eight bytes have been
// read.
bool read_lead(std::span<const uint8_t> file) {
  ByteCursor c(file);
  std::span<const uint8_t> magic;
  uint32_t version = 0, reserved = 0;
  return c.read_bytes(8, magic) && std::memcmp(magic.data(), kStoreMagic, 8) == 0 && c.read_u32(version) &&
         version == kStoreVersion && c.read_u32(reserved) && reserved == 0;
}

}  // namespace

std::string searchable_text_store_beside(const std::string& posting_file) {
  std::string p = posting_file;
  if (p.size() > 4 && p.compare(p.size() - 4, 4, ".ndx") == 0) p.resize(p.size() - 4);
  return p + ".stx";
}

std::string searchable_text_store_in_cache(const std::string& posting_file, uint64_t fingerprint) {
  std::string cache;
  // A value that does not start with a slash is passed over, so the path does not depend on the
  // working directory.
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') cache = x;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') cache = std::string(home) + "/.cache";
  else return {};
  // Sixteen hex digits and the closing zero; fingerprint 255 becomes 00000000000000ff.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint));
  return cache + "/corvel/" + base_name(posting_file) + "-" + hex + ".stx";
}

SearchableTextStore::SearchableTextStore() = default;
SearchableTextStore::~SearchableTextStore() = default;

// Returns the store to its freshly made state. starts_, headings_ and the UnitCodes handed out
// earlier point into the mapping, so none of them may be used after this. Clearing damaged_ is
// what lets a reopened store answer again.
void SearchableTextStore::close() {
  file_.close();
  open_ = false;
  table_ = BlockTable();
  text_count_ = code_count_ = code_bytes_ = 0;
  unit_count_ = units_at_ = bits_at_ = unit_blocks_ = 0;
  starts_ = nullptr;
  headings_ = nullptr;
  verified_.reset();
  damaged_ = false;
  units_.clear();
  codes_by_unit_.clear();
}

SearchableTextStore::OpenResult SearchableTextStore::open(const std::string& path, const TextIndex& index) {
  close();
  if (!index.is_open()) return OpenResult::kStale;
  const std::optional<uint64_t> fingerprint = index_fingerprint(index);
  // Without a fingerprint nothing shows that the store belongs to this index, so it is treated as
  // stale.
  if (!fingerprint) return OpenResult::kStale;
  if (!file_exists(path)) return OpenResult::kMissing;
  const OpenResult r = open(path, *fingerprint, static_cast<uint32_t>(index.unit_count()));
  if (r == OpenResult::kOk) take_units_from(index);
  return r;
}

SearchableTextStore::OpenResult SearchableTextStore::open(const std::string& path, uint64_t fingerprint,
                                                          uint32_t code_count) {
  close();
  if (!file_exists(path)) return OpenResult::kMissing;
  if (!file_.open(path)) return OpenResult::kDamaged;
  const OpenResult r = open_mapped(fingerprint, code_count);
  // open_mapped may stop with some fields already set; closing here keeps a refused file from
  // leaving pointers or counts behind.
  if (r != OpenResult::kOk) close();
  return r;
}

SearchableTextStore::OpenResult SearchableTextStore::open_mapped(uint64_t fingerprint, uint32_t code_count) {
  const std::span<const uint8_t> file(file_.data(), file_.size());
  Trailer t;
  if (!read_lead(file) || !read_trailer(file, t)) return OpenResult::kDamaged;
  // Tested before the layout, so a sound store of another index is reported as stale and not as
  // damaged.
  if (t.fingerprint != fingerprint || t.code_count != code_count) return OpenResult::kStale;
  // The layout is computed anew from the counts, and the offsets and sizes in the file have to
  // agree with it. The code width must fit as well: 65536 codes end at 65535 and take 2 bytes,
  // 65537 codes take 4.
  const std::optional<StoreLayout> layout = StoreLayout::of(t.text_count, t.unit_count, t.code_bytes);
  if (!layout || t.block_units != kStoreBlockUnits || t.reserved != 0 || t.file_size != file.size() ||
      layout->file_size != file.size() || layout->table_at != t.table_at ||
      (t.code_bytes == 2) != (t.code_count <= 65536))
    return OpenResult::kDamaged;
  // The table has to end exactly where the trailer begins, which leaves no stray bytes between
  // them.
  ByteCursor cursor(file);
  if (!cursor.seek(t.table_at) || !table_.read(cursor, file.size()) ||
      cursor.position() != file.size() - kStoreTrailerBytes)
    return OpenResult::kDamaged;
  // With the table equal to the layout's regions, a block number alone says what it covers: texts,
  // headings, the units blocks from 2 on, then the bit blocks. verify_units counts on this order.
  const auto regions = layout->regions();
  if (table_.size() != regions.size()) return OpenResult::kDamaged;
  for (size_t i = 0; i < regions.size(); ++i)
    if (table_[i].offset != regions[i].first || table_[i].length != regions[i].second) return OpenResult::kDamaged;
  text_count_ = t.text_count;
  code_count_ = t.code_count;
  code_bytes_ = t.code_bytes;
  unit_count_ = t.unit_count;
  units_at_ = layout->units_at;
  bits_at_ = layout->bits_at;
  unit_blocks_ = layout->unit_blocks;
  // Needed before read_tables, which already verifies two blocks through these states.
  verified_ = std::make_unique<std::atomic<uint8_t>[]>(table_.size());
  for (size_t i = 0; i < table_.size(); ++i) verified_[i] = 0;
  // Read in place as whole integers: the lead is 16 bytes and the units are padded to a multiple
  // of 8, so both tables start at offsets divisible by 8.
  starts_ = reinterpret_cast<const uint64_t*>(file_.data() + layout->texts_at);
  headings_ = reinterpret_cast<const uint32_t*>(file_.data() + layout->headings_at);
  if (!read_tables()) return OpenResult::kDamaged;
  open_ = true;
  return OpenResult::kOk;
}

// The texts and headings are read by every call: verified now, and checked
// for what the other calls rely on.
bool SearchableTextStore::read_tables() {
  if (!verify_block(StoreLayout::kTextsRegion) || !verify_block(StoreLayout::kHeadingsRegion)) return false;
  // Starts that begin at 0, do not fall and end at the unit count keep each text's range inside
  // the units region, so later calls need no bounds check of their own.
  if (starts_[0] != 0 || starts_[text_count_] != unit_count_) return false;
  for (uint32_t t = 0; t < text_count_; ++t) {
    // Positions within a text are handed out as 32-bit numbers, so a longer text is refused here
    // and length() can narrow without loss.
    if (starts_[t + 1] < starts_[t] || starts_[t + 1] - starts_[t] > UINT32_MAX) return false;
    const uint64_t length = starts_[t + 1] - starts_[t];
    if (headings_[2 * t] > headings_[2 * t + 1] || headings_[2 * t + 1] > length) return false;
  }
  return true;
}

// A unit's place in the index's list of extents is its code. codes_by_unit_ holds the same codes
// sorted by unit: for units "b", "a" it is 1, 0.
void SearchableTextStore::take_units_from(const TextIndex& index) {
  const std::span<const char16_t> words = index.word_file_units();
  const std::vector<TextIndex::ListExtent> extents = index.list_extents();
  units_.reserve(extents.size());
  for (const TextIndex::ListExtent& e : extents)
    units_.emplace_back(words.data() + e.unit_at, word_key_length(words.data(), e.unit_at));
  codes_by_unit_.resize(units_.size());
  for (uint32_t c = 0; c < codes_by_unit_.size(); ++c) codes_by_unit_[c] = c;
  std::stable_sort(codes_by_unit_.begin(), codes_by_unit_.end(),
                   [&](uint32_t a, uint32_t b) { return units_[a] < units_[b]; });
}

// Relaxed order is enough because the flag publishes no other data; the blocks a call reads are
// vouched for by their own states.
bool SearchableTextStore::damaged() const { return damaged_.load(std::memory_order_relaxed); }

void SearchableTextStore::set_damaged() const { damaged_.store(true, std::memory_order_relaxed); }

bool SearchableTextStore::verify_block(size_t block) const {
  uint8_t state = verified_[block].load(std::memory_order_acquire);
  if (state == 0) {
    // Two threads may both hash a block the first time; both find the same.
    state = table_.verify_in(block, std::span<const uint8_t>(file_.data(), file_.size())) ? 1 : 2;
    // Pairs with the acquire load above. The state changes inside a const call because constness
    // does not reach the array behind verified_.
    verified_[block].store(state, std::memory_order_release);
  }
  if (state == 2) set_damaged();
  return state == 1;
}

bool SearchableTextStore::verify_units(uint64_t first, uint64_t end) const {
  // An empty text has no block to check, and with end at 0 the end - 1 below would wrap.
  if (first >= end) return true;
  // Units 65000 up to 70000 touch blocks 0 and 1, so table entries 2 and 3 are checked, and their
  // bit blocks unit_blocks_ further on.
  const uint64_t from = first / kStoreBlockUnits, to = (end - 1) / kStoreBlockUnits;
  for (uint64_t b = from; b <= to; ++b)
    if (!verify_block(static_cast<size_t>(2 + b)) || !verify_block(static_cast<size_t>(2 + unit_blocks_ + b)))
      return false;
  return true;
}

// Uses only the texts table, verified at opening, so it still answers after a later block proved
// damaged.
uint32_t SearchableTextStore::length(uint32_t text) const {
  if (!open_ || text >= text_count_) return 0;
  return static_cast<uint32_t>(starts_[text + 1] - starts_[text]);
}

std::optional<UnitCodes> SearchableTextStore::units(uint32_t text) const {
  if (!open_ || damaged() || text >= text_count_) return std::nullopt;
  const uint64_t first = starts_[text], end = starts_[text + 1];
  if (!verify_units(first, end)) return std::nullopt;
  // A view into the mapping, good only while the store stays open.
  return UnitCodes(file_.data() + units_at_ + first * code_bytes_, static_cast<size_t>(end - first), code_bytes_);
}

std::optional<TextBoundaries> SearchableTextStore::boundaries(uint32_t text) const {
  if (!open_ || damaged() || text >= text_count_) return std::nullopt;
  const uint64_t first = starts_[text], end = starts_[text + 1];
  if (!verify_units(first, end)) return std::nullopt;
  TextBoundaries out;
  out.title_end = headings_[2 * text];
  out.body_start = headings_[2 * text + 1];
  constexpr uint64_t kWords = kStoreBlockUnits / 64;
  // Bits are found by block, then by kind, then by word. Paragraph bit of unit 65600: block 1, in
  // = 64, word 1024 + 1, so byte 8200 of that block, bit 0.
  auto bit = [&](uint64_t unit, uint64_t which) {
    const uint64_t b = unit / kStoreBlockUnits, in = unit % kStoreBlockUnits;
    uint64_t word = 0;
    std::memcpy(&word, file_.data() + bits_at_ + b * StoreLayout::kBitBlockBytes + (which * kWords + in / 64) * 8, 8);
    return (word >> (in % 64)) & 1;
  };
  for (uint64_t g = first; g < end; ++g) {
    if (bit(g, 0)) out.line_starts.push_back(static_cast<uint32_t>(g - first));
    if (bit(g, 1)) out.paragraph_starts.push_back(static_cast<uint32_t>(g - first));
  }
  return out;
}

std::u16string_view SearchableTextStore::unit_of(uint32_t code) const {
  return code < units_.size() ? std::u16string_view(units_[code]) : std::u16string_view();
}

std::optional<uint32_t> SearchableTextStore::code_of(std::u16string_view unit) const {
  auto it = std::lower_bound(codes_by_unit_.begin(), codes_by_unit_.end(), unit,
                             [&](uint32_t c, std::u16string_view u) { return units_[c] < u; });
  // lower_bound stops at the first unit not below the one sought, so equality still has to be
  // tested. The caller passes the unit folded.
  if (it == codes_by_unit_.end() || units_[*it] != unit) return std::nullopt;
  return *it;
}

SearchableTextStore::OpenResult open_searchable_text_store(SearchableTextStore& store, const TextIndex& index,
                                                           const std::string& posting_file) {
  const SearchableTextStore::OpenResult beside = store.open(searchable_text_store_beside(posting_file), index);
  // Only a missing file leads on to the cache; a stale or damaged store beside the index is
  // reported as it is.
  if (beside != SearchableTextStore::OpenResult::kMissing) return beside;
  const std::optional<uint64_t> fingerprint = index_fingerprint(index);
  if (!fingerprint) return SearchableTextStore::OpenResult::kStale;
  const std::string cached = searchable_text_store_in_cache(posting_file, *fingerprint);
  if (cached.empty()) return SearchableTextStore::OpenResult::kMissing;
  return store.open(cached, index);
}

}  // namespace corvel
