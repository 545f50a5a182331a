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
#include <cstdint>
#include <span>
#include <string>

#include "corpus/author_build.h"
#include "corpus/author_table.h"

namespace corvel {

inline constexpr int32_t kAuthorCacheVersion = 10003;

// Writes `table` to `path` (published by rename). False when the file
// cannot be written; an old cache is then left as it was.
bool save_author_cache(const std::string& path, const AuthorTable& table);

enum class AuthorCacheRead {
  kLoaded,
  kCannotOpen,   // missing, not a file, or unreadable
  kOldVersion,   // below 10003: written by a build whose format we drop
  kCorrupt,      // cut short, a negative or impossible count, a bad string
};

// Reads the cache at `path` against the catalogue's line list. A reference
// that is not a line or whose index lies outside `lines` becomes null. Only
// kLoaded replaces `table`; otherwise it is left untouched.
AuthorCacheRead load_author_cache(const std::string& path, std::span<TLine* const> lines,
                                  AuthorTable& table);

enum class AuthorTableOrigin {
  kLoadedFromCache,
  kBuiltAndCached,
  kBuiltCacheNotWritten,  // built, but the cache could not be written
  kLeftUnchanged,         // a newer cache that cannot be opened or is too old
};

// Start-up of the author catalogue. When both files exist and the cache
// was modified later than the catalogue, the table is loaded from the cache;
// a cache that cannot be opened or is older than version 10003 then leaves
// `table` and `aliases` unchanged and is not rewritten, while one whose
// content is corrupt is replaced: the table is built and the cache written,
// as when the cache is missing or not newer than the catalogue. The alias
// lines are rebuilt whenever the table changes.
AuthorTableOrigin load_or_build(const AuthorSource& source, const std::string& catalogue_path,
                                const std::string& cache_path, AuthorTable& table,
                                AuthorAliasMap& aliases);

}  // namespace corvel
