#pragma once
// The walk of a word file's entries (UTF-16 key with a 0 terminator, then a
// u32 offset as two units) over the file's text in native order: where
// each key starts, that every entry fits, and whether the keys ascend.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "corpus/base/scratch_memory.h"

namespace corvel {

// The length in units of the key that starts at `at` of the word file's
// text t, by the one rule the walk and every later reader use: one unit
// when that unit is not 0 and the next one is (nearly every key),
// otherwise up to the first 0 unit (none for an empty key). The text must
// hold that 0 within it (the walk checked it).
inline size_t word_key_length(const char16_t* t, size_t at) {
  if (t[at] != 0 && t[at + 1] == 0) return 1;
  size_t length = 0;
  while (t[at + length] != 0) ++length;
  return length;
}

// The entries' keys as the walk found them.
struct WordFileKeys {
  std::vector<uint32_t, ScratchAllocator<uint32_t>> starts;  // in units from the file's start
  bool ascending = true;  // in ordinal order, equal neighbours allowed
  size_t end = 0;         // the unit after the last entry
};

// Walks `count` entries of the text t (`units` long) from unit `from` on.
// False when one runs past the text's end; whether they end with the text
// is the caller's to judge (out.end). The keys' starts fit in u32
// (the caller checks the text's length).
bool walk_word_file(const char16_t* t, size_t units, size_t from, uint32_t count, WordFileKeys& out);

}  // namespace corvel
