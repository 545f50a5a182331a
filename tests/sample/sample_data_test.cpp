// The subset data folder built from the real corpus, read back through the
// program's own readers: every line opens a text, every shape of the
// catalogue occurs, the markup is well formed, the author catalogue points
// back at the corpus, and the builder is deterministic and careful with
// folders it did not write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "corpus/authors/author_build.h"
#include "corpus/texts/book_text.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/data_folder/folder_manifest.h"
#include "corpus/authors/dynasty_tables.h"
#include "text/utf16.h"

namespace corvel {
namespace {
namespace fs = std::filesystem;

const std::string kData = CORVEL_SAMPLE_DATA;

class SampleData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kData + "/Veltar.sdc")) return;
    corpus_ = new DirBase;
    authors_ = new DirBase;
    corpus_ok_ = corpus_->open(kData + "/Veltar.sdc");
    authors_ok_ = authors_->open(kData + "/VeltarAuthor.sdd");
  }
  static void TearDownTestSuite() {
    delete corpus_;
    delete authors_;
  }
  void SetUp() override {
    if (!corpus_) GTEST_SKIP() << "no sample folder at " << kData << " (./test.sh builds it)";
    ASSERT_TRUE(corpus_ok_);
    ASSERT_TRUE(authors_ok_);
  }

  // The stored text of a line: its own block, or its first child's.
  static std::u16string text_of(const TLine& line) {
    const TLine* l = &line;
    while (!positive(DirBase::column_value(*l, 2)) && l->child_count() > 0)
      l = static_cast<const TLine*>(l->child(0));
    const int n = std::atoi(to_utf8(DirBase::column_value(*l, 2)).c_str());
    BookText& book = book_text(l->book_index());
    return book.block(n - 1);
  }
  static bool positive(const std::u16string& v) { return !v.empty() && std::atoi(to_utf8(v).c_str()) > 0; }
  static BookText& book_text(int b) {
    static std::map<int, std::unique_ptr<BookText>> open;
    auto& slot = open[b];
    if (!slot) {
      slot = std::make_unique<BookText>();
      const TBook* book = corpus_->book(b);
      if (book) slot->open_file(kData + "/" + to_utf8(book->name()) + ".sdt");
    }
    return *slot;
  }

  static inline DirBase* corpus_ = nullptr;
  static inline DirBase* authors_ = nullptr;
  static inline bool corpus_ok_ = false, authors_ok_ = false;
};

TEST_F(SampleData, TreesLinkWithoutDamage) {
  EXPECT_EQ(corpus_->link_damage(), "");
  EXPECT_EQ(authors_->link_damage(), "");
}

TEST_F(SampleData, EveryLineOpensANonEmptyText) {
  ASSERT_GT(corpus_->line_count(), 1000);
  for (int i = 0; i < corpus_->line_count(); ++i) {
    const TLine& l = *corpus_->line(i);
    const std::u16string text = text_of(l);
    ASSERT_FALSE(text.empty()) << "line " << i << " " << to_utf8(l.name());
    ASSERT_EQ(text.rfind(u"¤L", 0), 0u) << "line " << i << " does not start with a line marker";
  }
}

