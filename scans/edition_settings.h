#pragma once
// The scanned-edition settings file of a catalogue (base/STEM.sds): the
// collection folder, values kept for the catalogue, and the editions with
// their folders, missing flags and start pages. Archive encoding (text/archive.h).
//
// Errors: a file that is missing, truncated or damaged reads as false with a
// message; the caller then keeps its defaults. Writing is atomic: the old
// file or the whole new one, never a part.
//
// After the fields this program writes a check (a marker and the XXH3-64
// of the bytes before it), which readers of the fields alone never reach:
// a changed byte that still parses is then refused like a damaged file. A
// file without the check (written before it was kept) is read as it is.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "corpus/base/format_version.h"
#include "scans/edition_info.h"

namespace corvel {

inline constexpr int32_t kEditionSettingsVersion = 10003;
inline constexpr FormatVersions kEditionSettingsVersions{10000, kEditionSettingsVersion};

struct EditionSettings {
  int32_t version = kEditionSettingsVersion;
  std::u16string collection_folder;
  // One name per book of a collection catalogue; read and ignored, written
  // only when the collection folder is set.
  std::vector<std::u16string> book_files;
  std::vector<int32_t> kept_values;
  std::vector<EditionInfo> editions;  // volume_files are not stored

  bool operator==(const EditionSettings&) const = default;
};

// Encodes in the current version (10003).
std::vector<uint8_t> encode_edition_settings(const EditionSettings& settings);
// Decodes versions 10000 to 10003. False with a message for bytes that end
// early, hold an impossible count, or are followed by anything but a check
// that matches them; `out` is then unchanged.
bool decode_edition_settings(std::span<const uint8_t> bytes, EditionSettings& out, std::string* error = nullptr);

bool read_edition_settings(const std::string& path, EditionSettings& out, std::string* error = nullptr);
bool write_edition_settings(const std::string& path, const EditionSettings& settings);

}  // namespace corvel
