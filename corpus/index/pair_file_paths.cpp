/*
 * Pair file paths are worked out from the posting file's path and the environment alone; nothing
 * here checks or creates a file.
 */
#include "corpus/index/pair_file_paths.h"

#include <cstdio>
#include <cstdlib>

namespace corvel {
namespace {

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "/d/title.ndx" gives "title", while a bare ".ndx" is kept whole.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ndx") == 0) name.resize(name.size() - 4);
  return name;
}

}  // namespace

std::string pair_file_beside(const std::string& posting_file) {
  std::string p = posting_file;
  if (p.size() > 4 && p.compare(p.size() - 4, 4, ".ndx") == 0) p.resize(p.size() - 4);
  return p + ".pdx";
}

std::string pair_file_in_cache(const std::string& posting_file, uint64_t word_hash) {
  std::string cache;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') cache = x;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') cache = std::string(home) + "/.cache";
  else return {};
  // Sixteen digits and the closing null; zero padding keeps the length fixed, so 255 gives
  // 00000000000000ff.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(word_hash));
  return cache + "/corvel/" + base_name(posting_file) + "-" + hex + ".pdx";
}

}  // namespace corvel
