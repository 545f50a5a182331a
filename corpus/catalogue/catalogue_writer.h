#pragma once
// The writer of the catalogue files (.sdc/.sdd), beside their reader. Used
// by the data-folder builder, the tests and the benchmarks; the program
// itself only reads these files.
//
// Each file is first described in memory, then encoded (encode_*) or written
// (write_*). Writing goes to a temporary file beside the target, which is
// flushed and renamed over it, so a failed write never leaves half a file.
// The write_* functions return false (with a message in *error when given)
// when the file cannot be written; encoding never fails.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corpus/base/byte_writer.h"
#include "corpus/catalogue/catalogue_format.h"

namespace corvel::writers {

struct Child {
  uint32_t kind = 0;  // 0 line, 1 book, 2 part
  uint32_t index = 0;
};

struct PartRecord {
  std::vector<Child> children;
  std::u16string name;
};

struct EntryRecord {
  std::u16string name;
  std::u16string note;
  bool missing = false;
  bool unselectable = false;
  int32_t page_offset = 0;
  std::u16string file;  // written from kEntryFileVersion
};

struct BookRecord {
  std::vector<Child> children;
  std::u16string name;
  int32_t heading_count = 0;  // > 0: the first child is a heading line
  int32_t book_number = -1;
  std::vector<EntryRecord> entries{EntryRecord{}};
  std::u16string first_extra_text{}, second_extra_text{};  // written only by kind 2
};

struct LineRecord {
  std::vector<Child> children;
  std::u16string name;
  std::vector<std::u16string> values;
  bool heading = false;      // the line is its book's heading line
  int32_t book_index = -1;   // written from kLineBookIndexVersion
  int32_t text_number = -1;  // written only by kind 1
  std::u16string page_text{};  // written only by kind 2
};

struct AuthorRecord {
  std::u16string name;
  std::vector<Child> lines;  // normally kind 0 and a line index
};

struct DynastyRecord {
  std::u16string name;
  std::vector<AuthorRecord> authors;
};

struct CatalogueRecord {
  uint32_t version = kCurrentCatalogueVersion;
  std::u16string title;  // the root part's name, written before the modes
  bool keep_settings = false;  // written from kKeepSettingsVersion
  uint32_t years_mode = 0, author_mode = 0, part_mode = 0, kind = 0;
  uint32_t step_page = 0, page_continue = 0, three_texts = 0;
  std::vector<std::u16string> columns;
  std::u16string name;
  int32_t page_column = -1, author_column = -1, title_column = -1, scan_column = -1, number_column = -1;
  uint32_t discarded[3] = {0, 0, 0};  // written only before kKeepSettingsVersion
  int32_t body_column = -1;
  std::vector<PartRecord> parts;
  std::vector<BookRecord> books;
  std::vector<LineRecord> lines;
  uint32_t discarded_after_lines = 0;  // written only before kKeepSettingsVersion
  std::vector<DynastyRecord> authors;
};

// The whole file: header, records, author table and the trailer (book names
// and, for kinds other than 1 and 2, the offset of every line record).
Bytes encode_catalogue(const CatalogueRecord& c);
bool write_catalogue(const std::string& path, const CatalogueRecord& c, std::string* error = nullptr);
// The same for a catalogue whose lines are not held as records: c.lines is
// not read, and the file gets line_count lines, line i being line_at(i),
// asked for in order, once each.
bool write_catalogue(const std::string& path, const CatalogueRecord& c, size_t line_count,
                     const std::function<LineRecord(size_t)>& line_at, std::string* error = nullptr);

}  // namespace corvel::writers
