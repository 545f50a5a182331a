/*
 * Turns a catalogue record into its stored bytes, in memory or straight to a file. One template,
 * encode, fixes the field order for both, and the version and kind decide which optional fields
 * appear. It works on either writer through the same typed calls, size and patch_u64. The order
 * must match CatalogueFileReader step by step, since nothing in the bytes tells one field from the
 * next.
 */
#include "corpus/catalogue/catalogue_writer.h"

#include <cerrno>
#include <cstring>

#include "text/file_bytes.h"

namespace corvel::writers {
namespace {

// ByteWriter's encoding sent on to a file a piece at a time, so that a large
// catalogue is never held whole (on a large corpus it runs to hundreds of
// megabytes). A patch sends what is pending and rewrites the file there.
class FileByteWriter {
 public:
  explicit FileByteWriter(AtomicFileWriter& file) : file_(file) {}
  void u32(uint32_t v) { pending_.u32(v), flush_when_full(); }
  void i32(int32_t v) { pending_.i32(v), flush_when_full(); }
  void u64(uint64_t v) { pending_.u64(v), flush_when_full(); }
  void boolean(bool v) { pending_.boolean(v), flush_when_full(); }
  void string(const std::u16string& s) { pending_.string(s), flush_when_full(); }
  // Bytes sent plus bytes pending give the position of the next byte in the file; the trailer's
  // place and the line offsets depend on that.
  size_t size() const { return flushed_ + pending_.size(); }
  void patch_u64(size_t at, uint64_t v) {
    flush();
    ByteWriter b;
    b.u64(v);
    // flushed_ stays as it is, because the patch overwrites bytes already counted.
    file_.write_at(at, b.bytes());
  }
  void flush() {
    file_.write(pending_.bytes());
    flushed_ += pending_.size();
    pending_.bytes().clear();
  }

 private:
  void flush_when_full() {
    // A piece goes out once it reaches 1 << 20 = 1,048,576 bytes; it can be larger, as a string is
    // added whole before the test.
    if (pending_.size() >= (size_t{1} << 20)) flush();
  }
  AtomicFileWriter& file_;
  ByteWriter pending_;
  size_t flushed_ = 0;
};

template <typename Writer>
void element(Writer& w, const std::vector<Child>& children, const std::u16string& name) {
  w.u32(static_cast<uint32_t>(children.size()));
  for (const Child& c : children) {
    w.u32(c.kind);
    w.u32(c.index);
  }
  w.string(name);
}

template <typename Writer, typename LineAt>
void encode(Writer& w, const CatalogueRecord& c, size_t line_count, LineAt&& line_at) {
  w.u32(c.version);
  // The version takes 4 bytes, so this is 4; the zero holds bytes 4 to 11 until the trailer's
  // place is known.
  const size_t trailer_at = w.size();
  w.u64(0);
  w.string(c.title);
  if (c.version >= kKeepSettingsVersion) w.boolean(c.keep_settings);
  for (uint32_t v : {c.years_mode, c.author_mode, c.part_mode, c.kind, c.step_page, c.page_continue, c.three_texts}) {
    w.u32(v);
  }
  w.u32(static_cast<uint32_t>(c.columns.size()));
  for (const auto& name : c.columns) w.string(name);
  w.string(c.name);
  for (int32_t v : {c.page_column, c.author_column, c.title_column, c.scan_column, c.number_column}) w.i32(v);
  if (c.version < kKeepSettingsVersion) {
    for (uint32_t v : c.discarded) w.u32(v);
  }
  w.i32(c.body_column);

  w.u32(static_cast<uint32_t>(c.parts.size()));
  for (const PartRecord& p : c.parts) element(w, p.children, p.name);

  w.u32(static_cast<uint32_t>(c.books.size()));
  for (const BookRecord& b : c.books) {
    element(w, b.children, b.name);
    w.i32(b.heading_count);
    w.i32(b.book_number);
    w.u32(static_cast<uint32_t>(b.entries.size()));
    for (const EntryRecord& e : b.entries) {
      w.string(e.name);
      w.string(e.note);
      w.boolean(e.missing);
      w.boolean(e.unselectable);
      w.i32(e.page_offset);
      if (c.version >= kEntryFileVersion) w.string(e.file);
    }
    if (c.kind == 2) {
      w.string(b.first_extra_text);
      w.string(b.second_extra_text);
    }
  }

  std::vector<uint32_t> line_offsets;
  if (c.kind != 1 && c.kind != 2) line_offsets.reserve(line_count);
  w.u32(static_cast<uint32_t>(line_count));
  for (size_t i = 0; i < line_count; ++i) {
    // The reference binds to a stored record or keeps a returned temporary alive to the end of
    // this pass, so a caller need hold only one line at a time.
    const LineRecord& l = line_at(i);
    if (c.kind != 1 && c.kind != 2) line_offsets.push_back(static_cast<uint32_t>(w.size()));
    element(w, l.children, l.name);
    w.u32(static_cast<uint32_t>(l.values.size()));
    for (const auto& v : l.values) w.string(v);
    w.boolean(l.heading);
    if (c.version >= kLineBookIndexVersion) w.i32(l.book_index);
    if (c.kind == 1) w.i32(l.text_number);
    if (c.kind == 2) w.string(l.page_text);
  }

  if (c.version < kKeepSettingsVersion) w.u32(c.discarded_after_lines);
  w.u32(static_cast<uint32_t>(c.authors.size()));
  for (const DynastyRecord& d : c.authors) {
    w.string(d.name);
    w.u32(static_cast<uint32_t>(d.authors.size()));
    // An author is stored like an element: line references first, then the name.
    for (const AuthorRecord& a : d.authors) element(w, a.lines, a.name);
  }

  // Must come before the trailer's first byte: size() is then exactly where the records end, which
  // the reader compares with its own position.
  w.patch_u64(trailer_at, w.size());
  w.u32(static_cast<uint32_t>(c.books.size()));
  for (const BookRecord& b : c.books) w.string(b.name);
  if (c.kind == 1 || c.kind == 2) {
    w.u32(0);
  } else {
    w.u32(static_cast<uint32_t>(line_offsets.size()));
    for (uint32_t o : line_offsets) w.u32(o);
  }
}

}  // namespace

Bytes encode_catalogue(const CatalogueRecord& c) {
  ByteWriter w;
  // The spelled-out return type avoids copying each record; without it the lambda would return by
  // value.
  encode(w, c, c.lines.size(), [&](size_t i) -> const LineRecord& { return c.lines[i]; });
  return w.take();
}

bool write_catalogue(const std::string& path, const CatalogueRecord& c, std::string* error) {
  return write_catalogue(
      path, c, c.lines.size(), [&](size_t i) { return c.lines[i]; }, error);
}

bool write_catalogue(const std::string& path, const CatalogueRecord& c, size_t line_count,
                     const std::function<LineRecord(size_t)>& line_at, std::string* error) {
  AtomicFileWriter file(path);
  FileByteWriter w(file);
  encode(w, c, line_count, [&](size_t i) { return line_at(i); });
  // The patch sent everything before the trailer; the trailer itself may still be pending and must
  // go out before the commit.
  w.flush();
  // Cleared so that a failed commit which sets no errno does not report the text of an older
  // error.
  errno = 0;
  if (file.commit()) return true;
  if (error) *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

}  // namespace corvel::writers
