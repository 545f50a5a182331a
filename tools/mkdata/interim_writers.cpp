// Byte layouts of the data files, written the way the readers expect them:
// integers little-endian, strings UTF-16LE ending in one 0 unit, bools as one
// 16-bit unit. Every file is written to a temporary name and renamed into
// place once complete.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "tools/mkdata/data_writer.h"

namespace corvel::mkdata {
namespace {

// Collects output in memory and writes it to a ".part" file beside the target. Only commit() puts
// the file in place; when a writer function throws before that, the destructor closes and deletes
// the partial file.
class FileOut {
 public:
  explicit FileOut(std::string path) : path_(std::move(path)), tmp_(path_ + ".part") {
    f_ = std::fopen(tmp_.c_str(), "wb");
    if (!f_) throw WriteError("cannot create " + tmp_);
    buf_.reserve(kBuffer);
  }
  ~FileOut() {
    if (f_) {
      std::fclose(f_);
      std::remove(tmp_.c_str());
    }
  }
  FileOut(const FileOut&) = delete;
  FileOut& operator=(const FileOut&) = delete;

  void bytes(const void* p, size_t n) {
    if (buf_.size() + n > kBuffer) flush();
    if (n > kBuffer) {
      if (std::fwrite(p, 1, n, f_) != n) throw WriteError("cannot write " + tmp_);
    } else {
      const auto* b = static_cast<const unsigned char*>(p);
      // buf_ never outgrows the capacity reserved in the constructor: the flush above has made
      // room for these n bytes.
      buf_.insert(buf_.end(), b, b + n);
    }
    pos_ += n;
  }
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
      throw WriteError("cannot write " + tmp_);
    buf_.clear();
  }
  void u16(uint16_t v) {
    // Shifting out the bytes one by one gives little-endian files whatever the host's byte order.
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    bytes(b, 2);
  }
  void u32(uint32_t v) {
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    bytes(b, 4);
  }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void boolean(bool b) { u16(b ? 1 : 0); }
  void units(const std::u16string& s) {
    for (char16_t c : s) u16(c);
  }
  void str(const std::u16string& s) {
    units(s);
    u16(0);
  }
  uint64_t pos() const { return pos_; }
  void seek(uint64_t at) {
    // The buffered bytes belong at the old position and must be written before the file position
    // moves.
    flush();
    if (std::fflush(f_) != 0 || std::fseek(f_, long(at), SEEK_SET) != 0) throw WriteError("cannot seek " + tmp_);
    pos_ = at;
  }
  void commit() {
    flush();
    if (std::fflush(f_) != 0 || std::fclose(f_) != 0) {
      f_ = nullptr;
      throw WriteError("cannot finish " + tmp_);
    }
    // With f_ cleared the destructor has nothing left to close or delete.
    f_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(tmp_, path_, ec);
    if (ec) throw WriteError("cannot rename " + tmp_ + ": " + ec.message());
  }

 private:
  std::string path_, tmp_;
  static constexpr size_t kBuffer = 1 << 20;
  std::FILE* f_ = nullptr;
  uint64_t pos_ = 0;
  std::vector<unsigned char> buf_;
};

// Guards the 32-bit fields: a count or offset that does not fit stops the build instead of being
// cut to its low bits.
uint32_t checked_u32(uint64_t v, const char* what) {
  if (v > 0xFFFFFFFFull) throw WriteError(std::string(what) + " beyond 4 GiB");
  return uint32_t(v);
}

// The head shared by parts, books and lines: the child count, a kind and index for each child,
// then the name.
void element(FileOut& o, const std::vector<ChildRec>& children, const std::u16string& name) {
  o.u32(checked_u32(children.size(), "child count"));
  for (const ChildRec& c : children) {
    o.u32(c.kind);
    o.u32(c.index);
  }
  o.str(name);
}

}  // namespace

