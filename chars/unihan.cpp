/*
 * Answers questions about a character by searching sorted tables inside one byte buffer, without
 * turning the whole index into objects. Opening tries the cache file first and, when that is
 * refused, builds the same kind of bytes from the sources; both ways end in Impl::take, which
 * checks the bytes and sets the views that the lookups read. A lookup finds a row by code point
 * and, for an entry or a block name, follows the offset in that row into the record bytes. Once
 * opened, the index does not change.
 */
#include "chars/unihan.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "chars/unihan_format.h"
#include "corpus/base/byte_cursor.h"
#include "corpus/base/checked_blocks.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using namespace unihan_format;

// An index larger than this is not one of ours.
constexpr uint64_t kMaxIndexBytes = uint64_t{256} << 20;

// Succeeds only when as many bytes arrive as the size promised, so a file that shrinks in between
// is refused. An empty file does succeed here; take then turns it away, as it has no room for the
// magic.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxIndexBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<size_t>(in.gcount()) == out.size();
}

bool read_string(ByteCursor& c, std::string& out) {
  uint16_t n = 0;
  // The length is checked before the bytes are touched: a count of 10 with 4 bytes left fails here
  // and leaves out as it was.
  if (!c.read_u16(n) || n > c.remaining()) return false;
  out.assign(reinterpret_cast<const char*>(c.here()), n);
  return c.skip(n);
}

}  // namespace

// read_sources compares the field names in the variants file with these strings, so a changed
// spelling would silently leave that kind's lists empty. A value outside the enum gives an empty
// string, not null.
const char* variant_field_name(VariantKind kind) {
  switch (kind) {
    case VariantKind::kZ: return "kZVariant";
    case VariantKind::kSemantic: return "kSemanticVariant";
    case VariantKind::kSpecializedSemantic: return "kSpecializedSemanticVariant";
    case VariantKind::kTraditional: return "kTraditionalVariant";
    case VariantKind::kSimplified: return "kSimplifiedVariant";
  }
  return "";
}

struct UnihanIndex::Impl {
  // Owns the bytes that the pointers below look into; resizing or replacing it would leave them
  // dangling.
  std::vector<uint8_t> file;
  bool built = false;
  // Views into file, past every check.
  const uint8_t* entries = nullptr;
  uint32_t entry_count = 0;
  const uint8_t* namings = nullptr;
  uint32_t naming_count = 0;
  const uint8_t* blocks = nullptr;
  uint32_t block_count = 0;
  const uint8_t* records = nullptr;
  uint32_t record_bytes = 0;

  // Puts the number together byte by byte, so the host's byte order does not matter and p need not
  // be aligned: EF 5C 00 00 gives 0x5CEF.
  static uint32_t u32_at(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }

  // Takes the file when its head names these sources and its payload checks.
  bool take(std::vector<uint8_t> bytes, const std::vector<SourceStamp>& stamps) {
    ByteCursor c(bytes.data(), bytes.size());
    uint32_t version = 0, count = 0;
    if (c.remaining() < 4 || !std::equal(std::begin(kMagic), std::end(kMagic), c.here())) return false;
    c.skip(4);
    if (!c.read_u32(version) || version != kVersion || !c.read_u32(count) || count != stamps.size()) return false;
    for (const SourceStamp& want : stamps) {
      uint64_t size = 0, modified = 0;
      if (!c.read_u64(size) || !c.read_u64(modified)) return false;
      // An absent source has the stamp 0 and 0, so an index built without CHISE keeps matching
      // until that file appears, and is then built again.
      if (SourceStamp{size, static_cast<int64_t>(modified)} != want) return false;
    }
    BlockTable table;
    if (!table.read(c, bytes.size()) || table.size() != 1 || !table.verify_in(0, bytes)) return false;
    // The four tables lie one after another in the payload, each after its
    // count; every count is checked against what remains before it is used.
    const size_t base = static_cast<size_t>(table[0].offset);
    ByteCursor p(bytes.data() + base, static_cast<size_t>(table[0].length));
    uint32_t n = 0, m = 0, b = 0, r = 0;
    if (!p.read_u32(n) || !p.fits(n, 8) || !p.skip(uint64_t{n} * 8)) return false;
    if (!p.read_u32(m) || !p.fits(m, 12) || !p.skip(uint64_t{m} * 12)) return false;
    if (!p.read_u32(b) || !p.fits(b, 12) || !p.skip(uint64_t{b} * 12)) return false;
    // The last count must use up the payload exactly; bytes left over mean that the tables do not
    // have the expected layout.
    if (!p.read_u32(r) || r != p.remaining()) return false;
    // Nothing in this object changes before the checks have passed, so open can call take again on
    // the same Impl after a refused cache.
    file = std::move(bytes);
    // Each + 4 steps over a table's count. With two entries, entries starts 4 bytes into the
    // payload and namings at 4 + 16 + 4 = 24.
    entries = file.data() + base + 4;
    entry_count = n;
    namings = entries + uint64_t{n} * 8 + 4;
    naming_count = m;
    blocks = namings + uint64_t{m} * 12 + 4;
    block_count = b;
    records = blocks + uint64_t{b} * 12 + 4;
    record_bytes = r;
    return true;
  }

  // The record at offset into out; with variants_only its strings are
  // passed over (the variant search needs none of them).
  bool decode(uint32_t offset, UnihanEntry& out, bool variants_only = false) const {
    // A larger offset would make the subtraction below wrap around. An offset equal to
    // record_bytes passes, and the first read then fails on the empty cursor.
    if (offset > record_bytes) return false;
    ByteCursor c(records + offset, record_bytes - offset);
    if (variants_only) {
      // Strings vary in length, so each count must be read to reach the strokes and variants.
      // kStringFields has to equal the seven fields plus the components of the other branch.
      for (int k = 0; k < kStringFields; ++k) {
        uint16_t n = 0;
        if (!c.read_u16(n) || !c.skip(n)) return false;
      }
    } else {
      std::string* fields[] = {&out.rs_unicode, &out.mandarin, &out.cantonese, &out.tang, &out.japanese_on,
                               &out.korean, &out.definition};
      for (std::string* f : fields)
        if (!read_string(c, *f)) return false;
      std::string components;
      if (!read_string(c, components)) return false;
      out.components = from_utf8(components);
    }
    uint16_t strokes = 0;
    if (!c.read_u16(strokes)) return false;
    out.total_strokes = strokes;
    for (std::vector<char32_t>& list : out.variants) {
      uint8_t count = 0;
      if (!c.read_u8(count) || !c.fits(count, 4)) return false;
      list.resize(count);
      for (char32_t& v : list) {
        uint32_t value = 0;
        c.read_u32(value);  // cannot fail: the count was checked
        v = value;
      }
    }
    return true;
  }
};

UnihanIndex::UnihanIndex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UnihanIndex::~UnihanIndex() = default;

std::unique_ptr<UnihanIndex> UnihanIndex::open(const UnihanSources& sources, const std::string& index_file,
                                               std::string* error) {
  std::vector<SourceStamp> stamps;
  // Stamps are taken before the sources are read: if a source changes during the build, the index
  // carries the older stamp, fails to match at the next open and is built again.
  for (const std::string& path : source_paths(sources)) stamps.push_back(stamp_of(path));
  auto impl = std::make_unique<Impl>();
  std::vector<uint8_t> bytes;
  if (!index_file.empty() && read_file(index_file, bytes) && impl->take(std::move(bytes), stamps))
    return std::unique_ptr<UnihanIndex>(new UnihanIndex(std::move(impl)));

  Contents contents;
  std::string why;
  if (!read_sources(sources, contents, why)) {
    if (error) *error = why;
    return nullptr;
  }
  std::vector<uint8_t> laid = lay_out(contents, stamps);
  if (!index_file.empty()) {
    // A cache that cannot be written only costs the next run this build.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(index_file).parent_path(), ec);
    write_file_atomically(index_file, laid);
  }
  // take moves the bytes away, so the cache file has to be written before this.
  if (!impl->take(std::move(laid), stamps)) {
    if (error) *error = "the index just built does not read back";
    return nullptr;
  }
  impl->built = true;
  return std::unique_ptr<UnihanIndex>(new UnihanIndex(std::move(impl)));
}

