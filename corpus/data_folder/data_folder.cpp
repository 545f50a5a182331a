#include "corpus/data_folder/data_folder.h"

#include <filesystem>
#include <system_error>

#include "corpus/base/catalogue_paths.h"

namespace corvel {

std::string executable_folder() { return folder_of(executable_path()); }

std::string corpus_catalogue_path() { return in_folder(in_folder(executable_folder(), "data"), "Veltar.sdc"); }

bool ensure_base_folder(const std::string& data_folder) {
  if (data_folder.empty()) return false;
  std::error_code ec;
  // Only base/ itself is made, never the data folder: a reader started
  // while the builder swaps folders in would otherwise leave a data folder
  // holding nothing but base/, which no later build may replace.
  if (!std::filesystem::is_directory(data_folder, ec)) return false;
  const std::filesystem::path base = std::filesystem::path(in_folder(data_folder, "base"));
  if (std::filesystem::is_directory(base, ec)) return true;
  std::filesystem::create_directory(base, ec);
  return !ec && std::filesystem::is_directory(base, ec);
}

}  // namespace corvel
