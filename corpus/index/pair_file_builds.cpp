/*
 * Each build is marked as started before a detached thread writes the pair file, and its path
 * becomes ready only once write_pair_file succeeds, to be handed out by take_built_pair_file. One
 * mutex guards both maps and is not held during the write, so callers never wait for a build.
 */
#include "corpus/index/pair_file_builds.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "corpus/index/pair_file_paths.h"
#include "corpus/index/pair_index_build.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

std::atomic<bool> g_enabled{false};

struct Builds {
  std::mutex m;
  std::map<std::string, bool> started;      // per posting file
  std::map<std::string, std::string> ready;  // posting file -> pair file built
};
Builds& builds() {
  static Builds* b = new Builds;  // never destroyed: a build may outlive main
  return *b;
}

std::string folder_of_path(const std::string& p) {
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

void set_pair_files_built_in_background(bool on) { g_enabled = on; }

void build_pair_file_in_background_if_missing(const TextIndex& index, const std::string& word_file,
                                              const std::string& posting_file) {
  // A rebuild passes through here too, so it starts nothing while the index still reports a pair
  // file.
  if (!g_enabled || !index.is_open() || index.has_pair_file()) return;
  std::string out = pair_file_beside(posting_file);
  if (::access(folder_of_path(posting_file).c_str(), W_OK) != 0) {
    out = pair_file_in_cache(posting_file, index.word_hash());
    if (out.empty()) return;
  }
  {
    std::lock_guard lock(builds().m);
    // A posting file not seen before reads as false. Testing and marking under one lock keeps two
    // callers from both starting a build.
    if (builds().started[posting_file]) return;
    builds().started[posting_file] = true;
  }
  // The strings are captured by copy because the thread outlives this call; the index is not
  // captured, as it may be gone by then.
  std::thread([word_file, posting_file, out] {
    std::error_code ec;
    std::filesystem::create_directories(folder_of_path(out), ec);
    // A failed build stays marked as started, so later calls do not retry it until a rebuild
    // clears the mark.
    if (!write_pair_file(word_file, posting_file, out)) return;
    std::lock_guard lock(builds().m);
    builds().ready[posting_file] = out;
  }).detach();
}

void rebuild_pair_file_in_background(const TextIndex& index, const std::string& word_file,
                                     const std::string& posting_file) {
  {
    std::lock_guard lock(builds().m);
    builds().started[posting_file] = false;
  }
  build_pair_file_in_background_if_missing(index, word_file, posting_file);
}

std::string take_built_pair_file(const std::string& posting_file) {
  if (!g_enabled) return {};
  std::lock_guard lock(builds().m);
  const auto it = builds().ready.find(posting_file);
  if (it == builds().ready.end()) return {};
  std::string out = it->second;
  builds().ready.erase(it);
  return out;
}

}  // namespace corvel