TEST_F(SampleData, CatalogueColumnsServeTitlesNumbersAndBlocks) {
  EXPECT_EQ(corpus_->kind(), kTextShow);
  EXPECT_EQ(corpus_->years_mode(), kSimpleYears);
  const int title = corpus_->title_column(), number = corpus_->number_column();
  const int serial = 4;  // 序號: the catalogue number in column 0
  ASSERT_GE(title, 0);
  ASSERT_EQ(number, 2);  // the block number, which showing a part looks lines up by
  int texts = 0, previous = 0;
  for (int i = 0; i < corpus_->line_count(); ++i) {
    const TLine& l = *corpus_->line(i);
    const std::u16string c0 = DirBase::column_value(l, 0);
    ASSERT_EQ(c0.substr(0, 1), u"C");
    ASSERT_EQ(c0.substr(7), DirBase::column_value(l, title)) << i;
    const int n = std::atoi(to_utf8(DirBase::column_value(l, serial)).c_str());
    ASSERT_GT(n, previous) << "serial numbers ascend in line order";
    previous = n;
    ASSERT_EQ(c0.substr(1, 6), from_utf8(std::to_string(1000000 + n).substr(1)));
    if (positive(DirBase::column_value(l, 2))) {
      ++texts;
      EXPECT_GE(l.text_number(), 0);
      BookText& b = book_text(l.book_index());
      const int block = std::atoi(to_utf8(DirBase::column_value(l, 2)).c_str());
      EXPECT_EQ(b.block_name(block - 1), c0.substr(0, 7));
    }
  }
  EXPECT_EQ(corpus_->text_store().text_count(), texts);
  EXPECT_EQ(corpus_->second_text_store().text_count(), texts);
  // Find line by number reaches every text line from its book and block
  // number, as showing a part of a book does.
  for (int i = 0; i < corpus_->line_count(); ++i) {
    const TLine* l = corpus_->line(i);
    const int n = std::atoi(to_utf8(DirBase::column_value(*l, number)).c_str());
    if (n > 0) {
      ASSERT_EQ(corpus_->find_line_by_number(l->book_index(), n), l) << i;
    }
  }
}

TEST_F(SampleData, EveryCatalogueShapeOccurs) {
  bool heading_with_children = false, book_with_heading = false, several_entries = false, sub_part = false,
       several_books = false;
  for (int i = 0; i < corpus_->line_count(); ++i) {
    const TLine& l = *corpus_->line(i);
    if (l.heading() && l.child_count() > 0 && DirBase::column_value(l, 2).empty()) heading_with_children = true;
  }
  for (int b = 0; b < corpus_->book_count(); ++b) {
    const TBook& book = *corpus_->book(b);
    if (book.heading_count() > 0) {
      ASSERT_GT(book.child_count(), 1);
      EXPECT_TRUE(static_cast<const TLine*>(book.child(0))->heading());
      book_with_heading = true;
    }
    if (book.entry_count() > 1) several_entries = true;
  }
  for (int p = 1; p < corpus_->part_count(); ++p) {
    const TPart& part = *corpus_->part(p);
    if (part.parent() && part.parent()->parent()) sub_part = true;
    int books = 0;
    for (int c = 0; c < part.child_count(); ++c) books += part.child(c)->kind() == kBookKind;
    if (books > 1) several_books = true;
  }
  EXPECT_TRUE(heading_with_children);
  EXPECT_TRUE(book_with_heading);
  EXPECT_TRUE(several_entries);
  EXPECT_TRUE(sub_part);
  EXPECT_TRUE(several_books);
  EXPECT_GT(corpus_->plain_book_count(), 0);
}

// 4-digit page, register a/b/c, 2-digit line.
bool line_id_shaped(const std::u16string& id) {
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  return id.size() == 7 && digit(id[0]) && digit(id[1]) && digit(id[2]) && digit(id[3]) &&
         (id[4] == u'a' || id[4] == u'b' || id[4] == u'c') && digit(id[5]) && digit(id[6]);
}

// The number that opens a poem of a set, "¤|其N§|¤^", at `at`; its length,
// 0 when there is none.
size_t poem_number_at(const std::u16string& t, size_t at) {
  if (t.compare(at, 3, u"¤|其") != 0) return 0;
  size_t end = at + 3;
  while (end < t.size() && std::u16string_view(u"一二三四五六七八九十百").find(t[end]) != std::u16string_view::npos) ++end;
  return end > at + 3 && t.compare(end, 4, u"§|¤^") == 0 ? end + 4 - at : 0;
}

