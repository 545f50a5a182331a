/*
 * Turns a failed atomic write into an error text that includes the system's reason when errno
 * holds one.
 */
#include <cerrno>
#include <cstring>

#include "text/file_bytes.h"
#include "corpus/base/byte_writer.h"

namespace corvel::writers {

bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string* error) {
  errno = 0;
  // Without the corvel:: qualifier this would call itself.
  if (corvel::write_file_atomically(path, bytes)) return true;
  if (error) *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

}  // namespace corvel::writers
