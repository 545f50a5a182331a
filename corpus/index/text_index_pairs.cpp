// The index's side of the pair file: finding the one that belongs to it,
// setting a damaged one aside, and the units' lists for building one.
#include <unistd.h>

#include <algorithm>

#include "corpus/index/index_fingerprint.h"
#include "corpus/index/pair_file_paths.h"
#include "corpus/index/text_index.h"

namespace corvel {

PairIndex::OpenResult TextIndex::attach_pair_file(const std::string& path) {
  detach_pair_file();
  // A pair file given is the one looked for.
  deferred_pair_posting_file_.clear();
  if (!is_open()) return PairIndex::OpenResult::Missing;
  // The fingerprint reads every list's head: worth it only for a file that
  // is there.
  if (::access(path.c_str(), F_OK) != 0) return PairIndex::OpenResult::Missing;
  const std::optional<uint64_t> fingerprint = index_fingerprint(*this);
  if (!fingerprint) return PairIndex::OpenResult::Missing;
  const PairIndex::OpenResult r = pairs_.open(path, *fingerprint, static_cast<uint32_t>(unit_count()));
  if (r != PairIndex::OpenResult::Ok) return r;
  if (!single_code_) {
    single_code_ = std::make_unique<uint32_t[]>(0x10000);
    std::fill_n(single_code_.get(), 0x10000, kNoUnitCode);
    const size_t n = unit_count();
    for (size_t k = 0; k < n; ++k) {
      const std::u16string_view unit = sorted_.empty() ? key_at(keys_[k]) : unit_of(sorted_[k]);
      if (unit.size() == 1) single_code_[unit[0]] = static_cast<uint32_t>(k);
    }
  }
  pair_path_ = path;
  notice_given_ = false;
  return r;
}

void TextIndex::detach_pair_file() {
  pairs_.close();
  pair_path_.clear();
  notice_given_ = true;
}

void TextIndex::reopen_pair_file_if_changed() {
  if (pair_path_.empty() || !pairs_.changed_since_open()) return;
  const std::string path = pair_path_;
  attach_pair_file(path);
}

std::string TextIndex::take_side_file_notice() {
  if (notice_given_ || !pairs_.is_open() || !pairs_.damaged()) return {};
  notice_given_ = true;
  return "配對檔已損壞，暫不使用（搜尋結果不受影響）：" + pair_path_;
}

bool TextIndex::open_pair_file_if_deferred() {
  if (deferred_pair_posting_file_.empty()) return false;
  const std::string posting_file = std::move(deferred_pair_posting_file_);
  deferred_pair_posting_file_.clear();
  open_pair_file_for(posting_file);
  return true;
}

void TextIndex::open_pair_file_for(const std::string& posting_file) {
  if (attach_pair_file(pair_file_beside(posting_file)) == PairIndex::OpenResult::Ok) return;
  const std::string cached = pair_file_in_cache(posting_file, word_hash());
  if (!cached.empty()) attach_pair_file(cached);
}

std::vector<TextIndex::ListExtent> TextIndex::list_extents() const {
  std::vector<ListExtent> out;
  const size_t n = unit_count();
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const Entry e = sorted_.empty() ? entry_at(k) : sorted_[k];
    out.push_back({e.unit_at, e.offset, extent_bytes(e)});
  }
  return out;
}

}  // namespace corvel
