/*
 * Converts a ReaderConfig to and from the bytes of its record. Writer and reader walk the fields
 * in one fixed order, and no field is named in the bytes, so a change to the order on one side
 * needs the same change on the other. The outer functions handle the embedded flags and templates,
 * and the group helpers handle what the four families share.
 */
#include "shell/settings/reader_config_archive.h"

#include "text/archive.h"
#include "text/utf16.h"

namespace corvel {
namespace {

constexpr std::size_t kPdf = family_index(ReaderFamily::kPdf);
constexpr std::size_t kDjvu = family_index(ReaderFamily::kDjvu);

void write_text(ArchiveWriter& archive, const std::string& utf8) { archive.write_string(from_utf8(utf8)); }

// Converts only after the string has been read, so a failed read leaves utf8 as it was.
bool read_text(ArchiveReader& archive, std::string& utf8) {
  std::u16string text;
  if (!archive.read_string(text)) return false;
  utf8 = to_utf8(text);
  return true;
}

void write_group(ArchiveWriter& archive, const ReaderConfig& c, std::size_t family) {
  archive.write_i32(c.selected_indexes[family]);
  write_text(archive, c.default_paths[family]);
  write_text(archive, c.default_templates[family]);
  const std::vector<ReaderEntry>& list = c.reader_lists[family];
  archive.write_u32(static_cast<uint32_t>(list.size()));
  for (const ReaderEntry& entry : list) {
    write_text(archive, entry.path);
    write_text(archive, entry.second_field);
  }
}

bool read_group(ArchiveReader& archive, ReaderConfig& c, std::size_t family) {
  int32_t selected = 0;
  uint32_t count = 0;
  // An entry is two strings, so a count that needs more than twice the smallest string per entry
  // from the remaining bytes is refused before the loop starts. A failure here can leave the paths
  // in c already replaced, which is why the caller passes a scratch copy.
  if (!archive.read_i32(selected) || !read_text(archive, c.default_paths[family]) ||
      !read_text(archive, c.default_templates[family]) || !archive.read_u32(count) ||
      !archive.check_count(count, 2 * kArchiveMinStringBytes)) {
    return false;
  }
  c.selected_indexes[family] = selected;
  // Entry by entry rather than sized from the count: an entry in memory is
  // larger than its smallest form in the file, and the count is not trusted.
  std::vector<ReaderEntry> list;
  for (uint32_t i = 0; i < count; ++i) {
    ReaderEntry entry;
    if (!read_text(archive, entry.path) || !read_text(archive, entry.second_field)) return false;
    list.push_back(std::move(entry));
  }
  c.reader_lists[family] = std::move(list);
  return true;
}

}  // namespace

void write_reader_config(ArchiveWriter& archive, const ReaderConfig& c) {
  archive.write_bool(c.pdf_embedded);
  write_text(archive, c.embedded_templates[kPdf]);
  write_group(archive, c, kPdf);
  archive.write_bool(c.djvu_embedded);
  write_text(archive, c.embedded_templates[kDjvu]);
  write_group(archive, c, kDjvu);
  write_group(archive, c, family_index(ReaderFamily::kImageBooks));
  write_group(archive, c, family_index(ReaderFamily::kCaj));
}

bool read_reader_config(ArchiveReader& archive, ReaderConfig& config) {
  ReaderConfig c = config;  // the spare template is not stored and stays
  // The && chain runs left to right and stops at the first failure, so its order is the file
  // order.
  const bool whole = archive.read_bool(c.pdf_embedded) && read_text(archive, c.embedded_templates[kPdf]) &&
                     read_group(archive, c, kPdf) && archive.read_bool(c.djvu_embedded) &&
                     read_text(archive, c.embedded_templates[kDjvu]) && read_group(archive, c, kDjvu) &&
                     read_group(archive, c, family_index(ReaderFamily::kImageBooks)) &&
                     read_group(archive, c, family_index(ReaderFamily::kCaj));
  if (!whole) return false;
  config = std::move(c);
  return true;
}

}  // namespace corvel
