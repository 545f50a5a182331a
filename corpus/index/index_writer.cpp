#include "corpus/index/index_writer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "text/fold.h"
#include "corpus/index/index_format.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "text/element.h"
#include "text/searchable_text.h"

namespace corvel {
namespace {

// A FILE* written through, flushed, closed and renamed over its target; a
// writer abandoned before publish() removes its temporary.
class PublishedFile {
 public:
  explicit PublishedFile(std::string target) : target_(std::move(target)), temp_(target_ + ".tmp") {
    file_ = std::fopen(temp_.c_str(), "wb");
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~PublishedFile() {
    if (file_) {
      std::fclose(file_);
      std::remove(temp_.c_str());
    }
  }
  bool ok() const { return file_ && ok_; }
  void u32(uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    bytes(b, 4);
  }
  // A list's words are packed a chunk at a time: one fwrite per word was
  // most of the time the posting file took to write.
  void u32s(const uint32_t* v, size_t n) {
    unsigned char chunk[4096];
    while (n > 0) {
      const size_t take = std::min(n, sizeof chunk / 4);
      for (size_t i = 0; i < take; ++i) {
        chunk[4 * i] = static_cast<unsigned char>(v[i]);
        chunk[4 * i + 1] = static_cast<unsigned char>(v[i] >> 8);
        chunk[4 * i + 2] = static_cast<unsigned char>(v[i] >> 16);
        chunk[4 * i + 3] = static_cast<unsigned char>(v[i] >> 24);
      }
      bytes(chunk, 4 * take);
      v += take;
      n -= take;
    }
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
  }
  void raw(const void* p, size_t n) { bytes(p, n); }
  void string(std::u16string_view s) {
    for (char16_t c : s) unit(c);
    unit(0);
  }
  // Flushes and closes the temporary; call publish() once every file of a
  // set has closed, so that the set is renamed only when all are complete.
  bool finish() {
    if (!file_) return false;
    bool flushed = std::fflush(file_) == 0;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    ok_ = ok_ && flushed && closed;
    if (!ok_) std::remove(temp_.c_str());
    return ok_;
  }
  bool publish() { return std::rename(temp_.c_str(), target_.c_str()) == 0; }

 private:
  void unit(char16_t c) {
    unsigned char b[2] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8)};
    bytes(b, 2);
  }
  void bytes(const void* p, size_t n) {
    if (file_ && std::fwrite(p, 1, n, file_) != n) ok_ = false;
  }
  std::string target_, temp_;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
};

}  // namespace

IndexWriter::IndexWriter() : single_(0x10000, -1) {}
IndexWriter::~IndexWriter() = default;

IndexWriter::Postings& IndexWriter::postings_of(std::u16string_view unit) {
  size_t index;
  if (unit.size() == 1) {
    int32_t& slot = single_[unit[0]];
    if (slot < 0) {
      slot = static_cast<int32_t>(units_.size());
      units_.push_back(std::make_unique<Postings>());
      units_.back()->unit = std::u16string(unit);
    }
    index = static_cast<size_t>(slot);
  } else {
    auto [it, added] = longer_.try_emplace(std::u16string(unit), units_.size());
    if (added) {
      units_.push_back(std::make_unique<Postings>());
      units_.back()->unit = std::u16string(unit);
    }
    index = it->second;
  }
  return *units_[index];
}

bool IndexWriter::add_text(uint32_t text_id, std::u16string_view source) {
  if (any_text_ && text_id <= last_id_) return false;
  const std::u16string folded = fold(source);
  const std::vector<UnitSpan> spans = cut_units(folded);
  if (spans.size() > std::numeric_limits<uint32_t>::max()) return false;
  any_text_ = true;
  last_id_ = text_id;
  uint32_t p = 0;
  for (const UnitSpan& s : spans) {
    Postings& list = postings_of(std::u16string_view(folded).substr(s.begin, s.length));
    if (list.ids.empty() || list.ids.back() != text_id) {
      list.ids.push_back(text_id);
      list.counts.push_back(0);
    }
    ++list.counts.back();
    list.positions.push_back(p++);
  }
  return true;
}

void IndexWriter::count_text(std::u16string_view source) {
  const std::u16string folded = fold(source);
  ++counted_texts_;
  for (const UnitSpan& s : cut_units(folded)) {
    Postings& list = postings_of(std::u16string_view(folded).substr(s.begin, s.length));
    if (list.last_counted != counted_texts_) {
      list.last_counted = counted_texts_;
      ++list.expected_texts;
    }
    ++list.expected_positions;
  }
}

