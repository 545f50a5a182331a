#pragma once
// The index files of a catalogue: the word file (.wdx) and the posting file
// (.ndx), for the full text, the titles and the authors alike.
//
// Word file: u32 version, u32 count, count x (UTF-16LE unit with a 0
// terminator, u32 byte offset of its posting list). Posting file: the lists
// one after another in word-file order, the first at byte 0; each is u32
// text count T, then T x (u32 text id, u32 position count P, P x u32
// position), ids and positions ascending.
//
// The reader (text_index.h) and the writer (index_writer.h) take the version
// from here; nothing else spells it. A word file of another version is no
// index this program reads: the search fails silently, as for a missing
// one, and the start-up check (data_problems.h) names the version.
#include <cstdint>

#include "corpus/base/format_version.h"

namespace corvel {

inline constexpr uint32_t kIndexVersion = 10000;
inline constexpr FormatVersions kIndexVersions{kIndexVersion, kIndexVersion};
inline constexpr uint64_t kWordFileHeaderBytes = 8;
// The smallest entry: an empty key (its terminator) and the u32 offset.
inline constexpr uint64_t kWordEntryMinBytes = 6;

}  // namespace corvel
