#pragma once
// Which outside reader opens each family of scanned files, and how it is told
// the page. Plain data: the settings file stores it, the reader settings
// dialog edits a copy of it, and opening a page reads it. The embedded reader
// pane is owned by the main frame, not by this record.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace corvel {

// The four file families, in the order every per-family array below uses.
enum class ReaderFamily : std::size_t { kPdf = 0, kDjvu = 1, kImageBooks = 2, kCaj = 3 };
inline constexpr std::size_t kReaderFamilyCount = 4;

// The two families that can be shown in the embedded pane instead.
inline constexpr std::size_t kEmbeddedTemplateCount = 3;  // PDF, DJVU, one spare

// A reader the user added: its executable and a second field, which is a
// command template ("<file>", "<page>") or, for image books, the reader's
// version text.
struct ReaderEntry {
  std::string path;
  std::string second_field;
  bool operator==(const ReaderEntry&) const = default;
};

// Strings are UTF-8. The selected index is -1 for the family's default reader,
// otherwise an index into its reader list; an out-of-range index is clamped
// where it is used, never rejected.
struct ReaderConfig {
  std::array<std::string, kReaderFamilyCount> default_paths;
  std::array<std::string, kReaderFamilyCount> default_templates;
  std::array<std::vector<ReaderEntry>, kReaderFamilyCount> reader_lists;
  std::array<int, kReaderFamilyCount> selected_indexes{-1, -1, -1, -1};
  std::array<std::string, kEmbeddedTemplateCount> embedded_templates;
  // The embedded pane shows PDF and DjVu files unless the user chose an
  // outside reader in the settings dialog.
  bool pdf_embedded = true;
  bool djvu_embedded = true;

  bool operator==(const ReaderConfig&) const = default;
};

inline constexpr std::size_t family_index(ReaderFamily family) { return static_cast<std::size_t>(family); }

}  // namespace corvel
