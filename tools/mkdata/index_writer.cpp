// The index pair (.wdx word file, .ndx posting file), streamed to disk: the
// posting file of the whole corpus is too large to build in memory first.
// Each file is written to a temporary name and renamed into place once
// complete.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "tools/mkdata/data_writer.h"

namespace corvel::mkdata {
namespace {

// Buffered little-endian output to a ".part" file, which commit() renames to path_. A writer
// destroyed before commit() deletes the partial file, so an exception on the way leaves an earlier
// file at path_ as it was.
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

  // Flushing first keeps the bytes in order when a piece larger than the buffer goes straight to
  // the file.
  void bytes(const void* p, size_t n) {
    if (buf_.size() + n > kBuffer) flush();
    if (n > kBuffer) {
      if (std::fwrite(p, 1, n, f_) != n) throw WriteError("cannot write " + tmp_);
    } else {
      const auto* b = static_cast<const unsigned char*>(p);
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
    f_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(tmp_, path_, ec);
    if (ec) throw WriteError("cannot rename " + tmp_ + ": " + ec.message());
  }

 private:
  std::string path_, tmp_;
  static constexpr size_t kBuffer = 1 << 20;
  std::FILE* f_ = nullptr;
  // Bytes accepted so far, including those still in buf_, so an offset can be taken without a
  // flush.
  uint64_t pos_ = 0;
  std::vector<unsigned char> buf_;
};

uint32_t checked_u32(uint64_t v, const char* what) {
  if (v > 0xFFFFFFFFull) throw WriteError(std::string(what) + " beyond 4 GiB");
  return uint32_t(v);
}

}  // namespace

namespace {

// Index units: a "\" run yields none, a bracketed composition is one unit, a
// surrogate pair is one unit, anything else one code unit.
template <typename F>
void for_each_unit(const std::u16string& s, F&& f) {
  uint32_t pos = 0;
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    // Everything from one "\" to the next is left out and takes no position: a\bc\d gives a at 0
    // and d at 1. A "\" without a partner is dropped alone.
    if (c == u'\\') {
      const size_t end = s.find(u'\\', i + 1);
      i = end == std::u16string::npos ? i + 1 : end + 1;
      continue;
    }
    if (c == u'[') {
      const size_t close = s.find(u']', i + 1);
      const size_t next_open = s.find(u'[', i + 1);
      // A "[" that is unclosed, empty or followed by another "[" before its "]" counts as a plain
      // unit: [a[bc] gives [, a and [bc].
      if (close != std::u16string::npos && close != i + 1 && (next_open == std::u16string::npos || next_open > close)) {
        f(std::u16string_view(s).substr(i, close - i + 1), pos++);
        i = close + 1;
        continue;
      }
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      f(std::u16string_view(s).substr(i, 2), pos++);
      i += 2;
      continue;
    }
    f(std::u16string_view(s).substr(i, 1), pos++);
    ++i;
  }
}

// The occurrences of one unit. ids and counts run in step, one entry a text; positions holds the
// positions of all texts end to end, and counts tells how many belong to each.
struct Postings {
  std::vector<uint32_t> ids, counts, positions;
};

}  // namespace

void write_index(const std::string& word_path, const std::string& posting_path,
                 const std::vector<std::u16string>& sources) {
  std::unordered_map<std::u16string, Postings> map;
  for (size_t id = 0; id < sources.size(); ++id) {
    for_each_unit(sources[id], [&](std::u16string_view unit, uint32_t pos) {
      Postings& p = map[std::u16string(unit)];
      // Texts come in id order, so the last id alone shows whether this text is already listed,
      // and ids ends up ascending.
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
  // The map's own order is unspecified; sorting by code unit values makes the files repeatable.
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });

  FileOut words(word_path), postings(posting_path);
  words.u32(10000);
  words.u32(uint32_t(order.size()));
  for (const auto* e : order) {
    words.str(e->first);
    // Taken before the list is written, so it is the list's start. For the sources "aba" and "b",
    // the list of a is 1, 0, 2, 0, 2: five numbers, so that of b starts at 20.
    words.u32(checked_u32(postings.pos(), "posting offset"));
    const Postings& p = e->second;
    postings.u32(uint32_t(p.ids.size()));
    // Runs on across the texts, since positions is one flat list.
    size_t k = 0;
    for (size_t t = 0; t < p.ids.size(); ++t) {
      postings.u32(p.ids[t]);
      postings.u32(p.counts[t]);
      for (uint32_t n = 0; n < p.counts[t]; ++n) postings.u32(p.positions[k++]);
    }
  }
  // The word file holds offsets into the posting file, so it is put in place last.
  postings.commit();
  words.commit();
}

}  // namespace corvel::mkdata
