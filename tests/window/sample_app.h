#pragma once
// An application folder over a shared data folder (the sample subset):
// data/ mirrors the folder's subfolders and links each of its files, and
// font/ beside it is linked, so that what the program writes there (the
// author cache in base/) stays in the scratch folder and the shared data is
// only read.
#include <filesystem>
#include <system_error>

namespace corvel {

inline bool link_sample(const std::filesystem::path& sample, const std::filesystem::path& app) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(app / "data", ec);
  for (auto it = fs::recursive_directory_iterator(sample, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path to = app / "data" / fs::relative(it->path(), sample);
    if (it->is_directory()) {
      fs::create_directories(to, ec);
    } else {
      fs::create_symlink(it->path(), to, ec);
    }
    if (ec) return false;
  }
  if (fs::exists(sample.parent_path() / "font"))
    fs::create_directory_symlink(sample.parent_path() / "font", app / "font", ec);
  return !ec;
}

}  // namespace corvel
