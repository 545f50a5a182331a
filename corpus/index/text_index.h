#pragma once
// An opened index: the word file (.wdx) read whole, in one read, into an
// ordered table from unit to posting offset, and the posting file (.ndx)
// kept open for reads at those offsets. The catalogue searches keep it
// open between searches (open_indexes.h); search_index_files opens it for
// one search.
//
// The files' layout is in index_format.h; a word file of a version outside
// kIndexVersions is treated as no index.
//
// Errors are statuses, never messages: the caller (the shell) decides what
// to show. Lists lie back to back, so each must end exactly where the next
// one in the file begins (the last at the file's end), and the word file's
// entries must end at its last byte: a file whose counts or offsets run
// past its end, or that does not end where it must, is Corrupt, and the
// search then yields nothing. Nothing is allocated beyond what the files
// hold; memory that runs out is the status OutOfMemory.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/index/index_format.h"
#include "corpus/index/index_status.h"
#include "corpus/index/pair_index.h"
#include "corpus/index/phrase_match.h"
#include "corpus/index/phrase_search.h"
#include "corpus/index/posting_columns.h"
#include "corpus/index/posting_file.h"
#include "corpus/index/posting_list.h"
#include "corpus/index/search_hits.h"
#include "corpus/base/scratch_memory.h"

namespace corvel {

class TextIndex {
 public:
  enum class Lookup { InvalidKey = -1, NotIndexed = 0, Found = 1, Corrupt = 2 };

  // When open() looks for the pair file: at once, or at the first search
  // that could use it (open_pair_file_if_deferred), so that a process that
  // searches once for a single unit never pays for the fingerprint the
  // pair file is checked by (it reads the head of every list).
  enum class PairFileOpening { kAtOpen, kWhenNeeded };
  // Reads the word file, then opens the posting file. Anything but Ok
  // leaves the index closed.
  IndexStatus open(const std::string& word_file, const std::string& posting_file,
                   PairFileOpening pair_file = PairFileOpening::kAtOpen);
  bool is_open() const { return postings_.is_open(); }
  void close();
  // Ok until a read met a corrupt posting list (Corrupt) or a search ran
  // out of memory (OutOfMemory).
  IndexStatus status() const { return status_; }

  // The posting list of one unit. InvalidKey for an empty key or a key of two
  // or more units; NotIndexed (list empty) when the unit is not in the word
  // file; Corrupt (list empty, status() Corrupt or OutOfMemory) when its
  // list cannot be read.
  Lookup lookup(std::u16string_view unit, PostingList& out);

  // The phrase search over a normalised query: for each text holding the
  // units of the query one after another, the positions of the phrase's last
  // unit, one per occurrence (overlapping occurrences each count). None when
  // the query has no units, a list is corrupt or memory ran out (status()
  // tells); an empty list when the phrase does not occur. The options narrow
  // the texts, ask for an explanation or turn the side data off
  // (phrase_search.h); none of them changes an answer.
  std::optional<PostingList> search(std::u16string_view query, const SearchOptions& options = {});
  // The same search, answering only per matching text its id and its number
  // of occurrences (what a catalogue search stores): out's runs, storage and
  // counts. False when search() would give none.
  bool search_counts(std::u16string_view query, SearchHits& out, const SearchOptions& options = {});
  // What a search for the query would read, estimated from the word file's
  // and the pair file's sizes without reading a list.
  PhraseCost estimate(std::u16string_view query) const;

