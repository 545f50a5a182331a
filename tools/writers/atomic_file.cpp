/*
 * Writes the bytes to a temporary file beside the target, syncs it, then renames it over the
 * target, so readers find the old file or the complete new one.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "writers/writers.h"

namespace corvel::writers {
namespace {
bool fail(std::string* error, const std::string& what, const std::string& path) {
  if (error) *error = what + " " + path + ": " + std::strerror(errno);
  return false;
}
}  // namespace

bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string* error) {
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return fail(error, "cannot create", temporary);
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Each call stands left of "&& ok" so that it still runs after an earlier failure; otherwise the
  // file could stay open.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    // remove may change errno, which fail reads for its message.
    int saved = errno;
    std::remove(temporary.c_str());
    errno = saved;
    return fail(error, "cannot write", temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    int saved = errno;
    std::remove(temporary.c_str());
    errno = saved;
    return fail(error, "cannot rename to", path);
  }
  return true;
}

}  // namespace corvel::writers
