#include "corpus/index/open_indexes.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "corpus/index/folder_watch.h"
#include "corpus/index/index_search.h"
#include "corpus/index/pair_file_builds.h"
#include "corpus/index/text_index.h"
#include "text/index_unit.h"

namespace corvel {
namespace {

// The full-text, title and author indexes of the corpus catalogue and the
// author catalogue's.
constexpr size_t kKeepAtMost = 4;

// The pair file speeds only phrases of two units or more, and only
// searches that may use side data: the first such search looks for it, and
// only then, when there is none, may one be built behind the searches.
void open_pair_file_when_needed(TextIndex& index, std::u16string_view normalised_term, const SearchOptions& options,
                                const std::string& word_file, const std::string& posting_file) {
  if (!options.use_side_data || unit_count(normalised_term) < 2) return;
  if (index.open_pair_file_if_deferred()) build_pair_file_in_background_if_missing(index, word_file, posting_file);
}

}  // namespace

OpenIndexes& OpenIndexes::shared() {
  // Never destroyed: a search may run while statics are torn down.
  static OpenIndexes* instance = new OpenIndexes;
  return *instance;
}

OpenIndexes::OpenIndexes() = default;
OpenIndexes::~OpenIndexes() = default;

bool OpenIndexes::stamp_of(const std::string& path, FileStamp& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.size = static_cast<uint64_t>(st.st_size);
  out.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  out.changed_ns = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

void OpenIndexes::clear() {
  std::lock_guard lock(m_);
  kept_.clear();
}

bool OpenIndexes::watch_and_stamp(const std::string& word_file, const std::string& posting_file,
                                  FileStamp& word_stamp, FileStamp& posting_stamp) {
  watch_->watch(word_file);
  watch_->watch(posting_file);
  return stamp_of(word_file, word_stamp) && stamp_of(posting_file, posting_stamp);
}

TextIndex* OpenIndexes::kept_index(const std::string& word_file, const std::string& posting_file,
                                   IndexStatus& status, std::unique_ptr<TextIndex>& unkept) {
  if (!watch_) watch_ = std::make_unique<FolderWatch>();
  // Whether any kept file may have changed: the watch says so, or a second
  // has passed (a network share reports no changes).
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (watch_->changed() || now >= next_comparison_ns_) {
    for (Kept& k : kept_) k.to_compare = true;
    next_comparison_ns_ = now + 1'000'000'000;
  }
  auto it = kept_.begin();
  while (it != kept_.end() && (it->word_file != word_file || it->posting_file != posting_file)) ++it;
  if (it != kept_.end() && it->to_compare) {
    FileStamp word_stamp, posting_stamp;
    const bool stamped = watch_and_stamp(word_file, posting_file, word_stamp, posting_stamp);
    it->to_compare = false;
    if (!stamped || !(it->word_stamp == word_stamp) || !(it->posting_stamp == posting_stamp)) {
      kept_.erase(it);
      it = kept_.end();
    } else {
      it->index->reopen_pair_file_if_changed();
    }
  }
  status = IndexStatus::Ok;
  if (it == kept_.end()) {
    FileStamp word_stamp, posting_stamp;
    const bool stamped = watch_and_stamp(word_file, posting_file, word_stamp, posting_stamp);
    auto index = std::make_unique<TextIndex>();
    ++opens_;
    status = index->open(word_file, posting_file, TextIndex::PairFileOpening::kWhenNeeded);
    if (status != IndexStatus::Ok) return nullptr;
    // Stamped before the open: a file changed while it was read is seen as
    // changed at the next search.
    if (!stamped) {
      unkept = std::move(index);
      return unkept.get();
    }
    kept_.push_front({word_file, posting_file, word_stamp, posting_stamp, std::move(index)});
    if (kept_.size() > kKeepAtMost) kept_.pop_back();
  } else if (it != kept_.begin()) {
    kept_.splice(kept_.begin(), kept_, it);
  }
  if (const std::string built = take_built_pair_file(posting_file); !built.empty())
    kept_.front().index->attach_pair_file(built);
  return kept_.front().index.get();
}

void OpenIndexes::after_search(TextIndex& index, const std::string& word_file, const std::string& posting_file,
                               bool kept, std::string& notice) {
  notice = index.take_side_file_notice();
  if (!notice.empty()) {
    // Said once in the log; the shell shows it in the status bar. A fresh
    // pair file is built behind the searches, as for a missing one.
    std::fprintf(stderr, "corvel: %s\n", notice.c_str());
    rebuild_pair_file_in_background(index, word_file, posting_file);
  }
  if (kept && index.status() != IndexStatus::Ok) kept_.pop_front();
}

SearchHits OpenIndexes::search(const std::string& word_file, const std::string& posting_file,
                               std::u16string_view normalised_term, const SearchOptions& options) {
  std::lock_guard lock(m_);
  SearchHits out;
  std::unique_ptr<TextIndex> unkept;
  TextIndex* index = kept_index(word_file, posting_file, out.status, unkept);
  if (!index) return out;
  open_pair_file_when_needed(*index, normalised_term, options, word_file, posting_file);
  out = search_open_index(*index, normalised_term, options);
  after_search(*index, word_file, posting_file, !unkept, out.side_file_notice);
  return out;
}

IndexStatus OpenIndexes::with_index(const std::string& word_file, const std::string& posting_file,
                                    const std::function<void(TextIndex&)>& use, std::string* side_file_notice) {
  std::lock_guard lock(m_);
  IndexStatus status = IndexStatus::Ok;
  std::unique_ptr<TextIndex> unkept;
  TextIndex* index = kept_index(word_file, posting_file, status, unkept);
  if (!index) return status;
  // The searches run here are of several terms, most of two units or more,
  // and may use side data: the pair file is looked for now.
  if (index->open_pair_file_if_deferred()) build_pair_file_in_background_if_missing(*index, word_file, posting_file);
  use(*index);
  status = index->status();
  std::string notice;
  after_search(*index, word_file, posting_file, !unkept, notice);
  if (side_file_notice) *side_file_notice = notice;
  return status;
}

}  // namespace corvel
