#pragma once
// The index pairs a process searches, kept open between its searches: the
// word file is read and walked once, not once per search, and the posting
// file stays open. Each search first compares both files with what was
// opened (device, inode, size, modification and change times): a file
// replaced or rewritten is opened afresh, a file gone gives the status an
// unopened index would. The comparison is made when the folders of the
// files (or those above them) report a change (folder_watch.h), and at
// least once a second, rather than with two stat calls a search. An index
// whose search met damage or ran out of memory is dropped, so the next
// search opens it again. An index's pair file is looked for at its first
// search of two units or more that may use side data, which alone can use
// it.
//
// A few pairs at most (the full-text, title and author indexes of the two
// catalogues), the least recently searched dropped first. Thread-safe:
// searches on one process's shared instance take turns.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "corpus/index/phrase_search.h"
#include "corpus/index/search_hits.h"

namespace corvel {

class FolderWatch;
class TextIndex;

class OpenIndexes {
 public:
  // The process's instance, used by the catalogue searches.
  static OpenIndexes& shared();

  OpenIndexes();
  ~OpenIndexes();
  OpenIndexes(const OpenIndexes&) = delete;
  OpenIndexes& operator=(const OpenIndexes&) = delete;

  // What search_index_files gives for the pair, the term and the options.
  SearchHits search(const std::string& word_file, const std::string& posting_file,
                    std::u16string_view normalised_term, const SearchOptions& options = {});
  // Runs use(index) on the pair's index, opened or kept as search() does,
  // while no other search runs on this instance: for searches that need
  // more of the index than search() gives (the query language's), with
  // the pair file looked for first as for a phrase that may use it. The
  // status is the open's when the index could not be opened (use is then
  // not run), else the index's after use; an index left damaged is dropped.
  // The side file's notice, once, as search() gives it.
  IndexStatus with_index(const std::string& word_file, const std::string& posting_file,
                         const std::function<void(TextIndex&)>& use, std::string* side_file_notice = nullptr);
  // Closes every kept index.
  void clear();
  // How many times a word file was read (for tests and benchmarks).
  uint64_t opens() const { return opens_; }

 private:
  struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified_ns = 0, changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Kept {
    std::string word_file, posting_file;
    FileStamp word_stamp, posting_stamp;
    std::unique_ptr<TextIndex> index;
    bool to_compare = false;  // the files may have changed since stamped
  };
  static bool stamp_of(const std::string& path, FileStamp& out);
  // The kept index of the pair, opened when there is none or its files
  // changed; null with the open's status when it cannot be opened. An index
  // whose files could not be stamped is not kept but handed out in unkept.
  TextIndex* kept_index(const std::string& word_file, const std::string& posting_file, IndexStatus& status,
                        std::unique_ptr<TextIndex>& unkept);
  void after_search(TextIndex& index, const std::string& word_file, const std::string& posting_file, bool kept,
                    std::string& notice);
  // Both files stamped, each watched first.
  bool watch_and_stamp(const std::string& word_file, const std::string& posting_file, FileStamp& word_stamp,
                       FileStamp& posting_stamp);

  std::mutex m_;
  std::list<Kept> kept_;  // most recently searched first
  uint64_t opens_ = 0;
  std::unique_ptr<FolderWatch> watch_;
  int64_t next_comparison_ns_ = 0;
};

}  // namespace corvel
