// The catalogue's searches over indexes built from a small data folder: the
// builder, the hit column, the result lines and counts, and corvel-cli.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/phrase_search.h"
#include "corpus/index/text_index.h"
#include "text/search_alphabet.h"
#include "index_test_support.h"
#include "text/utf16.h"
#include "tools/index_build.h"
#include "corpus/index/index_writer.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"

namespace corvel {
namespace {

using namespace testing_support;
using namespace writers;

// The first member of the {kind, index} pairs in parts and children: {kBook, 1} is the second
// book, {kLine, 3} the fourth line.
constexpr uint32_t kLine = 0, kBook = 1, kPart = 2;

// Corpus: book "甲經" has a heading line (0) and texts 1, 2 (blocks 1, 2);
// book "乙經" has text 3 (block 1); line 4 names a block that is not there.
void write_folder(const std::string& dir) {
  // Writes the files that the fixture opens. The ASSERT macros return from the function they stand
  // in, so this helper has to return void.
  std::filesystem::create_directories(dir);
  CatalogueRecord c;
  c.title = c.name = u"Veltar";
  c.kind = 1;
  c.author_mode = 1;
  c.columns = {u"經號", u"經名", u"篇號", u"著者"};
  c.number_column = 0;
  c.title_column = 1;
  c.author_column = 3;
  c.parts = {{{{kBook, 0}, {kBook, 1}}, u"Veltar"}};
  BookRecord a;
  a.name = u"甲經";
  a.heading_count = 1;
  a.children = {{kLine, 0}, {kLine, 1}, {kLine, 2}};
  BookRecord b;
  b.name = u"乙經";
  b.children = {{kLine, 3}, {kLine, 4}};
  c.books = {a, b};
  // The values follow the column order set above: number, title, block, author. That puts the
  // title in column 1 and the author in column 3, matching title_column and author_column.
  auto line = [](std::u16string title, std::u16string block, std::u16string author, int32_t book) {
    LineRecord l;
    l.name = title;
    l.values = {u"0001", title, block, author};
    l.book_index = book;
    l.text_number = 0;
    return l;
  };
  c.lines = {line(u"甲經", u"", u"", 0), line(u"明月篇(上)", u"1", u"【唐】玄奘譯", 0),
             line(u"春風篇", u"2", u"【唐】玄奘譯【宋】法賢", 0), line(u"明月經", u"1", u"【姚秦】鳩摩羅什", 1),
             line(u"缺篇", u"9", u"", 1)};
  ASSERT_TRUE(write_catalogue(dir + "/Veltar.sdc", c));
  ASSERT_TRUE(write_text_store(dir + "/Veltar.sdt", {}));
  // Block 1 has 明月 three times, one of them inside the note, so a search that skips notes counts
  // two. The note stands between 照 and 大江, which lets a test see whether the text closes up over
  // it.
  ASSERT_TRUE(write_book_text(dir + "/甲經.sdt",
                              {10003,
                               {{u"一", u"¤L0001a01¤L明月照¤#1#明月§#大江，¤L0001a02¤L明月"},
                                {u"二", u"春風¤X明>月§X又明月"}},
                               u"甲經"}));
  // With the title marks gone this reads 明月明明月: one hit runs across the end of the span, the other
  // ends the text.
  ASSERT_TRUE(write_book_text(dir + "/乙經.sdt", {10003, {{u"一", u"明¤@月§@明明月"}}, u"乙經"}));

  CatalogueRecord authors;
  authors.title = authors.name = u"Veltar著者";
  authors.author_mode = 1;
  authors.columns = {u"經號", u"經名", u"行號", u"著者"};
  authors.title_column = 1;
  authors.author_column = 3;
  authors.parts = {{{{kBook, 0}}, u"Veltar著者"}};
  BookRecord all;
  all.name = u"經名著者表";
  all.children = {{kLine, 0}, {kLine, 1}, {kLine, 2}};
  authors.books = {all};
  authors.lines = {line(u"明月篇", u"1", u"【唐】玄奘譯", 0), line(u"春風篇", u"2", u"【唐】玄奘共法賢譯", 0),
                   line(u"明月經", u"3", u"【姚秦】鳩摩羅什", 0)};
  ASSERT_TRUE(write_catalogue(dir + "/VeltarAuthor.sdd", authors));
}

// Declared early because a fixture test above the definition runs the command line tool too.
std::string run(const std::string& command, int* status);

class CatalogueSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    write_folder(data);
    ASSERT_TRUE(corpus.open(data + "/Veltar.sdc"));
    ASSERT_TRUE(authors.open(data + "/VeltarAuthor.sdd"));
    IndexBuildReport report;
    ASSERT_TRUE(build_catalogue_indexes(corpus, &report));
    EXPECT_EQ(report.full_texts, 3);
    EXPECT_EQ(report.missing_texts, 1);
    ASSERT_TRUE(build_catalogue_indexes(authors));
  }
  std::vector<int> lines_of(const CatalogueSearchResult& r) {
    std::vector<int> out;
    for (const TLine* l : r.lines) out.push_back(l->index());
    return out;
  }
  // The hit count is kept as an extra value just past the catalogue's own columns, so its index is
  // column_count().
  std::vector<std::u16string> hit_column(const CatalogueSearchResult& r, const DirBase& dir) {
    std::vector<std::u16string> out;
    for (const TLine* l : r.lines) out.emplace_back(l->value_or_empty(dir.column_count()));
    return out;
  }

