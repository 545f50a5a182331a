/*
 * Builds missing searchable-text stores on detached threads and passes each finished path back
 * through a mutex-guarded map. The keeper opens a catalogue's index, then its store; if the store
 * does not open or turns out damaged, it is dropped and a build is requested. Later calls to
 * for_catalogue collect the finished path and open that store, returning null until then.
 */
#include "corpus/index/searchable_text_store_builds.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/searchable_text_store_build.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

std::atomic<bool> g_enabled{false};

struct Builds {
  std::mutex m;
  // Marked before the thread starts and not cleared afterwards, so a failed build is not tried
  // again in this process.
  std::map<std::string, bool> started;       // per catalogue
  std::map<std::string, std::string> ready;  // catalogue -> store built
};
Builds& builds() {
  static Builds* b = new Builds;  // never destroyed: a build may outlive main
  return *b;
}

}  // namespace

void set_searchable_text_stores_built_in_background(bool on) { g_enabled = on; }

void build_searchable_text_store_in_background(const std::string& catalogue_path, uint64_t fingerprint) {
  if (!g_enabled) return;
  const std::string posting_file = index_posting_file(catalogue_path, "");
  std::string out = searchable_text_store_beside(posting_file);
  if (::access(std::filesystem::path(posting_file).parent_path().c_str(), W_OK) != 0) {
    out = searchable_text_store_in_cache(posting_file, fingerprint);
    // Leaves before the catalogue is marked as started, so a later call can still start the build.
    if (out.empty()) return;
  }
  {
    std::lock_guard lock(builds().m);
    if (builds().started[catalogue_path]) return;
    builds().started[catalogue_path] = true;
  }
  // Both paths are captured by value, as the detached thread can outlive the caller's strings.
  std::thread([catalogue_path, out] {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);
    if (!build_searchable_text_store(catalogue_path, out)) return;
    std::lock_guard lock(builds().m);
    builds().ready[catalogue_path] = out;
  }).detach();
}

std::string take_built_searchable_text_store(const std::string& catalogue_path) {
  if (!g_enabled) return {};
  std::lock_guard lock(builds().m);
  const auto it = builds().ready.find(catalogue_path);
  if (it == builds().ready.end()) return {};
  // Copied before the erase, which destroys the string in the map.
  std::string out = it->second;
  builds().ready.erase(it);
  return out;
}

KeptSearchableTextStore::KeptSearchableTextStore() = default;
KeptSearchableTextStore::~KeptSearchableTextStore() = default;

// No store to use: one is built behind the callers, which read the texts
// meanwhile.
void KeptSearchableTextStore::set_aside() {
  store_.reset();
  if (const std::optional<uint64_t> fingerprint = index_fingerprint(*index_))
    build_searchable_text_store_in_background(catalogue_path_, *fingerprint);
}

const SearchableTextStore* KeptSearchableTextStore::for_catalogue(const std::string& catalogue_path) {
  if (catalogue_path != catalogue_path_) {
    store_.reset();
    index_.reset();
    catalogue_path_ = catalogue_path;
    looked_ = false;
  }
  // This may free the store, so a pointer from an earlier call must not be used after the next
  // one.
  if (store_ && store_->damaged()) set_aside();
  if (store_) return store_.get();
  const std::string posting_file = index_posting_file(catalogue_path, "");
  if (!index_) {
    index_ = std::make_unique<TextIndex>();
    if (index_->open(index_word_file(catalogue_path, ""), posting_file) != IndexStatus::Ok) {
      index_.reset();
      return nullptr;
    }
  }
  const std::string built = take_built_searchable_text_store(catalogue_path);
  // If the first call finds no usable store, the second returns here without trying the files
  // again; once a build has left its path, the next call goes on to open it.
  if (looked_ && built.empty()) return nullptr;
  looked_ = true;
  store_ = std::make_unique<SearchableTextStore>();
  const SearchableTextStore::OpenResult opened =
      built.empty() ? open_searchable_text_store(*store_, *index_, posting_file) : store_->open(built, *index_);
  // set_aside empties store_, so the return below then gives null.
  if (opened != SearchableTextStore::OpenResult::kOk) set_aside();
  return store_.get();
}

}  // namespace corvel