void IndexWriter::reserve_counted() {
  for (const auto& list : units_) {
    list->ids.reserve(list->expected_texts);
    list->counts.reserve(list->expected_texts);
    list->positions.reserve(list->expected_positions);
  }
}

bool IndexWriter::write(const std::string& word_file, const std::string& posting_file) const {
  return write_runs({this}, word_file, posting_file);
}

bool IndexWriter::write_runs(const std::vector<const IndexWriter*>& runs, const std::string& word_file,
                              const std::string& posting_file) {
  // Every run's list of each unit, by unit and then in the runs' order:
  // a unit's pieces are its list's texts in id order.
  struct Piece {
    const Postings* list;
    size_t run;
  };
  std::vector<Piece> order;
  for (size_t r = 0; r < runs.size(); ++r)
    for (const auto& u : runs[r]->units_) order.push_back({u.get(), r});
  std::sort(order.begin(), order.end(), [](const Piece& a, const Piece& b) {
    return a.list->unit != b.list->unit ? a.list->unit < b.list->unit : a.run < b.run;
  });

  PublishedFile words(word_file), postings(posting_file);
  if (!words.ok() || !postings.ok()) return false;
  size_t unit_count = 0;
  for (size_t i = 0; i < order.size(); ++i) unit_count += i == 0 || order[i].list->unit != order[i - 1].list->unit;
  words.u32(kIndexVersion);
  words.u32(static_cast<uint32_t>(unit_count));
  uint64_t offset = 0;
  std::vector<uint32_t> list_words;  // one list as the posting file holds it
  for (size_t i = 0; i < order.size();) {
    size_t end = i + 1;
    while (end < order.size() && order[end].list->unit == order[i].list->unit) ++end;
    if (offset > std::numeric_limits<uint32_t>::max()) return false;
    words.string(order[i].list->unit);
    words.u32(static_cast<uint32_t>(offset));
    uint64_t texts = 0, positions = 0;
    for (size_t k = i; k < end; ++k) {
      texts += order[k].list->ids.size();
      positions += order[k].list->positions.size();
    }
    list_words.clear();
    list_words.push_back(static_cast<uint32_t>(texts));
    for (size_t k = i; k < end; ++k) {
      const Postings* list = order[k].list;
      size_t at = 0;
      for (size_t t = 0; t < list->ids.size(); ++t) {
        list_words.push_back(list->ids[t]);
        list_words.push_back(list->counts[t]);
        list_words.insert(list_words.end(), list->positions.begin() + at,
                          list->positions.begin() + at + list->counts[t]);
        at += list->counts[t];
      }
    }
    postings.u32s(list_words.data(), list_words.size());
    offset += 4 + 8 * texts + 4 * positions;
    i = end;
  }
  if (!words.finish() || !postings.finish()) return false;
  // The posting file goes first: a reader never meets a new word file with
  // offsets into an old posting file it does not describe for longer than
  // the two renames take.
  return postings.publish() && words.publish();
}

// A run file, for each unit in ordinal order: u32 unit length L, L UTF-16LE
// code units, u64 text count T, u64 byte count B, then the B bytes of the
// unit's T entries exactly as the posting file lays them out. It is read
// back only by merge_runs, by the program that wrote it.
bool IndexWriter::write_run(const std::string& run_file) {
  std::vector<const Postings*> order;
  for (const auto& u : units_) order.push_back(u.get());
  std::sort(order.begin(), order.end(), [](const Postings* a, const Postings* b) { return a->unit < b->unit; });
  bool ok;
  {
    PublishedFile run(run_file);
    std::vector<uint32_t> list_words;
    for (const Postings* list : order) {
      run.u32(static_cast<uint32_t>(list->unit.size()));
      for (char16_t c : list->unit) {
        const unsigned char b[2] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8)};
        run.raw(b, 2);
      }
      list_words.clear();
      size_t at = 0;
      for (size_t t = 0; t < list->ids.size(); ++t) {
        list_words.push_back(list->ids[t]);
        list_words.push_back(list->counts[t]);
        list_words.insert(list_words.end(), list->positions.begin() + at, list->positions.begin() + at + list->counts[t]);
        at += list->counts[t];
      }
      run.u64(list->ids.size());
      run.u64(4 * uint64_t(list_words.size()));
      run.u32s(list_words.data(), list_words.size());
    }
    ok = run.finish() && run.publish();
  }
  units_.clear();
  std::fill(single_.begin(), single_.end(), -1);
  longer_.clear();
  counted_texts_ = 0;
  return ok;
}

namespace {

// One run file read a buffer at a time, a unit's head ahead.
class RunReader {
 public:
  explicit RunReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
    ok_ = file_ != nullptr;
    if (ok_) advance();
  }
  ~RunReader() {
    if (file_) std::fclose(file_);
  }
  RunReader(const RunReader&) = delete;
  RunReader& operator=(const RunReader&) = delete;