// Writes the catalogue in one pass: settings, columns, parts, books, lines, author table, then a
// trailer. The trailer's place is known only at the end, so the header's offset field is filled in
// by going back.
void write_catalogue(const std::string& path, const CatalogueRecords& c) {
  FileOut o(path);
  o.u32(10003);
  o.u64(0);  // trailer offset, patched at the end
  o.str(c.title);
  o.boolean(c.keep_settings);
  for (uint32_t v : {c.years_mode, c.author_mode, c.part_mode, c.kind, c.step_page, c.page_continue, c.three_texts})
    o.u32(v);
  o.u32(uint32_t(c.columns.size()));
  for (const auto& col : c.columns) o.str(col);
  o.str(c.name);
  // Signed values keep their bit pattern: -1 is stored as 0xFFFFFFFF.
  for (int32_t v : {c.page_column, c.author_column, c.title_column, c.scan_column, c.number_column})
    o.u32(uint32_t(v));
  o.u32(uint32_t(c.body_column));
  o.u32(uint32_t(c.parts.size()));
  for (const PartRec& p : c.parts) element(o, p.children, p.name);
  o.u32(uint32_t(c.books.size()));
  for (const BookRec& b : c.books) {
    element(o, b.children, b.name);
    o.u32(b.value_one);
    o.u32(b.value_two);
    // A book must have at least one entry. The throw comes in mid-file, but the target is
    // untouched because nothing has been committed.
    if (b.entries.empty()) throw WriteError("book without entries");
    o.u32(uint32_t(b.entries.size()));
    for (const EntryRec& e : b.entries) {
      o.str(e.name);
      o.str(e.note);
      o.boolean(e.missing);
      o.boolean(e.unselectable);
      o.u32(e.page_offset);
      o.str(e.file);
    }
  }
  std::vector<uint32_t> line_offsets;
  o.u32(uint32_t(c.lines.size()));
  for (const LineRec& l : c.lines) {
    // Taken before element() writes, so it points at the record's child count. The 4 GiB limit
    // holds for every kind, though only some list the offsets.
    line_offsets.push_back(checked_u32(o.pos(), "line record offset"));
    element(o, l.children, l.name);
    o.u32(uint32_t(l.values.size()));
    for (const auto& v : l.values) o.str(v);
    o.boolean(l.heading);
    o.u32(uint32_t(l.book_index));
    // Kind 1 alone has this extra field, so its line records are four bytes longer than those of
    // other kinds with the same content.
    if (c.kind == 1) o.u32(uint32_t(l.text_number));
  }
  o.u32(uint32_t(c.author_table.size()));
  for (const DynastyRec& d : c.author_table) {
    o.str(d.name);
    o.u32(uint32_t(d.authors.size()));
    for (const AuthorRec& a : d.authors) {
      o.u32(uint32_t(a.lines.size()));
      for (uint32_t l : a.lines) {
        // A line is referred to by the same kind and index pair that element() writes for
        // children, here with kind 0.
        o.u32(0);
        o.u32(l);
      }
      // An author's name follows its lines, whereas a dynasty's name comes before its authors.
      o.str(a.name);
    }
  }
  // The trailer repeats the book names and, for some kinds, gives the line offsets.
  const uint64_t trailer = o.pos();
  o.u32(uint32_t(c.books.size()));
  for (const BookRec& b : c.books) o.str(b.name);
  // Only the generic kind lists where each line record starts.
  const bool generic = c.kind != 1 && c.kind != 2;
  // Kinds 1 and 2 still get the count, as 0.
  o.u32(generic ? uint32_t(line_offsets.size()) : 0);
  if (generic)
    for (uint32_t off : line_offsets) o.u32(off);
  // The offset field lies right after the four-byte number at the start. This must come after all
  // other output, since writing goes on from here over existing bytes.
  o.seek(4);
  o.u64(trailer);
  o.commit();
}

// Writes the blocks' text first and the table of names and offsets after it; the header says where
// the table starts.
void write_book_text(const std::string& path,
                     const std::vector<std::pair<std::u16string, std::u16string>>& blocks,
                     const std::u16string& stored_name) {
  FileOut o(path);
  o.u32(10003);
  // 12 is the header, four bytes and eight; each unit then takes two. Blocks of 3 and 5 units
  // start at 12 and 18, and the table at 28.
  uint64_t table = 12;
  for (const auto& b : blocks) table += 2 * b.second.size();
  o.u64(table);
  std::vector<uint64_t> offsets;
  for (const auto& b : blocks) {
    offsets.push_back(o.pos());
    // No 0 unit ends a block: its end is the next block's offset or, for the last one, the block
    // end written below.
    o.units(b.second);
  }
  o.u32(checked_u32(blocks.size(), "block count"));
  for (size_t i = 0; i < blocks.size(); ++i) {
    o.str(blocks[i].first);
    o.u32(checked_u32(offsets[i], "block offset"));
  }
  o.str(stored_name);
  o.u32(checked_u32(table, "block end"));
  o.commit();
}

