#pragma once
// Building the pair file (pair_index.h) of an open index, from its own
// lists: no corpus is needed, so the program can build one for a data
// folder that came without it. Every unit whose list holds enough texts
// gets skip data; the units with the longest lists are laid out by place,
// and each pair of them that stands side by side gets a list, the pairs
// that save the most first, until the file would pass its budget.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

class TextIndex;

struct PairBuildFigures {
  uint64_t units = 0;        // units laid out by place
  uint64_t pairs = 0;        // pairs given a list
  uint64_t skip_units = 0;   // units given skip data
  uint64_t skip_bytes = 0;   // their skip tables
  uint64_t bytes = 0;        // the whole file
};

struct PairBuildLimits {
  uint64_t max_bytes = 0;             // the file at most; 0: half the posting file
  uint64_t min_list_bytes = 4 * 1024;  // a unit with a shorter list is given no pairs
  // Threads the build shares its walks across; the file's bytes are the
  // same whatever their number. One by default: the program builds a
  // missing file behind the reader's back and leaves the other CPUs alone.
  size_t threads = 1;
  // Skip data holds every k-th entry of a list; lists of fewer than
  // skip_from_steps * k texts get none (they are read whole for less).
  uint32_t skip_step = 16;
  uint32_t skip_from_steps = 4;
};

// The pair file's bytes for the index; empty when no unit's list is long
// enough to be worth one. False when the index is not open, when its lists
// are not as a posting file's must be, or when memory runs out.
bool build_pair_file(const TextIndex& index, std::vector<uint8_t>& out, PairBuildFigures* figures = nullptr,
                     const PairBuildLimits& limits = {});

// Opens the index of the two files, builds its pair file and writes it
// atomically to out_path (nothing when the index is too small to be worth
// one). False, with a message, when any step fails.
bool write_pair_file(const std::string& word_file, const std::string& posting_file, const std::string& out_path,
                     std::string* error = nullptr, PairBuildFigures* figures = nullptr,
                     const PairBuildLimits& limits = {});

}  // namespace corvel