// Every paragraph opens with a line marker (a poem's number in a set is a
// paragraph of its own on no printed line, the poem's first line after it),
// identifiers ascend through a book, glyph spans hold one supplementary
// character each and no supplementary character stands outside one.
TEST_F(SampleData, MarkupIsWellFormed) {
  size_t variants = 0, notes = 0, biographies = 0, glyph_spans = 0, poem_numbers = 0;
  const std::u16string open = u"¤", close = u"§";
  for (int b = 0; b < corpus_->book_count(); ++b) {
    BookText& book = book_text(b);
    ASSERT_TRUE(book.is_open()) << to_utf8(corpus_->book(b)->name());
    std::u16string last_id;
    for (int k = 0; k < book.block_count(); ++k) {
      const std::u16string t = book.block(k);
      ASSERT_FALSE(t.empty());
      for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != u'¤' && t[i] != u'§') {
          if (t[i] >= 0xD800 && t[i] < 0xDC00) {
            ASSERT_GE(i, 2u);
            ASSERT_EQ(t.substr(i - 2, 2), u"¤d") << "block " << k << " of book " << b;
          }
          continue;
        }
        const std::u16string m = t.substr(i, 2);
        if (m == u"¤L") {
          const size_t end = t.find(u"¤L", i + 2);
          ASSERT_EQ(end, i + 9);
          const std::u16string id = t.substr(i + 2, 7);
          ASSERT_TRUE(line_id_shaped(id)) << to_utf8(id);
          ASSERT_GT(id, last_id);
          last_id = id;
          i = end + 1;
        } else if (m == u"¤^") {
          const size_t number = poem_number_at(t, i + 2);
          poem_numbers += number > 0;
          ASSERT_TRUE(i + 2 == t.size() || t.compare(i + 2 + number, 2, u"¤L") == 0)
              << "block " << k << " of book " << b;
          i += 1 + number;
        } else if (m == u"¤X") {
          const size_t end = t.find(u"§X", i);
          ASSERT_NE(end, std::u16string::npos);
          ASSERT_NE(t.substr(i + 2, end - i - 2).find(u'>'), std::u16string::npos);
          ++variants;
          ++i;
        } else if (m == u"¤#") {
          ASSERT_NE(t.find(u"§#", i), std::u16string::npos);
          if (t.compare(i + 2, 3, u"[傳]") == 0) ++biographies;
          ++notes;
          ++i;
        } else if (m == u"¤d") {
          ASSERT_GE(t.size(), i + 6);
          ASSERT_EQ(t.substr(i + 4, 2), u"§d");
          ++glyph_spans;
          i += 5;
        } else {
          ++i;
        }
      }
    }
  }
  EXPECT_GT(variants, 0u);
  EXPECT_GT(notes, biographies);
  EXPECT_GT(biographies, 0u);
  EXPECT_GT(glyph_spans, 0u);
  EXPECT_GT(poem_numbers, 0u);
}

TEST_F(SampleData, AuthorCatalogueLinesPointBackAtTheCorpus) {
  ASSERT_GT(authors_->line_count(), 1000);
  EXPECT_EQ(authors_->years_mode(), kSimpleYears);
  for (int i = 0; i < authors_->line_count(); ++i) {
    const TLine& a = *authors_->line(i);
    const int target = std::atoi(to_utf8(DirBase::column_value(a, 2)).c_str());
    const TLine* l = corpus_->line(target);
    ASSERT_NE(l, nullptr) << i;
    ASSERT_EQ(DirBase::column_value(a, 0), DirBase::column_value(*l, corpus_->title_column()));
    ASSERT_EQ(DirBase::column_value(a, 1), DirBase::column_value(*l, corpus_->author_column()));
  }
}

