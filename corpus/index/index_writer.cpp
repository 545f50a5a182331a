#include "corpus/index/index_writer.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "corpus/base/fold.h"
#include "corpus/index/index_format.h"
#include "corpus/index/index_unit.h"
#include "corpus/index/search_alphabet.h"
#include "text/element.h"
#include "text/search_transforms.h"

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

std::u16string full_text_source(std::u16string_view stored_text) {
  std::u16string s = replace_line_markers(reduce_to_search_alphabet(strip_markup(stored_text)));
  fold_in_place(s);
  return s;
}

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
