/*
 * Decides whether the peers' files in a work folder can be used again, and rebuilds all of them if
 * not. The text of the stamp file is compared with one made from the layout number, the export's
 * digest and the engines' versions. The old stamp is removed before anything is written and the
 * new one comes last, so a build that stops halfway leaves no stamp and the next run starts over.
 */
#include "peers/peer_indexes.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "peers/peer_engines.h"
#include "text/file_bytes.h"

namespace corvel::bench {
namespace {

namespace fs = std::filesystem;

// What the peers' files were made by; a change rebuilds them.
constexpr int kPeerLayout = 1;

}  // namespace

PeerIndexes peer_indexes_in(const std::string& work) {
  return {work + "/texts.txt", work + "/fts5.db", work + "/xapian", work + "/peers.stamp"};
}

bool keep_peer_indexes(const SearchableExport& texts, const PeerIndexes& files, std::string* error) {
  char stamp_text[256];
  std::snprintf(stamp_text, sizeof stamp_text, "layout %d\nexport %016llx\n%s\n%s\n", kPeerLayout,
                static_cast<unsigned long long>(texts.digest()), Fts5Peer::version().c_str(),
                XapianPeer::version().c_str());
  std::ifstream f(files.stamp_path);
  // A missing stamp file reads as an empty string, which cannot equal stamp_text, so a first run
  // goes on to build.
  const std::string kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A matching stamp is not enough alone: an output deleted since then also forces a rebuild.
  if (kept == stamp_text && fs::exists(files.export_path) && fs::exists(files.fts_path) &&
      fs::exists(files.xapian_path))
    return true;
  std::printf("building the peers' indexes in %s (once for this export)\n",
              fs::path(files.stamp_path).parent_path().c_str());
  std::fflush(stdout);
  fs::remove(files.stamp_path);
  const std::string lines = texts.utf8_lines();
  const auto start = std::chrono::steady_clock::now();
  if (!write_file_atomically(files.export_path,
                             std::span(reinterpret_cast<const uint8_t*>(lines.data()), lines.size()))) {
    *error = "cannot write " + files.export_path;
    return false;
  }
  // The || stops at the first failure, so *error is left to the engine that failed.
  if (!Fts5Peer::build(files.fts_path, texts, error) || !XapianPeer::build(files.xapian_path, texts, error))
    return false;
  std::printf("  built in %.0f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::fflush(stdout);
  const std::string s = stamp_text;
  write_file_atomically(files.stamp_path, std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  return true;
}

}  // namespace corvel::bench
