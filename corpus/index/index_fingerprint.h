#pragma once
// What ties a side file to the index it was derived from, by content rather
// than by fields an edit could match: a hash of the word file's bytes and of
// the head of every posting list the word file names.
//
// A side file (a pair file, a searchable-text file) stores the fingerprint
// of its index when it is built and compares it when it is opened; another
// index, a rebuilt one, or a word or posting file edited in a way that moves
// or changes any list's start gives another value. Bytes deep inside a list
// are not covered: the side file's own block hashes (checked_blocks.h) and
// the posting list's own checks catch those.
#include <cstdint>
#include <optional>

namespace corvel {

class TextIndex;

// XXH3-64 over, in this order: the word file's bytes as stored; the posting
// file's size (u64); for every list in the word file's key order, the list's
// first kFingerprintHeadBytes bytes (its text count, its first text id and
// that text's position count), zeros where the file ends sooner.
//
// Reads the posting file in small ranges around the heads, on the search
// pool: about 1.5 ms for the full corpus's 13,539 lists, where opening the
// index takes 0.07 ms (bench/index_bench prints both). Computed when a side
// file is opened or built, not by every open. None when the index is not
// open or the posting file cannot be read.
inline constexpr uint64_t kFingerprintHeadBytes = 12;
std::optional<uint64_t> index_fingerprint(const TextIndex& index);

}  // namespace corvel
