#include "corpus/authors/author_cache.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "text/archive.h"

namespace corvel {

namespace {

// Smallest encoded sizes, for checking counts before reserving for them.
constexpr size_t kMinDynastyBytes = kArchiveMinStringBytes + 4;  // name, author count
constexpr size_t kMinAuthorBytes = 4 + kArchiveMinStringBytes;   // line count, name
constexpr size_t kLineRefBytes = 8;                              // kind, index

TLine* resolve_line(std::span<TLine* const> lines, int32_t kind, int32_t index) {
  if (kind != kLineKind || index < 0 || static_cast<size_t>(index) >= lines.size()) return nullptr;
  return lines[static_cast<size_t>(index)];
}

// A count that is not negative and that the bytes left could hold.
bool read_count(ArchiveReader& in, size_t min_record_bytes, int32_t& count) {
  return in.read_i32(count) && count >= 0 && in.check_count(static_cast<uint64_t>(count), min_record_bytes);
}

// Entries are appended as they are decoded, so memory grows with the bytes
// actually read, not with the counts a file claims.
bool read_table(ArchiveReader& in, std::span<TLine* const> lines, AuthorTable& table) {
  int32_t dynasty_count;
  if (!read_count(in, kMinDynastyBytes, dynasty_count)) return false;
  for (int32_t d = 0; d < dynasty_count; ++d) {
    DynastyEntry& dynasty = table.dynasties.emplace_back();
    int32_t author_count;
    if (!in.read_string(dynasty.name) || !read_count(in, kMinAuthorBytes, author_count)) return false;
    for (int32_t a = 0; a < author_count; ++a) {
      AuthorEntry& author = dynasty.authors.emplace_back();
      int32_t line_count;
      if (!read_count(in, kLineRefBytes, line_count)) return false;
      author.lines.reserve(static_cast<size_t>(line_count));
      for (int32_t i = 0; i < line_count; ++i) {
        int32_t kind, index;
        if (!in.read_i32(kind) || !in.read_i32(index)) return false;
        author.lines.push_back(resolve_line(lines, kind, index));
      }
      if (!in.read_string(author.name)) return false;
    }
  }
  return true;
}

// Strictly later, as the file times report it; false when either is missing.
bool cache_is_newer(const std::string& catalogue_path, const std::string& cache_path) {
  std::error_code ec;
  const auto catalogue_time = std::filesystem::last_write_time(catalogue_path, ec);
  if (ec) return false;
  const auto cache_time = std::filesystem::last_write_time(cache_path, ec);
  if (ec) return false;
  return cache_time > catalogue_time;
}

constexpr size_t kStampBytes = 6 * 4;  // marker, line count, two halves of each hash

// FNV-1a over 16-bit units: cheap (a few milliseconds for the whole corpus)
// and enough to tell one catalogue's authors from another's.
class UnitHash {
 public:
  void add(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) add_byte(static_cast<uint8_t>(v >> shift));
  }
  void add(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) add_byte(b);
  }
  void add(std::u16string_view s) {
    for (char16_t unit : s) {
      add_byte(static_cast<uint8_t>(unit));
      add_byte(static_cast<uint8_t>(unit >> 8));
    }
  }
  uint64_t value() const { return hash_; }

