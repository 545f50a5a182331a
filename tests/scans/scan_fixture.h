/*
 * Builds the files that scan tests work on. Books and lines are given as two flat vectors that
 * refer to lines by index; write_fixture_catalogue copies them into writer records, links parts to
 * books and books to lines, marks each line reached from a book with that book, and writes the
 * result into the given folder. A TempFolder usually comes first, as it supplies that folder and
 * must outlive the use of the files in it.
 */
#pragma once
// A small catalogue with a scan-reference column, written into a temporary
// folder, and helpers to lay out edition folders of empty scan files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace corvel::scan_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvel-scans-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // Owner permissions are given back to the top folder first, because a folder without them cannot
  // be emptied. The error_code overloads keep the destructor from throwing when removal fails.
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "";
}

// Columns: title, page, scan references.
inline constexpr int kTitleColumn = 0, kPageColumn = 1, kScanColumn = 2;

struct FixtureLine {
  std::u16string title;
  std::u16string page;
  std::u16string references;  // "vol/page,codepage,vol/page"
  bool heading = false;
  std::vector<int> children;  // line indexes
};

struct FixtureBook {
  std::u16string name;
  std::vector<int> lines;  // top lines
  bool missing = false;
  int page_offset = 0;
  std::u16string file;
};

// Writes the catalogue to folder/Veltar.sdc (and folder/base) and returns its path.
inline std::string write_fixture_catalogue(const std::string& folder, const std::vector<FixtureBook>& books,
                                           const std::vector<FixtureLine>& lines, bool keep_settings = false) {
  writers::CatalogueRecord c;
  c.title = c.name = u"測試";
  c.keep_settings = keep_settings;
  c.columns = {u"經名", u"頁", u"冊頁"};
  c.title_column = kTitleColumn;
  c.page_column = kPageColumn;
  c.scan_column = kScanColumn;
  c.parts.push_back(writers::PartRecord{{}, c.name});
  for (size_t b = 0; b < books.size(); ++b) {
    writers::BookRecord rec;
    rec.name = books[b].name;
    rec.book_number = int32_t(b + 1);
    rec.entries = {writers::EntryRecord{u"", u"", books[b].missing, false, books[b].page_offset, books[b].file}};
    // In a child pair the first number tells the kind, 0 for a line and 1 for a book, and the
    // second is the index in that vector.
    for (int l : books[b].lines) rec.children.push_back({0, uint32_t(l)});
    c.parts[0].children.push_back({1, uint32_t(b)});
    c.books.push_back(std::move(rec));
  }
  for (size_t l = 0; l < lines.size(); ++l) {
    writers::LineRecord rec;
    rec.name = lines[l].title;
    rec.values = {lines[l].title, lines[l].page, lines[l].references};
    rec.heading = lines[l].heading;
    for (int child : lines[l].children) rec.children.push_back({0, uint32_t(child)});
    c.lines.push_back(std::move(rec));
  }
  // Walks down from the top lines of each book with a stack, so nested lines get the book's index
  // too. The children must form a tree, as a cycle would never end. A line listed under two books
  // keeps the later one.
  for (size_t b = 0; b < books.size(); ++b) {
    std::vector<int> stack(books[b].lines.begin(), books[b].lines.end());
    while (!stack.empty()) {
      const int l = stack.back();
      stack.pop_back();
      c.lines[size_t(l)].book_index = int32_t(b);
      for (int child : lines[size_t(l)].children) stack.push_back(child);
    }
  }
  fs::create_directories(folder + "/base");
  const std::string path = folder + "/Veltar.sdc";
  writers::write_catalogue(path, c);
  return path;
}

}  // namespace corvel::scan_test
