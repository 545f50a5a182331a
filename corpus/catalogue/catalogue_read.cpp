// Reading a catalogue file, field by field, in stored order.
//
// Every count is checked against the bytes left in the file before anything
// is made for it, with the smallest size one record of that sort can have;
// a file that ends early fails the whole read.
#include <bit>
#include <cstdint>
#include <string>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/catalogue_format.h"
#include "corpus/catalogue/dir_base.h"
#include "text/file_reader.h"

namespace corvel {
using namespace catalogue_bytes;

class CatalogueFileReader {
 public:
  CatalogueFileReader(BufferedFileReader& r, DirBase& d) : r_(r), d_(d) {}

  // Why read() failed, for the window and the command line.
  const std::string& failure() const { return why_; }

  bool read() {
    if (read_fields()) return true;
    if (why_.empty()) {
      why_ = "文件已损坏：第 " + std::to_string(r_.position()) + " 字节处的记录不完整，或其计数超出文件";
    }
    return false;
  }

 private:
  bool fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

  // A mode field holds one of the values its enum names; any other value
  // means the bytes are not a catalogue's, not a mode to guess at.
  bool check_mode(const char* field, int value, int highest) {
    if (value >= 0 && value <= highest) return true;
    return fail(std::string("文件已损坏：") + field + " " + std::to_string(value) + " 不是已知的值（0–" +
                std::to_string(highest) + "）");
  }

  bool read_fields() {
    uint32_t version = 0;
    if (!r_.read_u32(version)) return false;
    if (!kCatalogueVersions.known(version)) {
      return fail("版本 " + std::to_string(version) + " 不是本程序能读的目录文件版本（" +
                  std::to_string(kOldestCatalogueVersion) + "–" + std::to_string(kCurrentCatalogueVersion) + "）");
    }
    d_.version_ = version;
    uint64_t trailer = 0;
    std::u16string title;
    if (!r_.read_u64(trailer) || !r_.read_string(title)) return false;
    if (version >= kKeepSettingsVersion && !r_.read_bool(d_.keep_settings_)) return false;
    int* modes[] = {&d_.years_mode_, &d_.author_mode_, &d_.part_mode_, &d_.kind_,
                    &d_.step_page_,  &d_.page_continue_, &d_.three_texts_};
    for (int* m : modes) {
      if (!read_int(*m)) return false;
    }
    // The kind is not checked: a kind this program has no records for reads
    // as the generic one, which is what the stored layout then holds.
    if (!check_mode("年代模式", d_.years_mode_, kMulYears) || !check_mode("著者模式", d_.author_mode_, kAbAuthor)) {
      return false;
    }
    uint32_t columns = 0;
    if (!read_count(kUnit, columns)) return false;
    d_.columns_.resize(columns);
    for (ColumnRecord& c : d_.columns_) {
      if (!r_.read_string(c.name)) return false;
    }
    if (!r_.read_string(d_.name_)) return false;
    int* roles[] = {&d_.page_column_, &d_.author_column_, &d_.title_column_, &d_.scan_column_,
                    &d_.number_column_};
    for (int* role : roles) {
      if (!read_int(*role)) return false;
    }
    if (version < kKeepSettingsVersion && !skip_u32s(3)) return false;
    if (!read_int(d_.body_column_)) return false;
    if (!read_parts() || !read_books() || !read_lines()) return false;
    if (d_.kind_ == kTextShow) {
      // A missing store leaves it empty; the catalogue still loads.
      d_.text_store_.open_store(text_store_file(d_.path_));
      d_.second_text_store_.open_store(second_text_store_file(d_.path_));
    }
    if (version < kKeepSettingsVersion && !skip_u32s(1)) return false;
    if (!read_author_table()) return false;
    d_.author_aliases_.rebuild(d_.author_table_);
    // The trailer only serves random access to single records, but in the
    // current form its place and size are known: a file that does not end
    // with it was cut, padded or pieced together.
    if (version >= kKeepSettingsVersion && !check_trailer(trailer)) return false;
    return true;
  }

  bool check_trailer(uint64_t trailer) {
    if (r_.position() != trailer) {
      return fail("文件已损坏：记录在第 " + std::to_string(r_.position()) + " 字节处结束，而文件头说结尾表在第 " +
                  std::to_string(trailer) + " 字节");
    }
    uint32_t books = 0;
    if (!read_count(kUnit, books) || books != d_.books_.size()) {
      return fail("文件已损坏：结尾表的经数与目录不符");
    }
    std::u16string name;
    for (const auto& book : d_.books_) {
      if (!r_.read_string(name) || name != book->name()) return fail("文件已损坏：结尾表的经名与目录不符");
    }
    uint32_t offsets = 0;
    if (!read_count(kU32, offsets) || static_cast<uint64_t>(offsets) * kU32 != r_.bytes_remaining()) {
      return fail("文件已损坏：结尾表之后的字节数不对");
    }
    return true;
  }