// Every dynasty the builder writes is one the table knows, so the browser
// lists them all in historical order.
TEST_F(SampleData, DynastiesComeInTheSeededOrderThenTheOthers) {
  const auto seeded = seeded_dynasties(kSimpleYears);
  std::vector<std::u16string> names;
  for (const DynastyEntry& d : authors_->author_table().dynasties) names.emplace_back(d.name);
  int last_seeded = -1;
  bool past_seeded = false;
  for (const auto& n : names) {
    const auto it = std::find(seeded.begin(), seeded.end(), n);
    if (it == seeded.end()) {
      ADD_FAILURE() << to_utf8(n) << " is no dynasty of the table's order";
      past_seeded = true;
      continue;
    }
    ASSERT_FALSE(past_seeded) << to_utf8(n) << " listed after a dynasty outside the fixed order";
    ASSERT_GT(int(it - seeded.begin()), last_seeded);
    last_seeded = int(it - seeded.begin());
  }
  for (const char16_t* expected : {u"周", u"漢", u"南朝", u"唐", u"十國", u"宋", u"元", u"清"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << to_utf8(expected);
}

TEST_F(SampleData, AliasesJoinTheTwoNamesOfAnEmperor) {
  // In the 御定 edition the emperor is 李世民; the other edition's poems
  // that found no counterpart keep the title 太宗皇帝.
  const auto& table = authors_->author_table();
  const auto& aliases = authors_->author_aliases();
  const auto personal = lines_of_author(table, aliases, u"李世民");
  const auto title = lines_of_author(table, aliases, u"太宗皇帝");
  ASSERT_FALSE(personal.empty());
  EXPECT_EQ(personal.size(), title.size());
}

TEST_F(SampleData, FontNamesTheSupplementaryFamily) {
  // Beside the data folder, as the program looks for it beside its executable.
  std::ifstream f(kData + "/../font/VTBZ.ttf", std::ios::binary);
  ASSERT_TRUE(f);
  std::stringstream s;
  s << f.rdbuf();
  const std::string bytes = s.str();
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\1\0\0", 4));  // TrueType outlines
  std::string family_utf16be;
  for (char16_t c : std::u16string(u"Veltar補字")) {
    family_utf16be += char(c >> 8);
    family_utf16be += char(c & 0xFF);
  }
  EXPECT_NE(bytes.find(family_utf16be), std::string::npos);
}

std::map<std::string, std::string> read_folder(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    out[fs::relative(e.path(), dir).string()] = s.str();
  }
  return out;
}

// Runs the builder (on `threads` threads, 0 for as many as it may use); its
// stderr goes to *messages when given.
int run_builder(const std::string& source, const fs::path& out, std::string* messages = nullptr,
                const fs::path& scans = {}, int threads = 0) {
  const fs::path log = fs::temp_directory_path() / ("corvel-mkdata-log-" + std::to_string(::getpid()));
  const std::string cmd = (threads > 0 ? "CORVEL_MKDATA_THREADS=" + std::to_string(threads) + " " : std::string()) +
                          std::string("'") + CORVEL_MKDATA_EXE + "' --quiet --subset --source '" + source +
                          "' --out '" + out.string() + "'" + (scans.empty() ? "" : " --scans '" + scans.string() + "'") +
                          " >/dev/null 2>'" + log.string() + "'";
  const int status = std::system(cmd.c_str());
  if (messages) {
    std::ifstream f(log);
    std::stringstream s;
    s << f.rdbuf();
    *messages = s.str();
  }
  fs::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the builder wrote into a data folder: the files its manifest lists,
// and the manifest. The program adds side files of its own later (the
// author table's cache in base/, written by corvel-cli authors and by
// scripts/package.sh), which are no part of a build.
std::map<std::string, std::string> built_files(const fs::path& dir) {
  std::map<std::string, std::string> all = read_folder(dir);
  FolderManifest manifest;
  if (read_folder_manifest(dir.string(), manifest) != ManifestRead::kRead) return all;
  std::erase_if(all, [&](const auto& entry) {
    return entry.first != kFolderManifestName && manifest.find(entry.first) == nullptr;
  });
  return all;
}

// The manifest without the edition settings' line and the hash over it.
std::string manifest_without_settings(const std::string& text) {
  std::stringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("end ", 0) == 0 || line.ends_with(" base/Veltar.sds")) continue;
    out += line + "\n";
  }
  return out;
}