  size_t unit_count() const { return sorted_.empty() ? keys_.size() : sorted_.size(); }
  // The bytes a search for the query reads from the posting file when it
  // reads every unit's list whole: the lists of its distinct units (0 when
  // one of them is not indexed).
  uint64_t posting_bytes(std::u16string_view query) const;
  // The pair file that speeds up phrases (pair_index.h), opened beside the
  // posting file or in the cache folder by open() or, when open() was told
  // to wait, by open_pair_file_if_deferred() (text_index_pairs.cpp)
  // when it belongs to this index (its fingerprint); attach_pair_file opens
  // one from elsewhere. A search uses it only while it is open and sound:
  // damage found in it sets it aside until another is attached.
  PairIndex::OpenResult attach_pair_file(const std::string& path);
  void detach_pair_file();
  // Opens the pair file again when the one open was replaced or written
  // since (its path names another file, or another size or time).
  void reopen_pair_file_if_changed();
  bool has_pair_file() const { return pairs_.is_open() && !pairs_.damaged(); }
  // Looks for the pair file that open() was told to leave for later. True
  // when it looked now (found or not), false when there was nothing left
  // to look for.
  bool open_pair_file_if_deferred();
  // Once after the pair file was set aside for damage: what to tell the
  // user; empty otherwise, and at every later call.
  std::string take_side_file_notice();
  // What names a pair file in the cache folder.
  uint64_t word_hash() const { return word_units_hash(word_text_, word_units_); }
  uint64_t word_file_size() const { return uint64_t{word_units_} * 2; }
  uint64_t posting_file_size() const { return postings_.file_size(); }
  // The word file as read at open, in native order (index_fingerprint.h).
  std::span<const char16_t> word_file_units() const { return {word_text_, word_units_}; }
  // Every unit's list, in the word file's key order: where its key starts
  // (in units), where its list lies, its bytes (0 when it cannot end where
  // it must). For building a pair file.
  struct ListExtent {
    uint32_t unit_at;
    uint64_t offset;
    uint64_t bytes;
  };
  std::vector<ListExtent> list_extents() const;
  const PostingFile& postings() const { return postings_; }

