#include "corpus/data_folder/data_problems.h"

#include "corpus/base/byte_cursor.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/index/text_index.h"
#include "text/regular_file.h"

#include <unistd.h>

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

}  // namespace

void check_index_pair(const std::string& catalogue_path, const std::string& suffix,
                      std::vector<DataProblem>& problems) {
  const std::string words = index_word_file(catalogue_path, suffix);
  const std::string postings = index_posting_file(catalogue_path, suffix);
  TextIndex index;
  switch (index.open(words, postings)) {
    case IndexStatus::Ok: return;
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