  // Members are initialised in the order of declaration, and data calls dir.file(), so dir has to
  // stay above it.
  TempFolder dir;
  std::string data = dir.file("data");
  DDir corpus, authors;
};

TEST_F(CatalogueSearch, FullText_FillsLinesHitColumnAndCounts) {
  CatalogueSearchResult r;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"明月"), r), IndexStatus::Ok);
  // Line 1: 明月 twice in the text, never in the note; line 2: only 又明月,
  // since the variant keeps its revised reading 月 alone; line 3: once across
  // the title span, once in 明明月.
  EXPECT_EQ(lines_of(r), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(hit_column(r, corpus), (std::vector<std::u16string>{u"2", u"1", u"2"}));
  EXPECT_EQ(r.text_count, 3);
  EXPECT_EQ(r.hit_count, 5);
}

// A scope narrows the texts before anything is counted: the counts and the
// per-line hits are the unscoped search's for the lines inside it, and an
// empty scope finds nothing, for every kind.
TEST_F(CatalogueSearch, Scoped_GivesTheUnscopedLinesInsideTheScope) {
  // The three searches share one signature, so a function pointer lets one loop body check them
  // all. lines and hits run in parallel: hits[i] is the count for lines[i].
  struct Case {
    const char* name;
    DirBase* dir;
    IndexStatus (*search)(DirBase&, std::u16string_view, CatalogueSearchResult&, const TextScope*);
    std::u16string term;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::vector<int> lines;
    std::vector<uint32_t> hits;
  };
  const std::vector<Case> cases = {
      {"full, one range", &corpus, full_text_search, u"明月", {{2, 4}}, {2, 3}, {1, 2}},
      {"full, two ranges", &corpus, full_text_search, u"明月", {{0, 2}, {3, 9}}, {1, 3}, {2, 2}},
      {"full, empty", &corpus, full_text_search, u"明月", {}, {}, {}},
      {"title", &corpus, title_search, u"明月", {{3, 4}}, {3}, {1}},
      {"author", &authors, author_search, u"玄奘", {{1, 2}}, {1}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty range list makes a scope that admits nothing, which is different from passing no
    // scope at all.
    const TextScope scope = TextScope::of_ranges(c.ranges);
    CatalogueSearchResult r;
    ASSERT_EQ(c.search(*c.dir, normalise_query(c.term), r, &scope), IndexStatus::Ok);
    EXPECT_EQ(lines_of(r), c.lines);
    EXPECT_EQ(r.line_hits, c.hits);
    int64_t hits = 0;
    for (uint32_t h : c.hits) hits += h;
    EXPECT_EQ(r.text_count, c.lines.empty() ? 0 : static_cast<int64_t>(c.lines.size()));
    EXPECT_EQ(r.hit_count, c.lines.empty() ? 0 : hits);
  }
}

TEST_F(CatalogueSearch, FullText_HitColumnReadsAsStoredAndStaysUntilOverwritten) {
  // The counts reach a line when it is read: by value count, by value, or
  // when it is changed; a line the next search does not find keeps its
  // count, one it finds again gets the new one.
  const int n = corpus.column_count();
  CatalogueSearchResult first;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"明月"), first), IndexStatus::Ok);
  ASSERT_EQ(lines_of(first), (std::vector<int>{1, 2, 3}));
  // Asking for the value count is enough to bring the pending hit count into the line, so the line
  // already has n + 1 values here.
  EXPECT_GE(corpus.line(1)->value_count(), n + 1);
  CatalogueSearchResult second;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"春风"), second), IndexStatus::Ok);
  ASSERT_EQ(lines_of(second), (std::vector<int>{2}));
  EXPECT_EQ(corpus.line(1)->value(n), u"2");
  EXPECT_EQ(corpus.line(2)->value_or_empty(n), u"1");
  corpus.line(3)->set_value(0, u"x");  // a change settles the count first
  EXPECT_EQ(corpus.line(3)->value(n), u"2");
  EXPECT_EQ(corpus.line(3)->value(0), u"x");
  EXPECT_EQ(corpus.line(0)->value_or_empty(n), u"");
  EXPECT_TRUE(corpus.pending_hit_counts().empty());
}

