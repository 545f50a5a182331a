#pragma once
// The readers under test take paths: each input is written to a file of its
// own name in a scratch folder of this process, then read back through them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace corvel::fuzz {

// Made on first use, removed when the process ends.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_((std::filesystem::temp_directory_path() / ("corvel-fuzz-" + std::to_string(::getpid()))).string()) {
    std::filesystem::create_directories(path_ + "/base");
    std::filesystem::create_directories(path_ + "/index");
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline const std::string& scratch_folder() {
  static const ScratchFolder folder;
  return folder.path();
}

// Writes bytes to scratch_folder()/name and returns the path.
inline std::string write_input(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratch_folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace corvel::fuzz
