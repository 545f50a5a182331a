#pragma once
// What the builder hands to the file writers: plain records in the order the
// data files store them, and the calls that write each kind of file.
//
// The writers behind these calls live in interim_writers.cpp until the
// project's own writer library takes their place; nothing else in the builder
// knows the byte layout.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvel::mkdata {

struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ChildRec {
  uint32_t kind = 0;   // 0 line, 1 book, 2 part
  uint32_t index = 0;
};

struct PartRec {
  std::vector<ChildRec> children;
  std::u16string name;
};

struct EntryRec {
  std::u16string name, note;
  bool missing = false, unselectable = false;
  uint32_t page_offset = 0;
  std::u16string file;
};

struct BookRec {
  std::vector<ChildRec> children;
  std::u16string name;
  uint32_t value_one = 0;  // heading count
  uint32_t value_two = 0;  // book number
  std::vector<EntryRec> entries;
};

struct LineRec {
  std::vector<ChildRec> children;
  std::u16string name;
  std::vector<std::u16string> values;
  bool heading = false;
  int32_t book_index = -1;
  int32_t text_number = -1;  // kind-1 catalogues only
};

struct AuthorRec {
  std::u16string name;
  std::vector<uint32_t> lines;
};
struct DynastyRec {
  std::u16string name;
  std::vector<AuthorRec> authors;
};

struct CatalogueRecords {
  std::u16string title;
  bool keep_settings = false;
  uint32_t years_mode = 1;  // MUL_YEARS
  uint32_t author_mode = 0, part_mode = 0, kind = 1, step_page = 0, page_continue = 0, three_texts = 0;
  std::vector<std::u16string> columns;
  std::u16string name;
  int32_t page_column = -1, author_column = -1, title_column = -1, scan_column = -1,
          number_column = -1, body_column = -1;
  std::vector<PartRec> parts;
  std::vector<BookRec> books;
  std::vector<LineRec> lines;
  std::vector<DynastyRec> author_table;
};

// A catalogue file (.sdc, .sdd), version 10003.
void write_catalogue(const std::string& path, const CatalogueRecords& c);

// A book text file: (block name, block text) in block order, version 10003.
void write_book_text(const std::string& path,
                     const std::vector<std::pair<std::u16string, std::u16string>>& blocks,
                     const std::u16string& stored_name);

// A catalogue text store (offset table, then the texts).
void write_text_store(const std::string& path, const std::vector<std::u16string>& texts);

// An index pair: text id i has the (already normalised and folded) source
// text sources[i]; an empty source adds nothing.
void write_index(const std::string& word_path, const std::string& posting_path,
                 const std::vector<std::u16string>& sources);

}  // namespace corvel::mkdata
