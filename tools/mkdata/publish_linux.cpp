/*
 * Asks the Linux kernel for the exchange through renameat2, so both paths must already exist.
 */
#include <fcntl.h>
#include <stdio.h>

#include "tools/mkdata/publish.h"

namespace corvel::mkdata {

bool exchange_names(const std::filesystem::path& a, const std::filesystem::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace corvel::mkdata
