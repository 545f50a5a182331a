// The demo data folder holds together: every text line's block is in its
// book's text file, the text stores follow the lines' text numbers, and the
// author catalogue points at the corpus lines.
#include <gtest/gtest.h>

#include "corpus/texts/book_text.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/data_folder/data_folder.h"
#include "corpus/catalogue/dir_base.h"
#include "fixture/demo_data.h"
#include "test_files.h"

namespace corvel {
namespace {

TEST(DemoData, CorpusAuthorCatalogueAndTextsAgree) {
  testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(fixture::write_demo_data(dir.path(), &error)) << error;
  const std::string corpus_path = dir.file("Veltar.sdc");
  DDir corpus, authors;
  ASSERT_TRUE(corpus.open(corpus_path));
  ASSERT_TRUE(authors.open(author_catalogue_file(corpus_path)));
  EXPECT_TRUE(ensure_base_folder(folder_of(corpus_path)));
  EXPECT_GT(corpus.plain_book_count(), 0);
  EXPECT_FALSE(corpus.author_table().dynasties.empty());

  // Kept across lines, so that a run of lines from one book opens its text file once; the name
  // check below decides when to open another.
  BookText text;
  int texts = 0;
  for (int i = 0; i < corpus.line_count(); ++i) {
    TLine& line = *corpus.line(i);
    SCOPED_TRACE(i);
    TBook* book = enclosing_book(&line);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(line.book_index(), book->index());
    // The leading zero also keeps std::stoi from throwing on an empty column, and leaves numbers
    // as they are: "12" becomes "012", which reads as 12.
    std::string digits = "0";  // an empty block column reads as 0
    digits.append(line.value(2).begin(), line.value(2).end());
    int block = std::stoi(digits);
    // A line without a block has no text, so its number must be -1 and it is left out of the count
    // compared with the author catalogue.
    if (block <= 0) {
      EXPECT_EQ(line.text_number(), -1);
      continue;
    }
    ++texts;
    if (text.book_name() != book->name()) {
      ASSERT_TRUE(text.open_book(folder_of(corpus.path()), book->name()));
    }
    // The column counts blocks from 1 and block() from 0, so a column value of 1 reads block(0).
    std::u16string body = text.block(block - 1);
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(corpus.text_store().text(line.text_number()), body);
    EXPECT_EQ(corpus.second_text_store().text(line.text_number()), line.value(corpus.title_column()));
    std::u16string_view number = line.value(corpus.number_column());
    EXPECT_NE(corpus.find_line_by_number(book->index(), std::stoi(std::string(number.begin(), number.end()))), nullptr);
  }
  // The author catalogue holds one entry for each corpus line that has a text.
  EXPECT_EQ(authors.line_count(), texts);
  for (int i = 0; i < authors.line_count(); ++i) {
    const TLine& entry = *authors.line(i);
    // Column 2 of an author entry is the index of its corpus line. No zero is put in front here,
    // so an empty column throws.
    std::u16string_view n = entry.value(2);
    const TLine* target = corpus.line(std::stoi(std::string(n.begin(), n.end())));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->value(1), entry.value(1));
  }
}

}  // namespace
}  // namespace corvel
