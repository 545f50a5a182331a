#include "corpus/data_folder/data_problems.h"

#include "corpus/base/byte_cursor.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/index/text_index.h"
#include "text/regular_file.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace corvel {
namespace {

// "" for a regular, non-empty file; otherwise why it cannot be read.
std::string file_state(const std::string& path) {
  FileOpenFailure failure = FileOpenFailure::kNone;
  const int fd = open_regular_file(path, &failure);
  if (fd < 0) return file_open_failure_text(failure);
  char byte;
  const bool empty = ::pread(fd, &byte, 1, 0) != 1;
  ::close(fd);
  return empty ? "文件为空" : "";
}

// For a word file the index refuses though it can be read: its version is
// too old, or it has no entries. No entries and nothing after the header is
// the sound index of a catalogue without lines (""); anything after it is
// damage.
std::string word_file_header_state(const std::string& path) {
  const int fd = open_regular_file(path);
  if (fd < 0) return "文件无法打开";
  // The header and one byte more, to tell an empty index from a damaged one.
  uint8_t header[kWordFileHeaderBytes + 1] = {};
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  ByteCursor c(header, got > 0 ? static_cast<size_t>(got) : 0);
  uint32_t version = 0, count = 0;
  if (!c.read_u32(version) || !c.read_u32(count)) return "索引已损坏：文件头不完整";
  if (!kIndexVersions.known(version)) return "版本 " + std::to_string(version) + " 不是索引文件的版本";
  if (count == 0 && !c.at_end()) return "索引已损坏：条目数为 0，其后却还有数据";
  return "";
}

std::string cut_text(const std::string& postings) {
  return "索引已损坏：" + stem_of(postings) + ".ndx 不完整（文件被截短了）";
}

// A posting file cut short (or grown) loses the end of its last list: the
// lists lie back to back and the last must end at the file's end, which
// opening the index does not read. The others end where the next begins,
// which their offsets say; the list at the highest offset is walked, entry
// by entry, in pieces, and must end exactly at the file's end.
std::string posting_tail_state(const TextIndex& index, const std::string& postings) {
  const std::vector<TextIndex::ListExtent> extents = index.list_extents();
  if (extents.empty()) return "";
  const TextIndex::ListExtent* last = &extents.front();
  for (const TextIndex::ListExtent& e : extents) {
    if (e.bytes == 0) return cut_text(postings);
    if (e.offset > last->offset) last = &e;
  }
  const PostingFile& file = index.postings();
  const uint64_t end = file.file_size();
  std::vector<uint32_t> piece;
  uint64_t piece_at = 0;
  // The word at `at`, read through a window of 16 Ki words.
  auto word = [&](uint64_t at, uint32_t& out) {
    if (at + 4 > end) return false;
    if (piece.empty() || at < piece_at || at + 4 > piece_at + piece.size() * 4) {
      const size_t words = static_cast<size_t>(std::min<uint64_t>(16384, (end - at) / 4));
      piece.resize(words);
      piece_at = at;
      if (!file.read(at, words, piece.data())) return false;
    }
    out = piece[static_cast<size_t>((at - piece_at) / 4)];
    return true;
  };
  uint64_t at = last->offset;
  uint32_t texts = 0;
  if (!word(at, texts)) return cut_text(postings);
  at += 4;
  for (uint32_t t = 0; t < texts; ++t) {
    uint32_t positions = 0;
    if (!word(at + 4, positions)) return cut_text(postings);
    at += 8;
    if ((end - at) / 4 < positions) return cut_text(postings);
    at += uint64_t{positions} * 4;
  }
  if (at != end) return "索引已损坏：" + stem_of(postings) + ".ndx 的最后一个列表之后还有数据";
  return "";
}

}  // namespace

void check_index_pair(const std::string& catalogue_path, const std::string& suffix,
                      std::vector<DataProblem>& problems) {
  const std::string words = index_word_file(catalogue_path, suffix);
  const std::string postings = index_posting_file(catalogue_path, suffix);
  TextIndex index;
  switch (index.open(words, postings)) {
    case IndexStatus::Ok: {
      const std::string tail = posting_tail_state(index, postings);
      if (!tail.empty()) problems.push_back({postings, tail});
      return;
    }
    case IndexStatus::NoWordFile: {
      std::string state = file_state(words);
      if (state.empty()) state = word_file_header_state(words);
      if (!state.empty()) problems.push_back({words, state});
      return;
    }
    case IndexStatus::NoPostingFile: {
      std::string state = file_state(postings);
      problems.push_back({postings, state.empty() ? "文件无法打开" : state});
      return;
    }
    case IndexStatus::Corrupt:
      problems.push_back({words, "索引已损坏：其计数或位置超出文件（与 " + stem_of(postings) + ".ndx 一起）"});
      return;
    default: break;
  }
  problems.push_back({words, "索引无法使用"});
}

}  // namespace corvel