 private:
  void add_byte(uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// The stamp also carries a hash of the cache's own bytes before it: a
// changed byte anywhere in the table (a name, a line index) is caught, not
// only one that breaks the layout.
uint64_t content_hash(std::span<const uint8_t> bytes) {
  UnitHash hash;
  hash.add(bytes);
  return hash.value();
}

AuthorCacheRead read_stamp(ArchiveReader& in, std::span<const uint8_t> bytes, const AuthorCacheStamp* expected) {
  if (in.bytes_remaining() == 0) return expected ? AuthorCacheRead::kForeign : AuthorCacheRead::kLoaded;
  const size_t table_end = in.position();
  int32_t marker, line_count;
  uint32_t low, high, content_low, content_high;
  if (in.bytes_remaining() != kStampBytes || !in.read_i32(marker) || marker != kAuthorCacheStampMarker ||
      !in.read_i32(line_count) || !in.read_u32(low) || !in.read_u32(high) || !in.read_u32(content_low) ||
      !in.read_u32(content_high)) {
    return AuthorCacheRead::kCorrupt;
  }
  if (((uint64_t{content_high} << 32) | content_low) != content_hash(bytes.first(table_end))) {
    return AuthorCacheRead::kCorrupt;
  }
  const AuthorCacheStamp stamp{line_count, (uint64_t{high} << 32) | low};
  return expected && !(stamp == *expected) ? AuthorCacheRead::kForeign : AuthorCacheRead::kLoaded;
}

}  // namespace

AuthorCacheStamp author_cache_stamp(const AuthorSource& source) {
  UnitHash hash;
  hash.add(static_cast<uint32_t>(source.rules.author_column));
  hash.add(static_cast<uint32_t>(source.rules.author_mode));
  hash.add(static_cast<uint32_t>(source.rules.years_mode));
  for (const TLine* line : source.lines) {
    // The separator keeps "ab","c" apart from "a","bc".
    if (line) hash.add(line->value_or_empty(source.rules.author_column));
    hash.add(0xFFFFFFFFu);
  }
  return AuthorCacheStamp{static_cast<int32_t>(source.lines.size()), hash.value()};
}

bool save_author_cache(const std::string& path, const AuthorTable& table, const AuthorCacheStamp* stamp) {
  ArchiveWriter out;
  out.write_i32(kAuthorCacheVersion);
  out.write_i32(static_cast<int32_t>(table.dynasties.size()));
  for (const DynastyEntry& dynasty : table.dynasties) {
    out.write_string(dynasty.name);
    out.write_i32(static_cast<int32_t>(dynasty.authors.size()));
    for (const AuthorEntry& author : dynasty.authors) {
      out.write_i32(static_cast<int32_t>(author.lines.size()));
      for (const TLine* line : author.lines) {
        // A reference that named no line stays one that names none.
        out.write_i32(kLineKind);
        out.write_i32(line != nullptr ? line->index() : -1);
      }
      out.write_string(author.name);
    }
  }
  if (stamp) {
    const size_t table_end = out.bytes().size();
    out.write_i32(kAuthorCacheStampMarker);
    out.write_i32(stamp->line_count);
    out.write_u32(static_cast<uint32_t>(stamp->author_hash));
    out.write_u32(static_cast<uint32_t>(stamp->author_hash >> 32));
    const uint64_t content = content_hash(std::span<const uint8_t>(out.bytes()).first(table_end));
    out.write_u32(static_cast<uint32_t>(content));
    out.write_u32(static_cast<uint32_t>(content >> 32));
  }
  return out.save(path);
}

AuthorCacheRead load_author_cache(const std::string& path, std::span<TLine* const> lines,
                                  AuthorTable& table, const AuthorCacheStamp* expected) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes)) return AuthorCacheRead::kCannotOpen;
  ArchiveReader in(bytes);
  int32_t version;
  if (!in.read_i32(version)) return AuthorCacheRead::kCorrupt;
  // Stored signed: a negative version is older than any this program wrote.
  if (version < 0 || static_cast<uint32_t>(version) < kAuthorCacheVersions.oldest) return AuthorCacheRead::kOldVersion;
  if (!kAuthorCacheVersions.known(static_cast<uint32_t>(version))) return AuthorCacheRead::kNewerVersion;
  AuthorTable loaded;
  if (!read_table(in, lines, loaded)) return AuthorCacheRead::kCorrupt;
  if (const AuthorCacheRead stamped = read_stamp(in, bytes, expected); stamped != AuthorCacheRead::kLoaded) return stamped;
  table = std::move(loaded);
  return AuthorCacheRead::kLoaded;
}

AuthorTableOrigin load_or_build(const AuthorSource& source, const std::string& catalogue_path,
                                const std::string& cache_path, AuthorTable& table,
                                AuthorAliasMap& aliases) {
  const AuthorCacheStamp stamp = author_cache_stamp(source);
  if (cache_is_newer(catalogue_path, cache_path)) {
    switch (load_author_cache(cache_path, source.lines, table, &stamp)) {
      case AuthorCacheRead::kLoaded:
        aliases.rebuild(table);
        return AuthorTableOrigin::kLoadedFromCache;
      case AuthorCacheRead::kCannotOpen:
      case AuthorCacheRead::kOldVersion:
        return AuthorTableOrigin::kLeftUnchanged;
      case AuthorCacheRead::kCorrupt:
      case AuthorCacheRead::kNewerVersion:
      case AuthorCacheRead::kForeign:
        break;  // the lines are at hand: a sound cache replaces it
    }
  }
  build_author_table(source, table, aliases);
  return save_author_cache(cache_path, table, &stamp) ? AuthorTableOrigin::kBuiltAndCached
                                              : AuthorTableOrigin::kBuiltCacheNotWritten;
}

}  // namespace corvel