 private:
  // A unit is a run of the word file's own text: no string per entry.
  // Left uninitialised when made: the word file's walk writes every field.
  // Lists lie back to back: each ends where the next one in the posting
  // file begins (the next greater offset), the last at the file's end.
  struct Entry {
    uint32_t unit_at;  // in code units from the start of the word file
    uint32_t unit_length;
    uint32_t offset;
    uint32_t extent_end;    // where the next list begins, unless ends_at_file_end
    bool ends_at_file_end;
  };
  // One list a phrase is matched on (a unit's, or a pair's), with the
  // distance from each of its places in the query to the phrase's last
  // unit: a phrase ending at e has it at e - shift.
  struct Term {
    Entry entry;
    std::vector<uint32_t> shifts;  // ascending
  };
  // Opens the pair file of the posting file, beside it or in the cache
  // folder, when there is one that belongs to this index.
  void open_pair_file_for(const std::string& posting_file);
  // The planned search (planned_search.cpp). None when it cannot answer
  // (no sound pair file, one unit, a list that does not walk as it must):
  // the caller then matches every unit's list whole. Otherwise the
  // matching texts with their ends, possibly none.
  struct PlanSet {
    std::vector<uint32_t> ids;
    std::vector<uint32_t> starts{0};  // ids.size() + 1: where each id's ends begin
    std::vector<uint32_t> ends;       // per id ascending: where the phrase ends
    // Only the counts: `ends` empty, starts[i + 1] - starts[i] the
    // occurrences in text i.
    bool counts_only = false;
    size_t size() const { return ids.size(); }
    uint64_t occurrences() const { return starts.back(); }
    void clear() {
      ids.clear();
      starts.assign(1, 0);
      ends.clear();
      counts_only = false;
    }
    void add_text(uint32_t id) { ids.push_back(id); }
    // Closes the last text added; drops it when it kept no ends.
    void close_text() {
      if (ends.size() == starts.back()) ids.pop_back();
      else starts.push_back(static_cast<uint32_t>(ends.size()));
    }
  };
  struct PlanTerm;
  struct PlanScratch;
  static PlanScratch& plan_scratch();
  static const PlanSet& plan_found(const PlanScratch& scratch);
  // The matching texts go to the scratch's `found` (only their counts,
  // when counts_only and a list is the answer by itself).
  std::optional<bool> planned_match(std::u16string_view query, const SearchOptions& options, bool counts_only,
                                    PlanScratch& scratch);
  // The plan's steps. False when a list does not decode as it must (the
  // pair file is then set aside).
  bool drive(PlanTerm& t, const TextScope* scope, PlanSet& out, PlanScratch& scratch, bool counts_only,
             PhraseComponent* component);
  bool check_whole(PlanTerm& t, PlanSet& set, PlanScratch& scratch, PhraseComponent* component);
  bool check_by_candidate(PlanTerm& t, PlanSet& set, PlanScratch& scratch, PhraseComponent* component);
  // The explanation of a search that reads every unit's list whole.
  void explain_whole_lists(std::u16string_view query, PhraseExplain& explain) const;
  // The word file read whole and walked (open's first half); on failure it
  // may leave a part read, which open then closes.
  IndexStatus read_word_file(const std::string& word_file);
  std::u16string_view unit_of(const Entry& e) const { return {word_text_ + e.unit_at, e.unit_length}; }
  // The key that starts at a unit of the word file, and the entry it heads.
  std::u16string_view key_at(uint32_t unit_at) const;
  Entry entry_at(size_t k) const;
  std::optional<Entry> find(std::u16string_view unit) const;
  // The unit's rank in the word file's key order: its code in the pair
  // file (list_extents() lists the units in that order).
  std::optional<uint32_t> code_of(std::u16string_view unit) const;
  // The bytes of the entry's list; 0 when it cannot end where it must.
  uint64_t extent_bytes(const Entry& e) const;
  // Reads and checks the lists of the entries, all in one go on the task
  // pool; false (status Corrupt) when one does not end exactly where the
  // next list begins. Throws std::bad_alloc when memory runs out.
  // The first list gives candidates and gets no bit table; each of its
  // pieces is handed to first_piece_done once read and walked, on the
  // thread that did so.
  using PieceDone = std::function<void(const PostingColumns& list, size_t piece)>;
  bool fetch(const std::vector<Entry>& entries, std::vector<PostingColumns>& out,
             const PieceDone& first_piece_done = nullptr);
  std::optional<PostingList> search_or_throw(std::u16string_view query, const SearchOptions& options);
  // The planned search when it answers (found filled); false when the
  // units' lists are to be read whole.
  // The texts are this thread's scratch's, valid until its next search.
  const PlanSet* planned(std::u16string_view query, const SearchOptions& options, bool counts_only);
  static void hits_of(const PlanSet& plan, SearchHits& out);
  // The counts of a one-unit query whose list is short, of the texts in
  // the scope (null: all); false to leave it to the phrase match (a longer
  // list, or one that does not walk).
  bool short_unit_counts(std::u16string_view query, SearchHits& out, const TextScope* scope);
  // The texts of a matched set that lie in the scope, with their counts:
  // what a scoped search_counts answers, without copying any position.
  static void counts_in_scope(const CandidateSet& found, const TextScope& scope, SearchHits& out);
  // The phrase search; false for none. Throws std::bad_alloc when memory
  // runs out.
  bool match(std::u16string_view query, CandidateSet& out, std::vector<PostingColumns>& lists);

  std::shared_ptr<char16_t[]> word_storage_;
  char16_t* word_text_ = nullptr;                    // the word file, in native order
  // Where each key starts, in file order, when the keys ascend (as in every
  // index this program's data comes with): an entry is then read from the
  // word file when a search asks for it.
  std::vector<uint32_t, ScratchAllocator<uint32_t>> keys_;
  // Otherwise the entries sorted by unit, each with its list's end taken
  // from file order.
  std::vector<Entry> sorted_;
  PostingFile postings_;
  size_t word_units_ = 0;
  PairIndex pairs_;
  // The code of every unit of one UTF-16 unit, by that unit (kNoUnitCode
  // for none): what a planned search looks its units up in, made when a
  // pair file is attached.
  static constexpr uint32_t kNoUnitCode = 0xFFFFFFFF;
  std::unique_ptr<uint32_t[]> single_code_;
  std::string pair_path_;
  // The posting file whose pair file is still to be looked for; "" once
  // it was, or when open() looked at once.
  std::string deferred_pair_posting_file_;
  bool notice_given_ = true;  // for the pair file open now
  IndexStatus status_ = IndexStatus::NoWordFile;
};

}  // namespace corvel