  bool ok() const { return ok_; }
  bool ended() const { return ended_; }
  const std::u16string& unit() const { return unit_; }
  uint64_t texts() const { return texts_; }
  uint64_t bytes() const { return bytes_; }

  // The current unit's entries copied to `out`, then the next unit's head.
  bool copy_entries(const std::function<void(const unsigned char*, size_t)>& out) {
    unsigned char buffer[1 << 16];
    for (uint64_t left = bytes_; left > 0;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer));
      if (std::fread(buffer, 1, take, file_) != take) return ok_ = false;
      out(buffer, take);
      left -= take;
    }
    advance();
    return ok_;
  }

 private:
  bool read(void* p, size_t n) { return std::fread(p, 1, n, file_) == n; }
  static uint64_t le(const unsigned char* b, size_t n) {
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | b[i];
    return v;
  }
  void advance() {
    unsigned char head[4];
    const size_t got = std::fread(head, 1, 4, file_);
    if (got == 0 && std::feof(file_)) {
      ended_ = true;
      return;
    }
    // A unit is a few code units: a longer one is no run of this writer's.
    const uint64_t length = le(head, 4);
    unsigned char counts[16];
    std::vector<unsigned char> code_units(2 * static_cast<size_t>(std::min<uint64_t>(length, 1024)));
    if (got != 4 || length == 0 || length > 1024 || !read(code_units.data(), code_units.size()) || !read(counts, 16)) {
      ok_ = false;
      ended_ = true;
      return;
    }
    unit_.resize(length);
    for (size_t i = 0; i < length; ++i) unit_[i] = static_cast<char16_t>(le(&code_units[2 * i], 2));
    texts_ = le(counts, 8);
    bytes_ = le(counts + 8, 8);
  }

  std::FILE* file_;
  bool ok_ = false, ended_ = false;
  std::u16string unit_;
  uint64_t texts_ = 0, bytes_ = 0;
};

}  // namespace

bool IndexWriter::merge_runs(const std::vector<std::string>& run_files, const std::string& word_file,
                             const std::string& posting_file) {
  std::vector<std::unique_ptr<RunReader>> runs;
  for (const std::string& f : run_files) {
    runs.push_back(std::make_unique<RunReader>(f));
    if (!runs.back()->ok()) return false;
  }
  // The word file's count comes first: its entries (one per distinct unit,
  // a few hundred kilobytes) are kept until the lists are all written.
  PublishedFile words(word_file), postings(posting_file);
  if (!words.ok() || !postings.ok()) return false;
  std::vector<std::u16string> units;
  std::vector<uint64_t> offsets;
  uint64_t offset = 0;
  auto write_bytes = [&](const unsigned char* p, size_t n) { postings.raw(p, n); };
  for (;;) {
    const std::u16string* least = nullptr;
    for (const auto& r : runs)
      if (!r->ended() && (!least || r->unit() < *least)) least = &r->unit();
    if (!least) break;
    const std::u16string unit = *least;
    uint64_t texts = 0, bytes = 0;
    for (const auto& r : runs)
      if (!r->ended() && r->unit() == unit) {
        texts += r->texts();
        bytes += r->bytes();
      }
    if (offset > std::numeric_limits<uint32_t>::max() || texts > std::numeric_limits<uint32_t>::max()) return false;
    units.push_back(unit);
    offsets.push_back(offset);
    postings.u32(static_cast<uint32_t>(texts));
    for (const auto& r : runs)
      if (!r->ended() && r->unit() == unit && !r->copy_entries(write_bytes)) return false;
    offset += 4 + bytes;
  }
  for (const auto& r : runs)
    if (!r->ok()) return false;
  words.u32(kIndexVersion);
  words.u32(static_cast<uint32_t>(units.size()));
  for (size_t i = 0; i < units.size(); ++i) {
    words.string(units[i]);
    words.u32(static_cast<uint32_t>(offsets[i]));
  }
  if (!words.finish() || !postings.finish()) return false;
  return postings.publish() && words.publish();
}

std::u16string full_text_source(std::u16string_view stored_text) { return searchable_string(stored_text); }

std::u16string title_source(std::u16string_view title) {
  // The same removal the grids use for a title shown without its notes.
  return normalise_query(remove_parenthesised(title));
}

std::u16string author_source(const std::vector<std::u16string>& authors) {
  std::u16string out;
  for (size_t i = 0; i < authors.size(); ++i) {
    if (i) out += u'_';
    out += authors[i];
  }
  return out;
}

}  // namespace corvel