// Writes the count, one offset a text and an end offset, then the texts without separators. Text i
// runs from its offset to the next one, so an empty text has the same offset as its successor.
void write_text_store(const std::string& path, const std::vector<std::u16string>& texts) {
  FileOut o(path);
  o.u32(checked_u32(texts.size(), "text count"));
  // Count, offsets and end offset come before the first text. Two texts of 3 and 0 units give the
  // offsets 16 and 22 and the end 22.
  uint64_t at = 4 + 4 * uint64_t(texts.size()) + 4;
  for (const auto& t : texts) {
    o.u32(checked_u32(at, "text offset"));
    at += 2 * t.size();
  }
  o.u32(checked_u32(at, "text store end"));
  for (const auto& t : texts) o.units(t);
  o.commit();
}

namespace {

// Index units: a "\" run yields none, a bracketed composition is one unit, a
// surrogate pair is one unit, anything else one code unit.
template <typename F>
void for_each_unit(const std::u16string& s, F&& f) {
  uint32_t pos = 0;
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    if (c == u'\\') {
      const size_t end = s.find(u'\\', i + 1);
      // Going on after the closing "\" skips the enclosed text; without a closing one only the "\"
      // itself is skipped and the rest is indexed.
      i = end == std::u16string::npos ? i + 1 : end + 1;
      continue;
    }
    if (c == u'[') {
      const size_t close = s.find(u']', i + 1);
      const size_t next_open = s.find(u'[', i + 1);
      if (close != std::u16string::npos && close != i + 1 && (next_open == std::u16string::npos || next_open > close)) {
        // The brackets are part of the unit, and the whole takes one position: x[ab]y gives x,
        // [ab] and y at 0, 1 and 2.
        f(std::u16string_view(s).substr(i, close - i + 1), pos++);
        i = close + 1;
        continue;
      }
    }
    // A surrogate without its partner falls through and counts as a unit of its own.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      f(std::u16string_view(s).substr(i, 2), pos++);
      i += 2;
      continue;
    }
    f(std::u16string_view(s).substr(i, 1), pos++);
    ++i;
  }
}

struct Postings {
  std::vector<uint32_t> ids, counts, positions;
};

}  // namespace

// Gathers every unit's postings in memory, then writes both files in unit order. Empty sources add
// nothing; with no units at all the word file holds a count of 0 and the posting file is empty.
void write_index(const std::string& word_path, const std::string& posting_path,
                 const std::vector<std::u16string>& sources) {
  std::unordered_map<std::u16string, Postings> map;
  for (size_t id = 0; id < sources.size(); ++id) {
    for_each_unit(sources[id], [&](std::u16string_view unit, uint32_t pos) {
      Postings& p = map[std::u16string(unit)];
      if (p.ids.empty() || p.ids.back() != id) {
        p.ids.push_back(uint32_t(id));
        p.counts.push_back(0);
      }
      ++p.counts.back();
      p.positions.push_back(pos);
    });
  }
  std::vector<const std::pair<const std::u16string, Postings>*> order;
  order.reserve(map.size());
  for (const auto& e : map) order.push_back(&e);
  // The order is by code unit, not code point: a surrogate pair sorts before a unit such as
  // U+F900.
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });

  FileOut words(word_path), postings(posting_path);
  words.u32(10000);
  words.u32(uint32_t(order.size()));
  for (const auto* e : order) {
    words.str(e->first);
    // The posting file has no header, so the first unit's offset is 0.
    words.u32(checked_u32(postings.pos(), "posting offset"));
    const Postings& p = e->second;
    postings.u32(uint32_t(p.ids.size()));
    size_t k = 0;
    for (size_t t = 0; t < p.ids.size(); ++t) {
      postings.u32(p.ids[t]);
      postings.u32(p.counts[t]);
      // Each text's positions follow its id and count directly, so a reader can step over a text
      // by its count.
      for (uint32_t n = 0; n < p.counts[t]; ++n) postings.u32(p.positions[k++]);
    }
  }
  postings.commit();
  words.commit();
}

}  // namespace corvel::mkdata
