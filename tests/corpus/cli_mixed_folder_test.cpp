// corvel-cli on a data folder holding a file of another build: the search,
// the author table and the text of a line are refused with the file named,
// not answered with another folder's line numbers or another book's text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli_run.h"
#include "corpus/catalogue/dir_base.h"
#include "text/utf16.h"
#include "fixture/demo_data.h"

namespace corvel {
namespace {
namespace fs = std::filesystem;

TEST(CliMixedFolder, FileOfAnotherBuild_IsNamedAndRefused) {
  const fs::path sample = CORVEL_SAMPLE_DATA;
  if (!fs::exists(sample / "Veltar.sdc")) GTEST_SKIP() << "no sample folder at " << sample;
  const fs::path root = fs::temp_directory_path() / ("corvel-cli-mix-" + std::to_string(::getpid()));
  fs::remove_all(root);
  std::string error;
  ASSERT_TRUE(fixture::write_demo_data((root / "other").string(), &error)) << error;
  const std::string data = (root / "data").string();
  struct Case {
    const char* file;
    const char* command;
    const char* said;
  };
  for (const Case& c : {Case{"Veltar.sdc", "search --count 明月", "Veltar.sdc 與索引不是同一次建立的"},
                        Case{"Veltar.sdc", "search --kind title --count 秋", "Veltar.sdc 與索引不是同一次建立的"},
                        Case{"VeltarAuthor.sdd", "authors", "VeltarAuthor.sdd 與索引不是同一次建立的"},
                        Case{"VeltarAuthor.sdd", "search --kind author --count 李白",
                             "VeltarAuthor.sdd 與索引不是同一次建立的"}}) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.command);
    fs::remove_all(data);
    fs::copy(sample, data, fs::copy_options::recursive);
    EXPECT_EQ(run_cli(std::string(c.command) + " --data '" + data + "'").exit_code, 0);
    fs::copy_file(root / "other" / c.file, fs::path(data) / c.file, fs::copy_options::overwrite_existing);
    fs::remove(fs::path(data) / "base" / "VeltarAuthor.ide");
    const CliRun refused = run_cli(std::string(c.command) + " --data '" + data + "'", true);
    EXPECT_NE(refused.exit_code, 0) << refused.out;
    EXPECT_NE(refused.out.find(c.said), std::string::npos) << refused.out;
  }
  // A book file replaced by another book's: what opening one of its lines
  // shows is refused with the file named.
  fs::remove_all(data);
  fs::copy(sample, data, fs::copy_options::recursive);
  DDir catalogue;
  ASSERT_TRUE(catalogue.open(data + "/Veltar.sdc"));
  const TBook* first = enclosing_book(catalogue.line(0));
  ASSERT_NE(first, nullptr);
  const std::string book_file = to_utf8(first->name()) + ".sdt";
  const std::string other_book = to_utf8(catalogue.book(catalogue.book_count() - 1)->name()) + ".sdt";
  EXPECT_EQ(run_cli("show --line 0 --format text --data '" + data + "'").exit_code, 0);
  fs::copy_file(fs::path(data) / other_book, fs::path(data) / book_file, fs::copy_options::overwrite_existing);
  const CliRun refused = run_cli("show --line 0 --format text --data '" + data + "'", true);
  EXPECT_NE(refused.exit_code, 0) << refused.out;
  EXPECT_NE(refused.out.find(book_file + " 與目錄不是同一次建立的"), std::string::npos) << refused.out;
  fs::remove_all(root);
}

}  // namespace
}  // namespace corvel
