#pragma once
// Building the pair file (pair_index.h) of an open index, from its own
// lists: no corpus is needed, so the program can build one for a data
// folder that came without it. Every pair of units that stands side by
// side gets a list, and every triple whose two pairs both hold at least
// triple_from texts; the triples go in, their first pairs in order, while
// the file stays within its budget.
//
// Memory: the unit at every place of a window of texts (two bytes a place
// while the index has fewer than 65,535 units, four beyond), 12 bytes per
// text id, the pairs' and triples' entries (12 bytes each), and the places
// of the units being walked, at most batch_places at a time. The lists go
// to the file (or a window's pieces to scratch files) as they are made.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

class TextIndex;

struct PairBuildFigures {
  uint64_t pairs = 0;           // pairs given a list: every pair that occurs
  uint64_t triples = 0;         // triples given a list
  uint64_t frequent_pairs = 0;  // pairs whose triples are kept
  uint64_t list_bytes = 0;      // the lists, their skip records included
  uint64_t skip_bytes = 0;      // the skip records
  uint64_t bytes = 0;           // the whole file (0: none was made)
  uint64_t windows = 0;         // runs of texts laid out one after another
};

struct PairBuildLimits {
  uint64_t max_bytes = 0;  // the file at most; 0: the posting file's size
  // Threads the build shares its walks across; the file's bytes are the
  // same whatever their number. One by default: the program builds a
  // missing file behind the reader's back and leaves the other CPUs alone.
  size_t threads = 1;
  // A list of at least skip_from texts carries the id and place of every
  // skip_step-th entry, so that a search can find a text in it without
  // reading it.
  uint32_t skip_step = 16;
  uint32_t skip_from = 64;
  // Triples are kept where both pairs hold at least this many texts (0:
  // none).
  uint32_t triple_from = 64;
  // The units' places gathered at once, at most (a unit with more in a
  // window alone).
  uint64_t batch_places = uint64_t{1} << 22;
  // The texts are laid out (two or four bytes a place) a window of about
  // this many places at a time; with more than one window, each window's
  // pieces of the lists go to scratch files in scratch_folder (the system's
  // temporary folder when empty; write_pair_file: the file's own) and are
  // joined at the end. The bytes are the same whatever the windows.
  uint64_t window_places = uint64_t{32} << 20;
  std::string scratch_folder;
};

// The pair file's bytes for the index; empty when the pairs alone would
// not fit within the budget. False when the index is not open, when its
// lists are not as a posting file's must be, or when memory runs out.
bool build_pair_file(const TextIndex& index, std::vector<uint8_t>& out, PairBuildFigures* figures = nullptr,
                     const PairBuildLimits& limits = {});

// Opens the index of the two files, builds its pair file and writes it
// atomically to out_path (nothing when it would not fit). False, with a
// message, when any step fails.
bool write_pair_file(const std::string& word_file, const std::string& posting_file, const std::string& out_path,
                     std::string* error = nullptr, PairBuildFigures* figures = nullptr,
                     const PairBuildLimits& limits = {});

}  // namespace corvel
