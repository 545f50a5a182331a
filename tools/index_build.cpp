/*
 * Feeds an IndexWriter one source string per catalogue line, then has publish write the word and
 * posting files. The three builders differ in where that string comes from: a block of a book's
 * text file, the title column, or the parsed author names. The text id is the line's index in each
 * of them, so ids can be compared across indexes. Building all three stops at the first failure
 * and leaves the pairs already written in place.
 */
#include "index_build.h"

#include <filesystem>
#include <system_error>

#include "corpus/authors/author_parse.h"
#include "corpus/texts/book_text.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/index_writer.h"
#include "text/utf16.h"

namespace corvel {
namespace {

bool publish(const IndexWriter& w, const DirBase& catalogue, const char* suffix, std::string* error) {
  const std::string words = index_word_file(catalogue.path(), suffix);
  std::error_code ec;
  // ec is not examined: the write below decides the result, and its message names the word file
  // whichever of the two files failed.
  std::filesystem::create_directories(std::filesystem::path(words).parent_path(), ec);
  if (w.write(words, index_posting_file(catalogue.path(), suffix))) return true;
  if (error) *error = "cannot write " + words;
  return false;
}

const TBook* book_of(const DirBase& catalogue, const TLine& line) {
  if (const TBook* b = enclosing_book(&line)) return b;
  return catalogue.book(line.book_index());
}

}  // namespace

int block_number_of(const TLine& line) {
  const std::u16string_view v = line.value_or_empty(2);
  size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
  long long n = 0;
  size_t digits = 0;
  // Ten digits at most keep n far below the long long limit. Text after the digits is ignored, so
  // " 12a" gives 12, while "3000000000" exceeds INT32_MAX and gives 0.
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9' && digits < 10; ++i, ++digits) n = n * 10 + (v[i] - u'0');
  return (n > 0 && n <= INT32_MAX) ? static_cast<int>(n) : 0;
}

bool build_full_text_index(const DirBase& catalogue, IndexBuildReport* report, std::string* error) {
  IndexWriter w;
  BookText book;
  const TBook* open_book = nullptr;
  const std::string folder = folder_of(catalogue.path());
  IndexBuildReport counts;
  for (int i = 0; i < catalogue.line_count(); ++i) {
    const TLine& line = *catalogue.line(i);
    const int block = block_number_of(line);
    if (block == 0) continue;
    const TBook* b = book_of(catalogue, line);
    // A book's file is opened once for a run of consecutive lines. If opening fails the book stays
    // closed, so the rest of the run counts as missing without another try.
    if (b != open_book) {
      open_book = b;
      if (!b || !book.open_file(join_path(folder, b->name() + u".sdt"))) book.close();
    }
    if (!book.is_open() || block > book.block_count()) {
      ++counts.missing_texts;
      continue;
    }
    w.add_text(static_cast<uint32_t>(i), full_text_source(book.block(block - 1)));
    ++counts.full_texts;
  }
  // Only this builder's fields are set, because the three builders may share one report.
  if (report) {
    report->full_texts = counts.full_texts;
    report->missing_texts = counts.missing_texts;
  }
  return publish(w, catalogue, "", error);
}

bool build_title_index(const DirBase& catalogue, IndexBuildReport* report, std::string* error) {
  IndexWriter w;
  const int column = catalogue.title_column();
  for (int i = 0; i < catalogue.line_count(); ++i)
    w.add_text(static_cast<uint32_t>(i), title_source(catalogue.line(i)->value_or_empty(column)));
  if (report) report->titles = catalogue.line_count();
  return publish(w, catalogue, "Title", error);
}

bool build_author_index(const DirBase& catalogue, IndexBuildReport* report, std::string* error) {
  IndexWriter w;
  AuthorRules rules;
  rules.author_column = catalogue.author_column();
  // A stored mode other than 1 acts as 0.
  rules.author_mode = catalogue.author_mode() == kAbAuthor ? kAbAuthor : kDefaultAuthor;
  rules.years_mode = catalogue.years_mode() == kMulYears ? kMulYears : kSimpleYears;
  int with_authors = 0;
  for (int i = 0; i < catalogue.line_count(); ++i) {
    std::vector<std::u16string> names;
    for (const AuthorPair& p : parse_authors(*catalogue.line(i), rules)) names.push_back(p.author);
    if (!names.empty()) ++with_authors;
    // A line without authors is added too, with the source of an empty list.
    w.add_text(static_cast<uint32_t>(i), author_source(names));
  }
  if (report) report->author_lines = with_authors;
  return publish(w, catalogue, "Author", error);
}

bool build_catalogue_indexes(const DirBase& catalogue, IndexBuildReport* report, std::string* error) {
  return build_full_text_index(catalogue, report, error) && build_title_index(catalogue, report, error) &&
         build_author_index(catalogue, report, error);
}

}  // namespace corvel