  bool read_int(int& out) {
    uint32_t v = 0;
    if (!r_.read_u32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  }

  bool skip_u32s(int n) {
    uint32_t ignored = 0;
    for (int i = 0; i < n; ++i) {
      if (!r_.read_u32(ignored)) return false;
    }
    return true;
  }

  // Reads a count of records of at least min_bytes each; false when the
  // rest of the file cannot hold that many.
  bool read_count(uint64_t min_bytes, uint32_t& n) {
    return r_.read_u32(n) && static_cast<uint64_t>(n) * min_bytes <= r_.bytes_remaining();
  }

  bool read_element(TElement& e) {
    uint32_t n = 0;
    if (!read_count(kChildPair, n)) return false;
    // A line has none: no list is made for it.
    if (n > 0) {
      std::vector<ChildRef>& children = e.children();
      children.resize(n);
      for (ChildRef& c : children) {
        uint32_t kind = 0, index = 0;
        if (!r_.read_u32(kind) || !r_.read_u32(index)) return false;
        c.kind = static_cast<int32_t>(kind);
        c.index = static_cast<int32_t>(index);
      }
    }
    std::u16string name;
    if (!r_.read_string(name)) return false;
    e.set_name(std::move(name));
    return true;
  }

  bool read_parts() {
    uint32_t n = 0;
    if (!read_count(kElementRecord, n)) return false;
    d_.parts_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      d_.parts_.push_back(std::make_unique<TPart>());
      if (!read_element(*d_.parts_.back())) return false;
    }
    return true;
  }

  bool read_books() {
    uint32_t n = 0;
    if (!read_count(book_record(d_.kind_), n)) return false;
    d_.books_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      d_.books_.push_back(std::make_unique<TBook>());
      TBook& b = *d_.books_.back();
      int one = 0, two = 0;
      uint32_t entries = 0;
      if (!read_element(b) || !read_int(one) || !read_int(two) || !read_count(entry_record(d_.version_), entries)) {
        return false;
      }
      b.set_heading_count(one);
      b.set_book_number(two);
      b.entries().resize(entries);
      for (BookEntry& e : b.entries()) {
        if (!r_.read_string(e.name) || !r_.read_string(e.note) || !r_.read_bool(e.missing) ||
            !r_.read_bool(e.unselectable) || !read_int(e.page_offset)) {
          return false;
        }
        if (d_.version_ >= kEntryFileVersion && !r_.read_string(e.path)) return false;
      }
      if (d_.kind_ == kTextChapter &&
          (!r_.read_string(b.first_extra_text()) || !r_.read_string(b.second_extra_text()))) {
        return false;
      }
    }
    return true;
  }

  bool read_lines() {
    const bool has_book_index = d_.version_ >= kLineBookIndexVersion;
    uint32_t n = 0;
    if (!read_count(line_record(d_.version_, d_.kind_), n)) return false;
    // n is bounded by the bytes left, so the block is too.
    d_.line_block_ = std::make_unique<TLine[]>(n);
    d_.lines_.reserve(n);
    // The lines keep their values in the mapping when the reader reads the
    // file there (it took the mapping as this very file's), on a machine
    // that stores UTF-16 as the file does.
    const bool mapped = std::endian::native == std::endian::little && r_.reads_in_place();
    for (uint32_t i = 0; i < n; ++i) {
      d_.lines_.push_back(&d_.line_block_[i]);
      TLine& l = *d_.lines_.back();
      uint32_t values = 0;
      if (!read_element(l) || !read_count(kUnit, values)) return false;
      const uint64_t values_begin = r_.position();
      for (uint32_t k = 0; k < values; ++k) {
        if (mapped) {
          if (!r_.skip_string()) return false;
          continue;
        }
        if (!r_.read_string(value_)) return false;
        l.append_value(value_);
      }
      if (mapped) {
        // The values stand in the file as the line keeps them (each ended by
        // a 0 unit): the line reads them there, and only the pages of the
        // lines shown are ever read in.
        const uint64_t values_end = r_.position();
        l.set_stored_values(std::u16string_view(reinterpret_cast<const char16_t*>(d_.mapped_file_.data() + values_begin),
                                                size_t((values_end - values_begin) / 2)),
                            int(values));
      }
      bool heading = false;
      if (!r_.read_bool(heading)) return false;
      l.set_heading(heading);
      if (has_book_index) {
        int book = -1;
        if (!read_int(book)) return false;
        l.set_book_index(book);
      }
      if (d_.kind_ == kTextShow) {
        int text = -1;
        if (!read_int(text)) return false;
        l.set_text_number(text);
      } else if (d_.kind_ == kTextChapter) {
        if (!r_.read_string(l.stored_page_text().text)) return false;
      }
    }
    return true;
  }

  // Line references are resolved against the lines read above; one that
  // names no line (or not a line) is kept as null.
  bool read_author_table() {
    uint32_t dynasties = 0;
    if (!read_count(kUnit + kU32, dynasties)) return false;
    std::vector<DynastyEntry>& table = d_.author_table_.dynasties;
    table.resize(dynasties);
    for (DynastyEntry& dynasty : table) {
      uint32_t authors = 0;
      if (!r_.read_string(dynasty.name) || !read_count(kU32 + kUnit, authors)) return false;
      dynasty.authors.resize(authors);
      for (AuthorEntry& author : dynasty.authors) {
        uint32_t refs = 0;
        if (!read_count(kChildPair, refs)) return false;
        author.lines.resize(refs);
        for (TLine*& line : author.lines) {
          uint32_t kind = 0, index = 0;
          if (!r_.read_u32(kind) || !r_.read_u32(index)) return false;
          line = kind == kLineKind ? d_.line(static_cast<int32_t>(index)) : nullptr;
        }
        if (!r_.read_string(author.name)) return false;
      }
    }
    return true;
  }

  BufferedFileReader& r_;
  std::u16string value_;  // reused for every column value read
  DirBase& d_;
  std::string why_;
};

bool DirBase::read_file(BufferedFileReader& reader) {
  CatalogueFileReader catalogue(reader, *this);
  if (catalogue.read()) return true;
  open_error_ = catalogue.failure();
  return false;
}

}  // namespace corvel
