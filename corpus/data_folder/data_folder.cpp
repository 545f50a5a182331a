#include "corpus/data_folder/data_folder.h"

#include <filesystem>
#include <system_error>

#include "corpus/base/catalogue_paths.h"

namespace corvel {
namespace {
std::string& remembered_folder() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string executable_folder() { return folder_of(executable_path()); }

std::string corpus_catalogue_path() { return in_folder(in_folder(executable_folder(), "data"), "Veltar.sdc"); }

const std::string& remember_data_folder(const std::string& catalogue) {
  remembered_folder() = folder_of(catalogue);
  return remembered_folder();
}

void set_data_folder(const std::string& folder) { remembered_folder() = folder; }

const std::string& data_folder() { return remembered_folder(); }

bool ensure_base_folder() {
  if (data_folder().empty()) return false;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::path(in_folder(data_folder(), "base"));
  if (std::filesystem::is_directory(base, ec)) return true;
  std::filesystem::create_directories(base, ec);
  return !ec && std::filesystem::is_directory(base, ec);
}

std::string prepare_data_folder() {
  std::string catalogue = corpus_catalogue_path();
  remember_data_folder(catalogue);
  // A data folder that cannot take a base folder still opens read-only;
  // only the side files written later need it.
  ensure_base_folder();
  return catalogue;
}

}  // namespace corvel
