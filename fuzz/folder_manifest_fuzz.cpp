// The data folder's manifest (.corvel-mkdata), parsed as start-up reads it
// to tell which files were built together. Whatever the bytes: a damaged
// manifest says why; one that parses lists plain relative paths, sorted,
// each found by its path; and one with stamps reads back as written.
#include <cstdint>
#include <string>
#include <string_view>

#include "corpus/data_folder/folder_manifest.h"

namespace {

bool plain_relative(const std::string& path) {
  return !path.empty() && path.front() != '/' && path.find("//") == std::string::npos &&
         path.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FolderManifest manifest;
  std::string why;
  const ManifestRead read = parse_folder_manifest(text, manifest, &why);
  if (read == ManifestRead::kMissing) __builtin_trap();  // only a file can be missing
  if (read == ManifestRead::kDamaged) {
    if (why.empty() || !manifest.entries.empty()) __builtin_trap();
    return 0;
  }
  if (manifest.has_stamps != (read == ManifestRead::kRead)) __builtin_trap();
  for (size_t i = 0; i < manifest.entries.size(); ++i) {
    const ManifestEntry& e = manifest.entries[i];
    if (!plain_relative(e.path) || (i > 0 && manifest.entries[i - 1].path > e.path)) __builtin_trap();
    if (manifest.find(e.path) == nullptr) __builtin_trap();
    if (read == ManifestRead::kRead && e.stamp.has_value() == e.is_folder()) __builtin_trap();
  }
  if (read != ManifestRead::kRead) return 0;
  FolderManifest again;
  if (parse_folder_manifest(format_folder_manifest(manifest), again) != ManifestRead::kRead) __builtin_trap();
  if (again.builder != manifest.builder || again.entries.size() != manifest.entries.size()) __builtin_trap();
  for (size_t i = 0; i < again.entries.size(); ++i)
    if (again.entries[i].path != manifest.entries[i].path || again.entries[i].stamp != manifest.entries[i].stamp)
      __builtin_trap();
  return 0;
}