TEST_F(CatalogueSearch, FullText_TraditionalTermFindsTheText) {
  CatalogueSearchResult r;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"春风"), r), IndexStatus::Ok);
  EXPECT_EQ(lines_of(r), (std::vector<int>{2}));
  CatalogueSearchResult same;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"春風"), same), IndexStatus::Ok);
  EXPECT_EQ(lines_of(same), lines_of(r));
}

TEST_F(CatalogueSearch, FullText_LineIdentifiersAndNotesAreNotSearched) {
  // Without the note the text runs 明月照大江, so 大江 and 照大 are each found once. 明月大 would match only
  // if the note's own 明月 had stayed in place before 大.
  for (const char16_t* term : {u"大江", u"明月大", u"照大"}) {
    CatalogueSearchResult r;
    ASSERT_EQ(full_text_search(corpus, normalise_query(term), r), IndexStatus::Ok);
    EXPECT_EQ(r.lines.size(), std::u16string_view(term) == u"明月大" ? 0u : 1u) << to_utf8(term);
  }
  CatalogueSearchResult r;
  // The identifier is stored between the ¤L marks of the text, yet searching for it must give no
  // line.
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"0001a01"), r), IndexStatus::Ok);
  EXPECT_TRUE(r.lines.empty());
}

TEST_F(CatalogueSearch, NoHit_LeavesListEmptyAndCountsUnchanged) {
  CatalogueSearchResult r;
  // Values that no search here would produce make any write to the counts visible.
  r.text_count = 7;
  r.hit_count = 9;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"龍樹"), r), IndexStatus::Ok);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.text_count, 7);
  EXPECT_EQ(r.hit_count, 9);
}

TEST_F(CatalogueSearch, Title_IgnoresParenthesisedParts) {
  CatalogueSearchResult r;
  ASSERT_EQ(title_search(corpus, normalise_query(u"明月"), r), IndexStatus::Ok);
  EXPECT_EQ(lines_of(r), (std::vector<int>{1, 3}));
  CatalogueSearchResult up;
  // The title is 明月篇(上). If only the parentheses were dropped it would read 明月篇上 and this term
  // would match, so the empty result shows that their content goes too.
  ASSERT_EQ(title_search(corpus, normalise_query(u"篇上"), up), IndexStatus::Ok);
  EXPECT_TRUE(up.lines.empty());
}

