/*
 * Turns a list of poems into files on disk that the index and store can be opened from. All the
 * work is done in the constructor: it fills the catalogue and book records in one loop, writes
 * them out, then opens the written catalogue to build the index and the store. The path methods
 * all derive from the one folder path, so the builders and the tests reach the same files. The
 * object must outlive whatever reads the folder.
 */
#pragma once
// A data folder of a few texts written by the test: one book, one line and
// one block per text, with its full-text index and searchable-text store,
// in a temporary folder removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/searchable_text_store_build.h"
#include "corpus/texts/text_writers.h"
#include "index_build.h"

namespace corvel::testing_support {

struct Poem {
  std::u16string title, author, body;  // body: the verse, punctuated
};

class PoemFolder {
 public:
  explicit PoemFolder(const std::vector<Poem>& poems, const std::string& name) {
    // The process id and the name keep test processes and fixtures running side by side out of
    // each other's folders.
    path_ = std::filesystem::temp_directory_path() / ("corvel-similar-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    writers::CatalogueRecord c;
    c.kind = 1;
    c.title = c.name = u"測試";
    c.columns = {u"經名", u"著者", u"卷"};
    c.title_column = 0;
    c.author_column = 1;
    c.number_column = 2;
    writers::BookRecord book{{}, u"P"};
    writers::BookTextRecord text{10003, {}, u"P"};
    for (size_t k = 0; k < poems.size(); ++k) {
      // A 1 and three decimal digits of k: k = 12 gives 1012. The digits repeat from k = 1000.
      const std::u16string number = std::u16string(1, u'1') + std::u16string(1, static_cast<char16_t>(u'0' + k / 100 % 10)) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + k / 10 % 10)) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + k % 10));
      book.children.push_back({0, static_cast<uint32_t>(k)});
      c.lines.push_back({{}, u"", {u"C" + number + poems[k].title, poems[k].author, block_name(k)}});
      text.blocks.push_back({block_name(k), u"¤@" + poems[k].title + u"§@¤^¤|" + poems[k].author + u"§|¤^" + poems[k].body + u"¤^"});
    }
    c.books = {book};
    c.parts = {{{{1, 0}}, u"測試"}};
    std::string error;
    // ASSERT returns from the function and cannot be used in a constructor, so a failed step is
    // reported and the later ones still run.
    EXPECT_TRUE(writers::write_catalogue(catalogue_path(), c, &error)) << error;
    EXPECT_TRUE(writers::write_book_text((path_ / "P.sdt").string(), text, &error)) << error;
    DDir catalogue;
    EXPECT_TRUE(catalogue.open(catalogue_path()));
    EXPECT_TRUE(build_full_text_index(catalogue, nullptr, &error)) << error;
    EXPECT_TRUE(build_searchable_text_store(catalogue_path(), store_path(), &error)) << error;
  }
  ~PoemFolder() { std::filesystem::remove_all(path_); }
  // A copy's destructor would remove the folder the other object still uses.
  PoemFolder(const PoemFolder&) = delete;
  PoemFolder& operator=(const PoemFolder&) = delete;

  std::string folder() const { return path_.string(); }
  std::string catalogue_path() const { return (path_ / "Veltar.sdc").string(); }
  std::string word_file() const { return index_word_file(catalogue_path(), ""); }
  std::string posting_file() const { return index_posting_file(catalogue_path(), ""); }
  std::string store_path() const { return searchable_text_store_beside(posting_file()); }

 private:
  // Counts from one: k = 0 gives 1 and k = 9 gives 10. Without the added one, k = 0 would skip the
  // loop and give an empty name.
  static std::u16string block_name(size_t k) {
    std::u16string s;
    for (size_t n = k + 1; n; n /= 10) s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    return s;
  }
  std::filesystem::path path_;
};

}  // namespace corvel::testing_support
