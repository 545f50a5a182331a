#pragma once
// The author index cache (".ide"): the author table of a catalogue stored in
// the archive encoding, so that start-up need not parse every author field.
//
//   i32 version (10003)
//   i32 number of dynasties; per dynasty:
//     string name
//     i32 number of authors; per author:
//       i32 k, then k x (i32 element kind, i32 line index)
//       string name
//   then, written by this program, the stamp of the catalogue the table was
//   built from: i32 kAuthorCacheStampMarker, i32 line count, u32 low and
//   u32 high half of a 64-bit hash of the author rules and every line's
//   author field, and the two halves of a 64-bit hash of every byte before
//   the stamp. A reader of the fields above alone stops before it.
//
// The file must end where the table (or the stamp after it) ends: bytes
// after it mean the counts do not describe the file.
#include <cstdint>
#include <span>
#include <string>

#include "corpus/authors/author_build.h"
#include "corpus/authors/author_table.h"
#include "corpus/base/format_version.h"

namespace corvel {

inline constexpr int32_t kAuthorCacheVersion = 10003;
// The one version read: an older cache is rebuilt, as is a newer one.
inline constexpr FormatVersions kAuthorCacheVersions{kAuthorCacheVersion, kAuthorCacheVersion};
inline constexpr int32_t kAuthorCacheStampMarker = 0x53544D50;  // "PMTS" as stored bytes

// What ties a cache to the catalogue it was built from. Another data
// folder's catalogue, or this one rebuilt with other authors, gives another
// stamp even when the file times say the cache is newer.
struct AuthorCacheStamp {
  int32_t line_count = 0;
  uint64_t author_hash = 0;
  bool operator==(const AuthorCacheStamp&) const = default;
};
AuthorCacheStamp author_cache_stamp(const AuthorSource& source);

// Writes `table` to `path` (published by rename), with `stamp` after it when
// one is given (write_file_atomically also removes the temporary files a
// crashed earlier save left beside it). False when the file cannot be written;
// an old cache is then left as it was.
bool save_author_cache(const std::string& path, const AuthorTable& table,
                       const AuthorCacheStamp* stamp = nullptr);

enum class AuthorCacheRead {
  kLoaded,
  kCannotOpen,    // missing, not a file, or unreadable
  kOldVersion,    // below 10003: written by a build whose format we drop
  kNewerVersion,  // above 10003: a format this program does not know
  kCorrupt,       // cut short, a negative or impossible count, a bad string,
                  // bytes after the table
  kForeign,       // sound, but stamped for another catalogue, or unstamped
                  // when a stamp was asked for
};

// Reads the cache at `path` against the catalogue's line list. A reference
// that is not a line or whose index lies outside `lines` becomes null. With
// `expected`, the cache must carry that stamp. Only kLoaded replaces
// `table`; otherwise it is left untouched.
AuthorCacheRead load_author_cache(const std::string& path, std::span<TLine* const> lines,
                                  AuthorTable& table, const AuthorCacheStamp* expected = nullptr);

enum class AuthorTableOrigin {
  kLoadedFromCache,
  kBuiltAndCached,
  kBuiltCacheNotWritten,  // built, but the cache could not be written
  kLeftUnchanged,         // a newer cache that cannot be opened or is too old
};

// Start-up of the author catalogue. When both files exist and the cache
// was modified later than the catalogue, the table is loaded from the cache
// if it carries the catalogue's stamp; a cache that cannot be opened or is
// older than version 10003 then leaves `table` and `aliases` unchanged and
// is not rewritten, while one that is corrupt, of a newer version or stamped
// for another catalogue is replaced: the table is built and the cache
// written, as when the cache is missing or not newer than the catalogue. The
// alias lines are rebuilt whenever the table changes.
AuthorTableOrigin load_or_build(const AuthorSource& source, const std::string& catalogue_path,
                                const std::string& cache_path, AuthorTable& table,
                                AuthorAliasMap& aliases);

}  // namespace corvel
