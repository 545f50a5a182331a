#pragma once
// Writes a word file (.wdx) and posting file (.ndx) pair from the source texts
// of a catalogue, text by text in ascending text id.
//
// Each source is folded and cut into index units; the unit at position p of
// text t adds (t, p) to that unit's posting list. The word file lists every
// unit once, in ordinal order of the UTF-16 strings, with the byte offset of
// its list; the lists follow one another in the posting file in that order,
// the first at byte 0. Both files are written to temporaries and renamed
// into place, so a failed write leaves any older pair as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvel {

class IndexWriter {
 public:
  IndexWriter();
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // False, adding nothing, when the id does not ascend past the last one or
  // the text holds more units than a position can count.
  bool add_text(uint32_t text_id, std::u16string_view source);
  // Optional, before any add_text: counts what adding `source` as a text of
  // its own will add; reserve_counted() then sizes every list exactly, so the
  // lists hold what the posting file will and none of the spare room a
  // growing list keeps (a third of the writer's memory on a large corpus).
  void count_text(std::u16string_view source);
  void reserve_counted();
  // False when a file cannot be written or the posting file would outgrow
  // the u32 offsets of the word file.
  bool write(const std::string& word_file, const std::string& posting_file) const;
  // The same for writers that were given runs of texts one after another
  // (every id given to runs[i] below every id given to runs[i + 1]), so
  // the runs can be indexed side by side: the bytes one writer given all
  // the texts in turn would write.
  static bool write_runs(const std::vector<const IndexWriter*>& runs, const std::string& word_file,
                          const std::string& posting_file);

  // For a builder whose memory must not grow with the corpus: the lists so
  // far written to `run_file` (a temporary of this writer's own layout, by
  // unit in the word file's order) and dropped, so that the writer holds
  // nothing; texts added afterwards must still ascend past the last id.
  // False when the file cannot be written (the lists are dropped anyway).
  bool write_run(const std::string& run_file);
  // The index pair of the runs, given in the order their texts were added
  // (every id in runs[i] below every id in runs[i + 1]): the bytes one
  // writer given all the texts in turn would write. Reads each run a buffer
  // at a time. False when a run cannot be read or is not laid out as
  // write_run lays it out, or the pair cannot be written.
  static bool merge_runs(const std::vector<std::string>& run_files, const std::string& word_file,
                         const std::string& posting_file);

  size_t unit_count() const { return units_.size(); }

 private:
  struct Postings {
    std::u16string unit;
    std::vector<uint32_t> ids;
    std::vector<uint32_t> counts;
    std::vector<uint32_t> positions;  // grouped by text, in id order
    // Filled by count_text: texts and positions to come, and the last text
    // counted (counted_texts_ numbers them from 1).
    size_t expected_texts = 0, expected_positions = 0, last_counted = 0;
  };
  Postings& postings_of(std::u16string_view unit);

  std::vector<std::unique_ptr<Postings>> units_;
  std::vector<int32_t> single_;  // units_ index of each one-code-unit unit, -1 none
  std::unordered_map<std::u16string, size_t> longer_;
  size_t counted_texts_ = 0;
  bool any_text_ = false;
  uint32_t last_id_ = 0;
};

// The source texts of the three indexes.
// Full text: markup stripped, reduced to the search alphabet, line markers
// replaced (so line identifiers yield no units), folded.
std::u16string full_text_source(std::u16string_view stored_text);
// Title: the title with every ASCII parenthesised part removed (as
// remove_parenthesised does), then normalised as a query is.
std::u16string title_source(std::u16string_view title);
// Author: the line's authors joined with "_".
std::u16string author_source(const std::vector<std::u16string>& authors);

}  // namespace corvel