TEST_F(CatalogueSearch, Author_SearchesTheAuthorCatalogueWithoutSpanningTwoAuthors) {
  CatalogueSearchResult r;
  ASSERT_EQ(author_search(authors, normalise_query(u"玄奘"), r), IndexStatus::Ok);
  EXPECT_EQ(lines_of(r), (std::vector<int>{0, 1}));  // line 1 is "玄奘共法賢" split in two
  CatalogueSearchResult across;
  // If 共 were merely removed, 玄奘 and 法賢 would touch and 奘法 would match. The empty result shows
  // that the two names are kept apart.
  ASSERT_EQ(author_search(authors, normalise_query(u"奘法"), across), IndexStatus::Ok);
  EXPECT_TRUE(across.lines.empty());
  CatalogueSearchResult simplified;
  ASSERT_EQ(author_search(authors, normalise_query(u"鸠摩罗什"), simplified), IndexStatus::Ok);
  EXPECT_EQ(lines_of(simplified), (std::vector<int>{2}));
}

TEST_F(CatalogueSearch, MissingIndexFiles_LeaveTheResultAsItWas) {
  CatalogueSearchResult r;
  r.text_count = 5;
  // The two removals hit different indexes, so each search reports the file that it misses itself.
  // The count of 5 set above must survive both failures.
  std::filesystem::remove(index_posting_file(corpus.path(), ""));
  EXPECT_EQ(full_text_search(corpus, u"明月", r), IndexStatus::NoPostingFile);
  std::filesystem::remove(index_word_file(corpus.path(), "Title"));
  EXPECT_EQ(title_search(corpus, u"明月", r), IndexStatus::NoWordFile);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.text_count, 5);
}

TEST_F(CatalogueSearch, IndexOfAnotherCatalogue_IsReportedAndLeavesTheResultAsItWas) {
  // An index whose text ids run past the catalogue's lines was made for
  // another catalogue: its answer names the wrong lines, or none.
  IndexWriter foreign;
  ASSERT_TRUE(foreign.add_text(1, u"明月"));
  ASSERT_TRUE(foreign.add_text(5, u"明月"));  // the corpus has lines 0..4
  ASSERT_TRUE(foreign.write(index_word_file(corpus.path(), ""), index_posting_file(corpus.path(), "")));
  CatalogueSearchResult r;
  r.text_count = 5;
  EXPECT_EQ(full_text_search(corpus, u"明月", r), IndexStatus::ForeignIndex);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.text_count, 5);
  EXPECT_NE(index_status_message(IndexStatus::ForeignIndex), nullptr);
  int status = -1;
  run(std::string(CORVEL_CLI) + " search --data '" + data + "' 明月", &status);
  // The command line tool reports the same condition through its exit status, 2, and not as an
  // empty result with status 0.
  EXPECT_EQ(status, 2);
}

