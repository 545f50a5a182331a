#pragma once
// The side file that keeps the text sizes of a full-text index
// (text_sizes.h) between runs, in the cache folder:
// $XDG_CACHE_HOME/corvel/NAME-FINGERPRINT.tsz.
//
// Layout, little-endian:
//   lead (16 bytes): "CORVELSZ", u32 version (1), u32 0;
//   sizes: N x u32, text by text;
//   block table (checked_blocks.h): the sizes, in pieces of
//     kSizeCacheBlockTexts texts, each with its XXH3 hash;
//   trailer (40 bytes): u64 index fingerprint, u32 N, u32 0, u64 where the
//     block table starts, u64 the file's size, u64 XXH3 of the trailer's
//     first 32 bytes.
// Reading checks the lead, the trailer, the table and every block before
// it believes a size; a file that fails any check is not used (and is
// written afresh), so a damaged cache costs a walk of the posting file and
// changes no size.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

inline constexpr uint32_t kSizeCacheVersion = 1;
inline constexpr uint32_t kSizeCacheBlockTexts = 65536;

// Where the sizes of the index with that posting file and fingerprint are
// kept; empty when there is no cache folder.
std::string text_size_cache_path(const std::string& posting_file, uint64_t fingerprint);

// The sizes stored at path for an index of that fingerprint and text
// count; none when the file is missing or fails a check.
std::optional<std::vector<uint32_t>> read_text_size_cache(const std::string& path, uint64_t fingerprint,
                                                          uint32_t text_count);
// Writes them atomically (creating the folder); false when it cannot.
bool write_text_size_cache(const std::string& path, uint64_t fingerprint, const std::vector<uint32_t>& sizes);

}  // namespace corvel