bool UnihanIndex::built() const { return impl_->built; }
size_t UnihanIndex::entry_count() const { return impl_->entry_count; }

std::optional<UnihanEntry> UnihanIndex::find(char32_t code_point, Fields fields) const {
  const Impl& m = *impl_;
  // Finds the first row not below the wanted code point, which needs ascending rows. With rows
  // 4E00, 5CEF, 5CF0 and 5CEF wanted, mid 1 sets hi to 1, mid 0 sets lo to 1, and row 1 matches.
  // When every row is below, lo ends at entry_count, which is tested before the row is read.
  uint32_t lo = 0, hi = m.entry_count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (Impl::u32_at(m.entries + uint64_t{mid} * 8) < code_point) lo = mid + 1;
    else hi = mid;
  }
  if (lo == m.entry_count || Impl::u32_at(m.entries + uint64_t{lo} * 8) != code_point) return std::nullopt;
  UnihanEntry entry;
  entry.code_point = code_point;
  if (!m.decode(Impl::u32_at(m.entries + uint64_t{lo} * 8 + 4), entry, fields == Fields::kVariantsOnly))
    return std::nullopt;
  return entry;
}

std::vector<NamingVariant> UnihanIndex::naming(char32_t code_point) const {
  const Impl& m = *impl_;
  // The same search, but one code point may fill several rows: lo lands on the first of them, and
  // the loop below walks on until the code point changes.
  uint32_t lo = 0, hi = m.naming_count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (Impl::u32_at(m.namings + uint64_t{mid} * 12) < code_point) lo = mid + 1;
    else hi = mid;
  }
  std::vector<NamingVariant> out;
  for (uint32_t k = lo; k < m.naming_count && Impl::u32_at(m.namings + uint64_t{k} * 12) == code_point; ++k) {
    const uint32_t kind = Impl::u32_at(m.namings + uint64_t{k} * 12 + 8);
    if (kind < kVariantKindCount)
      out.push_back({Impl::u32_at(m.namings + uint64_t{k} * 12 + 4), static_cast<VariantKind>(kind)});
  }
  return out;
}

std::string UnihanIndex::block_of(char32_t code_point) const {
  const Impl& m = *impl_;
  // Both ends belong to a block, so 4DBF still lies in 3400..4DBF; the first block that holds the
  // code point decides.
  for (uint32_t k = 0; k < m.block_count; ++k) {
    const uint8_t* b = m.blocks + uint64_t{k} * 12;
    if (code_point < Impl::u32_at(b) || code_point > Impl::u32_at(b + 4)) continue;
    const uint32_t at = Impl::u32_at(b + 8);
    if (at > m.record_bytes) return {};
    ByteCursor c(m.records + at, m.record_bytes - at);
    std::string name;
    return read_string(c, name) ? name : std::string();
  }
  return {};
}

std::string unihan_index_file() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path base;
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    // The empty path makes open skip both reading and writing a cache, so the index is built in
    // memory.
    if (!home || !*home) return {};
    base = std::filesystem::path(home) / ".cache";
  }
  return (base / "corvel" / "unihan.idx").string();
}

const UnihanIndex* shared_unihan() {
  static std::once_flag once;
  static std::unique_ptr<UnihanIndex> index;
  // A null result also completes the call, so a failed open is not tried again. Threads arriving
  // during the first call wait for it to end.
  std::call_once(once, [] { index = UnihanIndex::open(UnihanSources{}, unihan_index_file()); });
  return index.get();
}

}  // namespace corvel
