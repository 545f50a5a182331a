#pragma once
// A posting list (the posting file's words: text count T, then per text its
// id, its position count P and P positions) read, checked once and indexed:
// per text where its entry starts in the words. The phrase match then finds
// a text's entry by its rank instead of walking the list again.
//
// Long lists are read and walked in pieces side by side. An entry's length
// depends on the one before it, so each piece but the first starts at the
// first place that reads as a run of well-formed entries. A piece whose walk
// did not begin where the one before it ended is walked again from there
// until the two chains meet; the pieces are accepted when together they are
// the list's T entries ending at its last word, and otherwise the list is
// walked again in one piece. The heads then come in segments, one per
// piece, in ascending rank, each with a bit per text id between its first
// and last id for finding a text by id.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvel {

class PostingColumns {
 public:
  struct Segment {
    size_t at = 0;     // index into the columns of its first text
    size_t rank = 0;   // rank of its first text in the list
    size_t count = 0;  // texts
    uint32_t first_id = 0, last_id = 0;
    // Bit k of the table stands for id first_id + k; `before` counts the
    // set bits of the blocks before each one. Null when the ids lie too far
    // apart for a table.
    const uint64_t* bits = nullptr;
    const uint32_t* before = nullptr;
  };

  // Reads words [at, at + count) of the list into dst; false when they
  // cannot be read. Called from several threads at once.
  using Reader = std::function<bool(size_t at, size_t count, uint32_t* dst)>;

  // Splits the reading and checking of a list of word_count words into
  // pieces of at least range_words words (at most max_pieces). The list's
  // words are placed at the same offset within a page as file_offset, where
  // they lie in the file: a copy whose target runs a few bytes ahead of its
  // source within a page is many times slower on some processors. False
  // when memory runs out.
  // Bit tables are built with `tables` only: a list that gives the
  // candidates, or the whole answer, is never looked up by id.
  bool prepare(size_t word_count, size_t range_words, size_t max_pieces, uint64_t file_offset = 0,
               bool tables = true);
  size_t pieces() const { return from_.empty() ? 0 : from_.size() - 1; }
  // Reads and walks piece c; pieces may run side by side.
  void run_piece(size_t c, const Reader& read);
  // Joins the pieces (a piece that started at a false entry walked again up
  // to where its chain meets the true one), or walks the list again in one
  // piece when they still do not join. False when the list could not be
  // read or is corrupt (its T entries, ids ascending, must end exactly at
  // its last word); the columns are then empty. Throws std::bad_alloc when
  // memory for the walk in one piece runs out.
  bool finish();

  // Between run_piece(c) and finish(), on the thread that ran it: where
  // piece c's heads begin in heads(), how many its walk found (none when it
  // went wrong), and where the piece's own words end. Words past that end
  // may still be in the reading of the next piece.
  size_t piece_column(size_t c) const { return walks_[c].at; }
  size_t piece_heads(size_t c) const { return walks_[c].bad || !walks_[c].read_ok ? 0 : walks_[c].count; }
  size_t piece_end(size_t c) const { return from_[c + 1]; }
  // After finish(): whether every segment is the heads of one piece as its
  // walk left them (no piece walked again, the list not walked whole).
  bool as_walked() const { return as_walked_; }

  const uint32_t* words() const { return words_; }
  const std::shared_ptr<uint32_t[]>& storage() const { return storage_; }
  size_t text_count() const { return texts_; }
  // Words the list takes (its entries end there).
  size_t used_words() const { return used_; }
  uint64_t total_positions() const { return positions_; }
  const std::vector<Segment>& segments() const { return segments_; }
  // Where each text's entry starts in words(): its id, its count, its
  // positions. Only this is kept per text; writing more as the list is
  // walked costs more than reading the entry again when it is wanted.
  const uint32_t* heads() const { return heads_; }
  uint32_t id(size_t k) const { return words_[heads_[k]]; }
  uint32_t hits(size_t k) const { return words_[heads_[k] + 1]; }
  // Keeps heads() alive.
  const std::shared_ptr<uint32_t[]>& column_storage() const { return columns_; }

 private:
  // What one piece found.
  struct Walk {
    size_t start = 0;  // where its walk began; the piece's end when it found no start
    size_t exit = 0;   // the first entry at or past the piece's end
    size_t at = 0;     // where its columns begin
    size_t count = 0;
    uint64_t positions = 0;
    bool bad = false;
    bool read_ok = false;
    std::shared_ptr<uint64_t[]> table;
    const uint64_t* bits = nullptr;
    const uint32_t* before = nullptr;
  };
  void clear();
  bool reserve(size_t texts);
  bool walk_whole();
  // Piece c walked again from `from` (where the piece before ended) until
  // the walk meets the piece's own; false when the entries there are
  // corrupt.
  bool rejoin(size_t c, size_t from, uint32_t prev_id, bool has_prev);
  void add_bits(Segment& s);

  std::shared_ptr<uint32_t[]> storage_;
  uint32_t* words_ = nullptr;
  uint64_t file_offset_ = 0;
  size_t word_count_ = 0;
  size_t texts_ = 0;
  size_t used_ = 0;
  uint64_t positions_ = 0;
  std::shared_ptr<uint32_t[]> columns_;  // the heads
  uint32_t* heads_ = nullptr;
  size_t capacity_ = 0;
  std::vector<Segment> segments_;
  std::vector<size_t> from_;  // where each piece's words begin
  std::vector<Walk> walks_;
  std::vector<std::shared_ptr<void>> tables_;  // the segments' bit tables
  bool want_tables_ = true;
  bool as_walked_ = false;
};

}  // namespace corvel
