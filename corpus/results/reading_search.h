#pragma once
// A full-text search in either reading of the variant sites (¤X base >
// revised §X): the revised reading (what the index holds, and the default),
// the base reading (底本), or either, every hit saying which.
//
// The index holds each text's revised reading. The texts that have variant
// sites whose readings differ are few (about 2% of the corpus); their
// searchable units in both readings, with the stored index of each unit,
// are the side data of this search (BaseReadings), built once from the
// stored texts and kept in the cache folder, tied to the index by its
// fingerprint and checked by block hashes. For every other text both
// readings are the same and the index answers as it stands.
//
// A hit is the same in both readings when its first and last units come
// from the same stored characters in both (it touches no site where the
// readings differ); otherwise it is a hit of the one reading it was found
// in. So for a text: both + base only = its base-reading hits, both +
// revised only = its revised-reading hits (the index's count), and either
// counts all three.
//
// The side data only makes the base reading searchable quickly; the stored
// texts stay the source: a side file that is missing, stale or damaged is
// built again from them, with the same answers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/index/index_status.h"

namespace corvel {

class DirBase;
class TLine;
class TextScope;

enum class SearchReading : uint8_t { kRevised = 0, kBase = 1, kEither = 2 };
// "revised", "base", "either"; false for any other word.
bool parse_search_reading(std::string_view word, SearchReading* reading);
const char* search_reading_name(SearchReading reading);

// A text's hits split by reading.
struct ReadingHits {
  uint32_t both = 0;
  uint32_t base_only = 0;
  uint32_t revised_only = 0;
  // The hits a search in that reading counts.
  uint32_t in(SearchReading reading) const {
    return reading == SearchReading::kBase      ? both + base_only
           : reading == SearchReading::kRevised ? both + revised_only
                                                : both + base_only + revised_only;
  }
  ReadingHits& operator+=(const ReadingHits& o) {
    both += o.both;
    base_only += o.base_only;
    revised_only += o.revised_only;
    return *this;
  }
  bool operator==(const ReadingHits&) const = default;
};

// The texts with variant sites, both readings of each as units (folded, as
// the index holds them) with the stored index of each unit's first and
// last code unit. Immutable once made; thread-safe to read.
class BaseReadings {
 public:
  struct Reading {
    std::u16string units;           // the units' code units one after another
    std::vector<uint32_t> unit_at;  // where each unit starts in units, and one more at the end
    std::vector<uint32_t> first_source, last_source;  // per unit: stored indices
    size_t size() const { return first_source.size(); }
    std::u16string_view unit(size_t p) const { return std::u16string_view(units).substr(unit_at[p], unit_at[p + 1] - unit_at[p]); }
  };
  struct Text {
    uint32_t id = 0;  // the catalogue line, the index's text id
    Reading base, revised;
  };

  // Reads every text of the catalogue and keeps those with a variant site
  // whose readings differ. `texts_read` (when given) counts the texts read.
  static std::shared_ptr<const BaseReadings> build(const DirBase& catalogue, size_t* texts_read = nullptr);
  // The file's bytes, for the fingerprint of the index it belongs to.
  std::vector<uint8_t> file_bytes(uint64_t fingerprint) const;
  // Reads a file made by file_bytes: null when it is not one, belongs to
  // another index (fingerprint), or any of its blocks does not check.
  static std::shared_ptr<const BaseReadings> from_file(const std::vector<uint8_t>& bytes, uint64_t fingerprint);

  const std::vector<Text>& texts() const { return texts_; }
  // The text of an id, or null when the id has no variant site.
  const Text* find(uint32_t id) const;
  // Every occurrence of a normalised term in one reading of one text, as
  // (first unit, last unit) pairs, overlapping ones included.
  std::vector<std::pair<uint32_t, uint32_t>> occurrences(const Reading& reading, std::u16string_view term) const;
  // The hits of a term in each text with sites that has any, split by
  // reading, in id order.
  std::vector<std::pair<uint32_t, ReadingHits>> search(std::u16string_view term) const;

 private:
  void index_units();
  std::vector<Text> texts_;  // ascending id
  // Per folded unit: (text index, reading 0 base 1 revised, unit position).
  struct Place {
    uint32_t text, position;
    uint8_t reading;
  };
  std::vector<std::pair<std::u16string, std::vector<Place>>> postings_;  // sorted by unit
};

// The side data of a catalogue's full-text index, opened from the cache
// folder or built (and written there) when missing, stale or damaged; kept
// for the process, per catalogue path. Null when the index cannot be
// opened. `built` (when given) says whether this call built it.
std::shared_ptr<const BaseReadings> base_readings_for(const DirBase& catalogue, bool* built = nullptr);
// $XDG_CACHE_HOME/corvel/NAME-FINGERPRINT.bsr (~/.cache when unset or not
// absolute); "" when neither is known.
std::string base_readings_in_cache(const std::string& posting_file, uint64_t fingerprint);

struct ReadingSearchResult {
  std::vector<TLine*> lines;      // the texts with hits in the reading searched, ascending
  std::vector<ReadingHits> hits;  // per line
  ReadingHits total;
  int64_t text_count = 0;
  int64_t hit_count = 0;  // in the reading searched
};

// The full-text search of a normalised term in a reading, each line's hits
// in that reading going to its hit column as a plain search's do. On a
// status other than Ok the result is left as it was.
// A scope (phrase_search.h), when given, keeps the texts it holds only.
IndexStatus reading_full_text_search(DirBase& catalogue, std::u16string_view term, SearchReading reading,
                                     const BaseReadings& readings, ReadingSearchResult& result,
                                     const TextScope* scope = nullptr);

}  // namespace corvel
