#pragma once
// One loaded catalogue (.sdc, .sdd): parts, books and lines with their
// column values, the author table stored with them, and the catalogue's
// text stores.
//
// Ownership: the catalogue owns every element, its column records and its
// text stores, and deletes them when it is destroyed or reopened. Elements
// point at each other and at the catalogue with plain pointers, valid until
// then.
//
// Errors: open() returns false for a file that cannot be opened (missing,
// not a regular file, unreadable), is empty, has a version outside
// kCatalogueVersions (catalogue_format.h) or a mode field outside its known values, or ends before its
// author table is complete; the catalogue is then left empty and
// open_error() says what was wrong. Lookups out of range yield null or "".
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/authors/author_cache.h"
#include "corpus/authors/author_modes.h"
#include "corpus/authors/author_table.h"
#include "corpus/base/mapped_file.h"
#include "corpus/catalogue/catalogue_format.h"
#include "corpus/texts/text_store.h"
#include "text/element.h"

namespace corvel {

class BufferedFileReader;

// One catalogue column, as stored: its name.
struct ColumnRecord {
  std::u16string name;
};

class DirBase : public CatalogueColumns {
 public:
  DirBase();
  virtual ~DirBase();
  DirBase(const DirBase&) = delete;
  DirBase& operator=(const DirBase&) = delete;

  // Reads the catalogue file at path and links it. Starts from an empty
  // catalogue (whatever was loaded before is deleted first); a saved
  // selection handed over before is applied and then forgotten.
  //
  // The scanned-edition settings (.sds) and the edition-folder walk are not
  // read here: the catalogue's editions (scans/catalogue_editions.h) read
  // them after the open and write them back at close.
  bool open(const std::string& path);
  // Deletes every element and forgets everything read from the file
  // (the saved selection handed over for the next open is kept).
  void clear();

  // ---- what was read ----
  const std::string& path() const { return path_; }
  // Why the last open() failed, in words for the user (UTF-8); "" after a
  // successful open.
  const std::string& open_error() const { return open_error_; }
  // True when the catalogue file is no longer the one read: replaced,
  // written since, or cut short in place (the lines' values past the cut
  // then read as empty rather than ending the process). The catalogue
  // stays as read until it is opened again.
  bool file_changed() const { return mapped_file_.changed_since_open(); }
  // Drops the catalogue file's pages that reading the lines' values mapped
  // (a walk over every line's values need not keep the file resident); the
  // values read the same afterwards.
  void release_mapped_pages() const { mapped_file_.release_pages(); }

  // What linking the records found wrong with the tree, in words for the
  // user ("" when nothing): child links that name no element, elements two
  // links claim, links that lead back up (cut), lines outside the tree or
  // under another book than the one they record. The tree is kept as the
  // format links it; the first fault is described, the rest counted.
  std::string link_damage() const;

  // Index pairs of this catalogue (by suffix: "" full text, "Title",
  // "Author") found not to have been built with it: their searches are
  // refused rather than answered with another build's line numbers. Set by
  // the data folder's check after the open; forgotten by the next open.
  void refuse_index(const std::string& suffix);
  bool index_refused(const std::string& suffix) const;
  const std::u16string& name() const { return name_; }
  uint32_t version() const { return version_; }
  int years_mode() const { return years_mode_; }
  int author_mode() const { return author_mode_; }
  int part_mode() const { return part_mode_; }
  int kind() const { return kind_; }
  int three_texts() const { return three_texts_; }
  int step_page() const { return step_page_; }
  int page_continue() const { return page_continue_; }
  bool keep_settings() const { return keep_settings_; }
  const std::vector<ColumnRecord>& columns() const { return columns_; }

  int column_count() const override { return static_cast<int>(columns_.size()); }
  int title_column() const override { return title_column_; }
  int page_column() const override { return page_column_; }
  int author_column() const { return author_column_; }
  int scan_column() const { return scan_column_; }
  int number_column() const { return number_column_; }
  int body_column() const { return body_column_; }

  // ---- elements ----
  int part_count() const { return static_cast<int>(parts_.size()); }
  int book_count() const { return static_cast<int>(books_.size()); }
  int line_count() const { return static_cast<int>(lines_.size()); }
  // Whether every line knows this catalogue and its own index (once the
  // file has been read and linked): a search may then leave the hit
  // counts with the catalogue (pending_hit_counts) instead of each line.
  bool lines_linked() const { return lines_linked_; }
  // Null for an index out of range.
  TPart* part(int i) const;
  TBook* book(int i) const;
  TLine* line(int i) const;
  // kind 0 line, 1 book, 2 part; null for another kind or an index out of range.
  TElement* element(int kind, int index) const;
  // The root part (part 0); null for a catalogue without parts.
  TPart* top() const { return part(0); }
  // Books that have no heading line and are not marked unselectable.
  int plain_book_count() const { return plain_book_count_; }

  // Column k of the line; "" when k is out of range.
  static std::u16string column_value(const TLine& line, int k);
  std::u16string column_value(int line_index, int k) const;

  // The line of book b whose number column reads as n: the book's first
  // child line when its number is n, otherwise the first of the lines that
  // follow it in the line list, as long as their numbers stay below n.
  // Null when b is not a book or no such line comes first.
  TLine* find_line_by_number(int b, int n) const;

