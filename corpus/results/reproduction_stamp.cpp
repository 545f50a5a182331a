/*
 * Names the folding table by a hash of its content and the data by the modification time of the
 * catalogue's file, read through file_time in UTC so that the time zone of the machine makes no
 * difference.
 */
#include "corpus/results/reproduction_stamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "corpus/catalogue/dir_base.h"
#include "text/fold.h"
#include "text/utf16.h"

namespace corvel {
namespace {

bool file_time(const std::string& path, std::tm& utc) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  // The file clock may count from another epoch than the system clock, so the time is converted
  // before it becomes a time_t.
  const auto since_epoch = std::chrono::file_clock::to_sys(written);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(since_epoch));
  return gmtime_r(&seconds, &utc) != nullptr;
}

}  // namespace

std::string fold_table_id() {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char16_t unit : kFoldTable) {
    // Hashes the low byte before the high one, so the id does not depend on the machine's byte
    // order.
    for (int shift : {0, 8}) {
      hash ^= (unit >> shift) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

std::string data_folder_date(const DirBase& catalogue) {
  std::tm utc{};
  if (!file_time(catalogue.path(), utc)) return {};
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

std::string data_folder_stamp(const DirBase& catalogue) {
  std::tm utc{};
  std::string when = "unknown";
  if (file_time(catalogue.path(), utc)) {
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    when = buf;
  }
  return to_utf8(catalogue.name()) + ", built " + when;
}

}  // namespace corvel
