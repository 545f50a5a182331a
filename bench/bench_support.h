#pragma once
// What several benchmarks measure alike: the process's resident memory, a
// string as a JSON string for the JSON lines they print, the largest stored
// part of a corpus (what the reading figures are taken on), and a piece of
// work's time, best of three.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <set>
#include <string>

#include "corpus/texts/book_text.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"

namespace corvel::bench {

// Microseconds since t on the steady clock.
inline double us_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count();
}

// The fastest of three runs of f, in microseconds: what is left of the
// work once a pause of the machine has been run past.
template <typename F>
double fastest_of_three(F f) {
  double best = 1e18;
  for (int k = 0; k < 3; ++k) {
    const auto t = std::chrono::steady_clock::now();
    f();
    best = std::min(best, us_since(t));
  }
  return best;
}

// VmRSS of this process in KiB; -1 when /proc does not say.
inline long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

// VmHWM of this process (its peak resident memory) in KiB; -1 when /proc
// does not say.
inline long peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

// A JSON string (with its quotes) for the JSON lines the benchmarks print.
inline std::string json_string(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct LargestPart {
  size_t characters = 0;
  int text = -1, part = -1;  // -1: the catalogue has no part
};

// The largest stored part of the catalogue's texts, each book file read
// once (every text naming a file shares it).
inline LargestPart largest_part(const DirBase& catalogue) {
  LargestPart largest;
  std::set<std::u16string> seen;
  for (int t = 0; t < catalogue.book_count(); ++t) {
    const std::u16string& name = catalogue.book(t)->name();
    if (!seen.insert(name).second) continue;
    BookText book;
    if (!book.open_book(folder_of(catalogue.path()), name)) continue;
    for (int k = 0; k < book.block_count(); ++k) {
      const size_t n = book.block(k).size();
      if (n > largest.characters) largest = {n, t, k};
    }
  }
  return largest;
}

}  // namespace corvel::bench