TEST_F(CatalogueSearch, IndexKeptOpenBetweenSearches_UntilItsFilesChange) {
  OpenIndexes& open = OpenIndexes::shared();
  // The shared instance outlives a single test, so it is emptied first and its open count is
  // compared with a starting value.
  open.clear();
  const uint64_t before = open.opens();
  for (int k = 0; k < 3; ++k) {
    CatalogueSearchResult r;
    ASSERT_EQ(full_text_search(corpus, normalise_query(u"明月"), r), IndexStatus::Ok);
    EXPECT_EQ(lines_of(r), (std::vector<int>{1, 2, 3}));
  }
  EXPECT_EQ(open.opens() - before, 1u);
  // Another index written over it (a new file, as the builder writes) is
  // read afresh.
  IndexWriter other;
  ASSERT_TRUE(other.add_text(4, u"明月"));
  ASSERT_TRUE(other.write(index_word_file(corpus.path(), ""), index_posting_file(corpus.path(), "")));
  CatalogueSearchResult r;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"明月"), r), IndexStatus::Ok);
  EXPECT_EQ(lines_of(r), (std::vector<int>{4}));
  EXPECT_EQ(open.opens() - before, 2u);
  // The folder moved away and another put in its place: read afresh too,
  // and so once more after the first is back.
  const std::string folder = folder_of(index_word_file(corpus.path(), ""));
  // The paths stay the same while the files behind them change, so a kept index cannot be matched
  // by its path alone.
  std::filesystem::rename(folder, folder + ".old");
  std::filesystem::create_directories(folder);
  IndexWriter third;
  ASSERT_TRUE(third.add_text(0, u"明月"));
  ASSERT_TRUE(third.write(index_word_file(corpus.path(), ""), index_posting_file(corpus.path(), "")));
  CatalogueSearchResult in_new;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"明月"), in_new), IndexStatus::Ok);
  EXPECT_EQ(lines_of(in_new), (std::vector<int>{0}));
  std::filesystem::remove_all(folder);
  std::filesystem::rename(folder + ".old", folder);
  CatalogueSearchResult back;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"明月"), back), IndexStatus::Ok);
  EXPECT_EQ(lines_of(back), (std::vector<int>{4}));
  // The four opens are the first index, the one written over it, the one in the replacement
  // folder, and the second one again after its folder came back.
  EXPECT_EQ(open.opens() - before, 4u);
  // Damaged in place, or gone: the status of an index opened now.
  std::string postings = read_bytes(index_posting_file(corpus.path(), ""));
  postings[0] = 9;  // the first list's text count
  // This writes to the existing path instead of going through the index writer. The extra byte
  // changes the file's length along with its content.
  write_bytes(index_posting_file(corpus.path(), ""), postings + "x");
  EXPECT_EQ(full_text_search(corpus, normalise_query(u"明月"), r), IndexStatus::Corrupt);
  std::filesystem::remove(index_posting_file(corpus.path(), ""));
  EXPECT_EQ(full_text_search(corpus, normalise_query(u"明月"), r), IndexStatus::NoPostingFile);
  // With the posting file already gone, removing the word file changes the status to NoWordFile:
  // when both are missing, the word file is the one reported.
  std::filesystem::remove(index_word_file(corpus.path(), ""));
  EXPECT_EQ(full_text_search(corpus, normalise_query(u"明月"), r), IndexStatus::NoWordFile);
  EXPECT_EQ(lines_of(r), (std::vector<int>{4}));
  open.clear();
}

// The query language's searches use the kept index itself: the same index
// the catalogue's searches keep, opened once, and the open's status when it
// cannot be opened.
TEST_F(CatalogueSearch, WithIndex_HandsOutTheKeptIndex) {
  OpenIndexes& open = OpenIndexes::shared();
  open.clear();
  const uint64_t before = open.opens();
  const std::string word = index_word_file(corpus.path(), ""), posting = index_posting_file(corpus.path(), "");
  CatalogueSearchResult r;
  ASSERT_EQ(full_text_search(corpus, normalise_query(u"明月"), r), IndexStatus::Ok);
  size_t texts = 0;
  // The callback gets the index that the search above opened. The index counts texts and the
  // search lists lines, and here the two numbers agree.
  EXPECT_EQ(open.with_index(word, posting, [&](TextIndex& index) { texts = index.search(u"明月")->text_count(); }),
            IndexStatus::Ok);
  EXPECT_EQ(texts, r.lines.size());
  EXPECT_EQ(open.opens() - before, 1u);
  bool ran = false;
  // When the index cannot be opened the callback is not run, so callers have to look at the
  // returned status before using what it would have filled in.
  EXPECT_EQ(open.with_index(word + ".gone", posting, [&](TextIndex&) { ran = true; }), IndexStatus::NoWordFile);
  EXPECT_FALSE(ran);
  open.clear();
}

