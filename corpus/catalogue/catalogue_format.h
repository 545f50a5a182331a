#pragma once
// The catalogue file (.sdc, and .sdd for the author catalogue): its
// versions, the stored values of its mode fields, and the smallest size of
// each record, against which its counts are checked. The loader
// (catalogue_read.cpp), the head reader (catalogue_head.h) and the writer
// (catalogue_writer.h) take them from here; nothing else spells them.
#include <cstdint>

#include "corpus/base/format_version.h"

namespace corvel {

inline constexpr uint32_t kOldestCatalogueVersion = 10000;
inline constexpr uint32_t kCurrentCatalogueVersion = 10003;
inline constexpr FormatVersions kCatalogueVersions{kOldestCatalogueVersion, kCurrentCatalogueVersion};
// From this version on, every line record carries its book index.
inline constexpr uint32_t kLineBookIndexVersion = 10002;
// From this version on: the keep-settings bool after the title, none of the
// discarded u32s, a scan file in every book entry, and the trailer at the
// place the header names.
inline constexpr uint32_t kKeepSettingsVersion = 10003;
inline constexpr uint32_t kEntryFileVersion = 10003;

// Values of the stored modes.
enum PartMode : int { kDefaultPart = 0, kWithPart = 1, kDictionary = 2 };
enum CatalogueKind : int { kNoTexts = 0, kTextShow = 1, kTextChapter = 2 };

// Smallest stored sizes, in bytes.
namespace catalogue_bytes {
inline constexpr uint64_t kU32 = 4;
inline constexpr uint64_t kUnit = 2;  // an empty string, or a bool
inline constexpr uint64_t kChildPair = 8;
inline constexpr uint64_t kElementRecord = kU32 + kUnit;  // no children, empty name

// A book entry: name, note, two bools, the page offset, and the file.
constexpr uint64_t entry_record(uint32_t version) {
  return 4 * kUnit + kU32 + (version >= kEntryFileVersion ? kUnit : 0);
}
// A book without entries: element, two u32s, the entry count, and the two
// strings of kind 2.
constexpr uint64_t book_record(int kind) { return kElementRecord + 3 * kU32 + (kind == kTextChapter ? 2 * kUnit : 0); }
// A line without values: element, the value count, the flag, the book index
// and what its kind adds.
constexpr uint64_t line_record(uint32_t version, int kind) {
  return kElementRecord + kU32 + kUnit + (version >= kLineBookIndexVersion ? kU32 : 0) + (kind == kTextShow ? kU32 : 0) +
         (kind == kTextChapter ? kUnit : 0);
}
}  // namespace catalogue_bytes

}  // namespace corvel
