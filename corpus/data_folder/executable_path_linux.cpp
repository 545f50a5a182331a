/*
 * Reads the running program's path from the /proc/self/exe link, doubling the buffer until the
 * path fits.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include "corpus/data_folder/data_folder.h"

namespace corvel {

std::string executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer may
    // hold a cut path and is retried larger.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace corvel