TEST_F(SampleData, SameSourceGivesByteIdenticalFolder) {
  const char* source = std::getenv("CORVEL_CORPUS");
  if (!source) GTEST_SKIP() << "CORVEL_CORPUS names the unpacked corpus (./test.sh sets it)";
  auto first = built_files(kData);
  first["font"] = read_folder(kData + "/../font")["VTBZ.ttf"];
  // The edition settings name the scans folder by its absolute path; the
  // scans themselves must be the same, and so must the rest of the manifest.
  first.erase("base/Veltar.sds");
  first[".corvel-mkdata"] = manifest_without_settings(first[".corvel-mkdata"]);
  for (auto& [name, bytes] : read_folder(kData + "/../scans")) first["scans/" + name] = bytes;
  // The books are rendered on many threads and gathered in catalogue order:
  // a build on one thread gives the same bytes as one on all.
  for (int threads : {0, 1}) {
    SCOPED_TRACE(threads ? "one thread" : "every usable CPU");
    const fs::path tmp = fs::temp_directory_path() / ("corvel-sample-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    ASSERT_EQ(run_builder(source, tmp / "data", nullptr, tmp / "scans", threads), 0);
    auto again = built_files(tmp / "data");
    again["font"] = read_folder(tmp / "font")["VTBZ.ttf"];
    again.erase("base/Veltar.sds");
    again[".corvel-mkdata"] = manifest_without_settings(again[".corvel-mkdata"]);
    for (auto& [name, bytes] : read_folder(tmp / "scans")) again["scans/" + name] = bytes;
    fs::remove_all(tmp);
    ASSERT_EQ(again.size(), first.size());
    for (const auto& [name, bytes] : first) {
      auto it = again.find(name);
      ASSERT_NE(it, again.end()) << name;
      EXPECT_TRUE(it->second == bytes) << name << " differs between two builds";
    }
  }
}

TEST(MkdataFolderSafety, RefusesFoldersHoldingForeignFiles) {
  const fs::path tmp = fs::temp_directory_path() / ("corvel-refuse-" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp / "data");
  {
    std::ofstream(tmp / "data" / "notes.txt") << "mine";
  }
  EXPECT_EQ(run_builder("/nonexistent", tmp / "data"), 1);
  EXPECT_TRUE(fs::exists(tmp / "data" / "notes.txt"));

  // A folder an earlier run wrote, with one file added since, is refused too.
  fs::remove(tmp / "data" / "notes.txt");
  {
    std::ofstream(tmp / "data" / ".corvel-mkdata") << "Veltar.sdc\n";
    std::ofstream(tmp / "data" / "Veltar.sdc") << "x";
    std::ofstream(tmp / "data" / "extra.sdt") << "y";
  }
  EXPECT_EQ(run_builder("/nonexistent", tmp / "data"), 1);
  EXPECT_TRUE(fs::exists(tmp / "data" / "extra.sdt"));

  // The program's author cache beside an earlier output is no reason to refuse.
  fs::remove(tmp / "data" / "extra.sdt");
  { std::ofstream(tmp / "data" / ".corvel-mkdata") << "Veltar.sdc\nbase/\n"; }
  fs::create_directories(tmp / "data" / "base");
  { std::ofstream(tmp / "data" / "base" / "VeltarAuthor.ide") << "cache"; }
  std::string messages;
  EXPECT_EQ(run_builder("/nonexistent", tmp / "data", &messages), 1);
  EXPECT_EQ(messages.find("will not"), std::string::npos) << messages;
  fs::remove_all(tmp / "data");

  // A font beside the folder that it did not write stays too.
  fs::create_directories(tmp / "font");
  { std::ofstream(tmp / "font" / "VTBZ.ttf") << "someone's font"; }
  EXPECT_EQ(run_builder("/nonexistent", tmp / "data", &messages), 1);
  EXPECT_NE(messages.find("will not overwrite"), std::string::npos) << messages;
  fs::remove_all(tmp / "font");

  // The side folders it swaps through are held to the same rule ...
  fs::create_directories(tmp / "data.old");
  { std::ofstream(tmp / "data.old" / "keep.txt") << "mine"; }
  EXPECT_EQ(run_builder("/nonexistent", tmp / "data", &messages), 1);
  EXPECT_NE(messages.find("will not reuse"), std::string::npos) << messages;
  EXPECT_TRUE(fs::exists(tmp / "data.old" / "keep.txt"));
  fs::remove_all(tmp / "data.old");

  // ... except the leftover of a build that was cut short, which it marked.
  fs::create_directories(tmp / "data.building");
  {
    std::ofstream(tmp / "data.building" / ".corvel-mkdata-building") << "";
    std::ofstream(tmp / "data.building" / "half.sdt") << "x";
  }
  EXPECT_EQ(run_builder("/nonexistent", tmp / "data", &messages), 1);
  EXPECT_EQ(messages.find("will not"), std::string::npos) << messages;
  EXPECT_NE(messages.find("no dist/"), std::string::npos) << messages;
  fs::remove_all(tmp);
}

}  // namespace
}  // namespace corvel
