#pragma once
// Reading the chinese-poetry package (its dist/ folder) into the corpus model.
#include <functional>
#include <stdexcept>
#include <string>

#include "tools/mkdata/model.h"

namespace corvel::mkdata {

struct SourceOptions {
  bool subset = false;  // a few percent of every collection, every shape kept
};

// A source file that is missing or not shaped as expected.
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Called once per source file read, with the number read so far (the total
// is not known in advance and passed as 0).
using SourceProgress = std::function<void(size_t done, size_t total)>;

// `package` is the unpacked package folder (the one holding dist/). Throws
// SourceError when a file the corpus needs is missing or malformed.
Corpus load_corpus(const std::string& package, const SourceOptions& options,
                   const SourceProgress& progress);

// Small helpers shared with the collation and the tests.
std::u16string chinese_number(int n);          // 1 → 一, 21 → 二十一, 105 → 一百零五
std::u16string clean_source_text(std::u16string s);  // markup and index delimiters made harmless
// A note as a gloss: without the source's own number ("1.", "[2]"), with
// "：" for its "--" between a word and its gloss, and without parentheses
// that enclose the whole note.
std::u16string clean_note(std::u16string s);
// The author field of a text: "【dynasty】name" for each person named in
// `names` (separated by spaces); "" when there is none.
// A source's dynasty name as the author table's simple order knows it.
std::u16string known_dynasty_tag(const std::u16string& dynasty);
std::u16string attribution(const std::u16string& dynasty, const std::u16string& names);

}  // namespace corvel::mkdata