  const AuthorTable& author_table() const { return author_table_; }
  AuthorTable& author_table() { return author_table_; }
  const AuthorAliasMap& author_aliases() const { return author_aliases_; }
  AuthorAliasMap& author_aliases() { return author_aliases_; }

  // Replaces the author table with the one built from the lines' author
  // fields (by the catalogue's author and years modes) and rebuilds the
  // alias lines. Without an author column the table holds the fixed
  // dynasties alone.
  void build_author_table();
  // For the author catalogue at start-up: the table from the author index
  // cache (folder/base/stem.ide) when it is newer than the catalogue file,
  // otherwise built from the lines and written to the cache. A newer cache
  // that cannot be opened or is of an older version leaves the table as it
  // is; see corpus/author_cache.h for the other outcomes.
  AuthorTableOrigin load_or_build();
  // The author's own lines, then those of the aliases whose first name
  // contains `name`; null entries stand for stored references to no line.
  std::vector<TLine*> lines_of_author(std::u16string_view name) const;

  TextStore& text_store() { return text_store_; }
  TextStore& second_text_store() { return second_text_store_; }
  TextStore& third_text_store() { return third_text_store_; }

  // ---- per-text selection and values ----
  // Each text (a line that is a book's text, see for_each_text) carries a
  // selection flag and a value, kept here by line index; -1 = no value.
  bool text_selected(int line_index) const;
  void set_text_selected(int line_index, bool selected);
  int text_value(int line_index) const;
  void set_text_value(int line_index, int value);
  // Handed over before a reload, one entry per text in text order (values
  // one above the text's value); applied by the next successful open, then
  // forgotten.
  void hand_over_saved_selection(std::vector<bool> flags, std::vector<int> values);
  // The lists to hand over to reproduce the current flags and values.
  void collect_saved_selection(std::vector<bool>& flags, std::vector<int>& values) const;
  bool has_saved_selection() const { return !saved_selection_.empty() || !saved_line_values_.empty(); }

  // ---- scanned-edition state (read and written by the edition settings) ----
  const std::u16string& collection_folder() const { return collection_folder_; }
  void set_collection_folder(std::u16string f) { collection_folder_ = std::move(f); }
  bool found() const { return found_; }
  void set_found(bool f) { found_ = f; }
  std::vector<std::u16string>& scanned_files() { return scanned_files_; }
  void set_walk_position(int p) { walk_position_ = p; }
  bool busy() const { return busy_; }
  void set_busy(bool b) { busy_ = b; }
  std::vector<int>& kept_values() { return kept_values_; }

 private:
  friend class CatalogueFileReader;

  bool read_file(BufferedFileReader& reader);
  void link();
  void break_child_cycles();
  void note_link_damage(const std::string& what);
  void apply_saved_selection();
  // The author settings and the line list as the author functions take them;
  // `lines` receives the line pointers and must outlive the result.
  AuthorSource author_source(std::vector<TLine*>& lines) const;
  // Visits, book by book, every child slot that holds a text (from the
  // second child when the book has a heading line); child may be null.
  template <typename F>
  void for_each_text(F&& visit) const;

  std::string path_;
  std::string open_error_;
  std::vector<std::string> refused_indexes_;
  std::u16string name_;
  uint32_t version_ = 0;
  int years_mode_ = 0;
  int author_mode_ = 0;
  int part_mode_ = 0;
  int kind_ = 0;
  int three_texts_ = 0;
  int dictionary_book_ = 0;
  int step_page_ = 0;
  int page_continue_ = 0;
  std::vector<ColumnRecord> columns_;
  int page_column_ = -1;
  int author_column_ = -1;
  int title_column_ = -1;
  int scan_column_ = -1;
  int number_column_ = -1;
  int body_column_ = -1;
  std::vector<std::unique_ptr<TPart>> parts_;
  std::vector<std::unique_ptr<TBook>> books_;
  // The catalogue file, mapped: the lines read their column values in it
  // (declared before lines_, so it outlives them).
  MappedFile mapped_file_;
  // The lines, allocated in one block (a corpus has hundreds of thousands).
  std::unique_ptr<TLine[]> line_block_;
  std::vector<TLine*> lines_;
  bool lines_linked_ = false;
  int link_damage_count_ = 0;
  std::string first_link_damage_;
  std::u16string collection_folder_;
  bool found_ = false;
  std::vector<std::u16string> scanned_files_;
  int walk_position_ = 0;
  bool busy_ = false;
  std::vector<int> kept_values_;
  bool keep_settings_ = false;
  TextStore text_store_;
  std::vector<bool> saved_selection_;
  std::vector<int> saved_line_values_;
  AuthorTable author_table_;
  AuthorAliasMap author_aliases_;
  TextStore second_text_store_;
  TextStore third_text_store_;

  int plain_book_count_ = 0;
  std::vector<bool> text_selected_;  // by line index
  std::vector<int> text_values_;     // by line index
};

// The catalogue the application opens: adds the volume codes of the second
// printed edition (filled from its volume list).
class DDir : public DirBase {
 public:
  std::map<std::u16string, int>& volume_codes() { return volume_codes_; }
  const std::map<std::u16string, int>& volume_codes() const { return volume_codes_; }

 private:
  std::map<std::u16string, int> volume_codes_;
};

}  // namespace corvel
