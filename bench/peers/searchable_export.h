#pragma once
// The searchable texts of a data folder (VeltarTO.sdt, the full-text index's
// source: folded, reduced to the search alphabet) in the form the peers are
// given: one text a line, every index unit one code point. A unit that is no
// code point of its own (a bracketed composition, an unpaired surrogate) is
// given a private-use code point of plane 15, so that a trigram or n-gram
// peer sees the index's units and answers the same question. Markup runs
// yield nothing, as they yield no unit.
//
// The texts are held as UTF-16 joined by "\n" (a character the search
// alphabet never keeps), so a phrase never matches across two texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvel::bench {

class SearchableExport {
 public:
  // Reads the store; false, with *error set, when it cannot be read or a
  // text already uses the plane that stands in for compositions.
  bool read(const std::string& store_path, std::string* error);

  size_t text_count() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  // Texts joined by "\n"; units as code points in UTF-16.
  std::u16string_view all() const { return all_; }
  std::u16string_view text(size_t k) const {
    return std::u16string_view(all_).substr(starts_[k], starts_[k + 1] - starts_[k] - 1);
  }
  // The text holding position `at` of all().
  size_t text_at(size_t at) const;
  uint64_t unit_total() const { return unit_total_; }
  // A digest of all(): the peers' indexes are kept while it stays the same.
  uint64_t digest() const { return digest_; }

  // What a unit of the export is in the folder's own texts (the same code
  // point for ordinary units; "[...]" for a composition; empty for a unit
  // no query can spell, an unpaired surrogate).
  std::u16string original(char32_t unit) const;
  // A phrase of the export as Corvel's search bar is given it.
  std::u16string typed(std::u16string_view phrase) const;
  // False when a unit of the phrase cannot be typed (see original()).
  bool typeable(std::u16string_view phrase) const;

  // How often each unit occurs, by code point.
  const std::unordered_map<char32_t, uint64_t>& frequencies() const { return frequency_; }

  // The whole export as UTF-8 lines, the file the peers are built from.
  std::string utf8_lines() const;

 private:
  std::u16string all_;
  std::vector<size_t> starts_;  // start of every text, then one past the end
  std::unordered_map<char32_t, std::u16string> stand_ins_;  // stand-in → unit
  std::unordered_map<char32_t, uint64_t> frequency_;
  uint64_t unit_total_ = 0;
  uint64_t digest_ = 0;
};

// Overlapping occurrences of `phrase` in the export, counted by plain
// string search: the ground truth every engine's counts are checked against.
struct Counts {
  int64_t texts = 0;
  int64_t hits = 0;
  bool operator==(const Counts&) const = default;
};
Counts count_occurrences(const SearchableExport& texts, std::u16string_view phrase);

// Code points of a UTF-16 string (valid UTF-16: the export's units).
std::u32string code_points(std::u16string_view s);
void append_code_point(std::u16string& out, char32_t c);

}  // namespace corvel::bench
