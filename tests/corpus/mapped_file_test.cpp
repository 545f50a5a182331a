// A mapped file cut short, replaced or rewritten while it is mapped: reads
// past the cut find zeros instead of ending the process with SIGBUS, and
// the change is noticed; a bus error anywhere else still ends it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "corpus/base/mapped_file.h"
#include "corpus/catalogue/dir_base.h"
#include "test_files.h"
#include "text/utf16.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace corvel {
namespace {
using testing::TempDir;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(MappedFile, CutShortInPlace_ReadsZerosPastTheCutAndSaysSo) {
  TempDir dir;
  const std::string path = dir.file("mapped");
  const std::vector<uint8_t> bytes = pattern(5 * 4096 + 100);
  testing::write_bytes(path, bytes);
  MappedFile file;
  ASSERT_TRUE(file.open(path));
  ASSERT_EQ(file.size(), bytes.size());
  EXPECT_FALSE(file.changed_since_open());
  // Cut inside the second page: the rest of that page reads as zeros (the
  // kernel's doing), the pages after it would raise SIGBUS unguarded.
  ASSERT_EQ(::truncate(path.c_str(), 4096 + 10), 0);
  for (size_t i = 0; i < file.size(); ++i) {
    const uint8_t want = i < 4096 + 10 ? bytes[i] : 0;
    ASSERT_EQ(file.data()[i], want) << "at " << i;
  }
  EXPECT_TRUE(file.changed_underneath());
  EXPECT_TRUE(file.changed_since_open());
  file.close();
  EXPECT_FALSE(file.changed_since_open());

  // Opened again, the file is what it is now, and sound.
  ASSERT_TRUE(file.open(path));
  EXPECT_EQ(file.size(), 4096u + 10);
  EXPECT_FALSE(file.changed_underneath());
}

TEST(MappedFile, ReplacedOrRewritten_IsNoticedWithoutAFault) {
  TempDir dir;
  const std::string path = dir.file("mapped");
  const std::vector<uint8_t> bytes = pattern(3 * 4096);
  testing::write_bytes(path, bytes);
  MappedFile file;
  ASSERT_TRUE(file.open(path));
  // Renamed over: the mapping keeps the old bytes.
  testing::write_bytes(dir.file("other"), pattern(100));
  std::filesystem::rename(dir.file("other"), path);
  EXPECT_TRUE(file.changed_since_open());
  EXPECT_FALSE(file.changed_underneath());
  EXPECT_EQ(file.data()[3 * 4096 - 1], bytes.back());

  // Written in place at the same size: the times tell.
  testing::write_bytes(path, bytes);
  ASSERT_TRUE(file.open(path));
  ::usleep(10000);
  testing::write_bytes(path, bytes);
  EXPECT_TRUE(file.changed_since_open());
}

TEST(MappedFile, BusErrorElsewhere_StillEndsTheProcess) {
  TempDir dir;
  testing::write_bytes(dir.file("mapped"), pattern(8192));
  MappedFile file;
  ASSERT_TRUE(file.open(dir.file("mapped")));  // the handler is in place
  EXPECT_DEATH(::raise(SIGBUS), "");
}

// A catalogue truncated in place while its lines read their values in the
// mapping: every lookup still answers (with empty values past the cut).
TEST(MappedFile, CatalogueCutShortInPlace_LookupsAnswerAndTheChangeIsSeen) {
  TempDir dir;
  writers::CatalogueRecord c;
  c.kind = 1;
  c.title = c.name = u"根";
  c.columns = {u"經名", u"著者", u"卷"};
  c.title_column = 0;
  c.number_column = 2;
  c.parts.resize(1);
  c.parts[0].name = u"根";
  const int books = 40, lines_per_book = 50;
  for (int b = 0; b < books; ++b) {
    c.parts[0].children.push_back({1, static_cast<uint32_t>(b)});
    writers::BookRecord book;
    book.name = u"經" + std::u16string(1, static_cast<char16_t>(u'甲' + b));
    for (int l = 0; l < lines_per_book; ++l) {
      const uint32_t index = static_cast<uint32_t>(b * lines_per_book + l);
      book.children.push_back({0, index});
      writers::LineRecord line;
      line.values = {std::u16string(200, u'文'), u"佚名", from_utf8(std::to_string(l + 1))};
      line.book_index = b;
      c.lines.push_back(line);
    }
    c.books.push_back(book);
  }
  const std::string path = dir.file("Veltar.sdc");
  ASSERT_TRUE(writers::write_catalogue(path, c));
  DDir catalogue;
  ASSERT_TRUE(catalogue.open(path));
  EXPECT_FALSE(catalogue.file_changed());
  const auto size = std::filesystem::file_size(path);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size / 2)), 0);
  int found = 0;
  for (int b = 0; b < books; ++b) {
    for (int n = 1; n <= lines_per_book; n += 7) found += catalogue.find_line_by_number(b, n) != nullptr;
  }
  for (int i = 0; i < catalogue.line_count(); ++i) (void)catalogue.column_value(i, 0);
  // The lines before the cut still read as they were, those after it not.
  EXPECT_GT(found, 0);
  EXPECT_LT(found, books * 8);
  EXPECT_TRUE(catalogue.file_changed());
}

}  // namespace
}  // namespace corvel