TEST(HitColumn, PadsOrOverwritesTheValueOnePastTheLastColumn) {
  TLine line;
  line.append_value(u"a");
  // The line has one value, "a". Values 1 and 2 are filled with blanks so that the count lands at
  // index 3, which makes four values.
  store_hit_column(line, 3, 12);
  ASSERT_EQ(line.value_count(), 4);
  EXPECT_EQ(line.value(1), u"");
  EXPECT_EQ(line.value(3), u"12");
  store_hit_column(line, 3, 5);  // exactly N + 1 values: value N is replaced
  EXPECT_EQ(line.value_count(), 4);
  EXPECT_EQ(line.value(3), u"5");
  // With four values present, a column count of 2 overwrites value 2 in place; the line is neither
  // cut nor extended.
  store_hit_column(line, 2, 7);  // more than N values
  EXPECT_EQ(line.value_count(), 4);
  EXPECT_EQ(line.value(2), u"7");
}

// Runs the command through the shell and returns its standard output, with the exit code in
// status. Error output is discarded, so a failure that writes only there gives an empty string.
std::string run(const std::string& command, int* status) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  char buf[4096];
  // Reads until the pipe is empty before closing it, so output longer than the buffer is gathered
  // whole.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  *status = WEXITSTATUS(::pclose(p));
  return out;
}

TEST_F(CatalogueSearch, Cli_PrintsNormalisedTermCountsAndResults) {
  // The single quotes are for the shell, which would otherwise split a data path at blanks.
  const std::string cli = std::string(CORVEL_CLI) + " search --data '" + data + "' ";
  int status = -1;
  // The comma in the argument is dropped by normalisation, and the printed term is the normalised
  // one. The totals match the library search: three texts, and 2 + 1 + 2 hits.
  EXPECT_EQ(run(cli + "'明月，'", &status),
            "{\"term\":\"明月\",\"texts\":3,\"hits\":5,\"results\":[{\"line\":1,\"hits\":2},"
            "{\"line\":2,\"hits\":1},{\"line\":3,\"hits\":2}]}\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run(cli + "--kind author 玄奘", &status),
            "{\"term\":\"玄奘\",\"texts\":2,\"hits\":2,\"results\":[{\"line\":0,\"hits\":1},{\"line\":1,\"hits\":1}]}\n");
  // The traditional 龍 is printed as 龙, the normalised form. A term with no hits is still a
  // successful run, with zero counts and exit status 0.
  EXPECT_EQ(run(cli + "--kind title 龍", &status), "{\"term\":\"龙\",\"texts\":0,\"hits\":0,\"results\":[]}\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run(cli + "--count 明月", &status), "{\"texts\":3,\"hits\":5}\n");
  EXPECT_EQ(status, 0);
  const std::string timed = run(cli + "--kind author --count --repeat 5 玄奘", &status);
  EXPECT_EQ(status, 0);
  // Timings differ from run to run, so only the start of the output is compared. rfind with
  // position 0 returns 0 exactly when the string begins with that text.
  EXPECT_EQ(timed.rfind("{\"texts\":2,\"hits\":2,\"median_us\":", 0), 0u) << timed;
  EXPECT_NE(timed.find(",\"min_us\":"), std::string::npos) << timed;
  // --repeat is refused without --count, and its value must be a positive number. Each bad form
  // prints nothing to standard output and exits with 2.
  for (const char* bad : {"--repeat 3 明月", "--count --repeat 0 明月", "--count --repeat x 明月",
                          "--count --repeat -2 明月"}) {
    EXPECT_EQ(run(cli + bad, &status), "") << bad;
    EXPECT_EQ(status, 2) << bad;
  }
  // With the index folder gone the same search has to fail with status 2, which sets it apart from
  // a search that ran and found nothing.
  std::filesystem::remove_all(data + "/index");
  EXPECT_EQ(run(cli + "明月", &status), "");
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace corvel
