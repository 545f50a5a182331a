/*
 * Gives each test a folder of its own and builds index files byte by byte in little-endian order,
 * whatever the host's own order, so tests can compare or damage exact bytes.
 */
#pragma once
// Temporary folders and raw file access for the index tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvel::testing_support {

class TempFolder {
 public:
  // Needs a running test, since current_test_info() is null outside one. The process id keeps
  // parallel runs apart, but two of these in one test share a folder, and the first destroyed
  // removes it.
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("corvel-index-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before a
  // reader opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string le32(uint32_t v) {
  // 10000 is 0x2710 and gives the bytes 10 27 00 00.
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

inline std::string le16s(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// A word-file key: its units and the 0 unit that ends it.
inline std::string key(std::u16string_view s) { return le16s(s) + std::string(2, '\0'); }

}  // namespace corvel::testing_support
