// Searches over the subset folder agree with a brute-force count over the
// stored texts, titles and author fields. The count normalises the texts on
// its own (from the markup the builder writes), independently of the index
// code: line markers and notes give no characters, a variant reading gives
// its revised reading, only ideographs and composed-character groups count,
// and each query character stands for the traditional and simplified forms
// listed with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus/texts/book_text.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/index_search.h"
#include "text/utf16.h"

namespace corvel {
namespace {

const std::string kData = CORVEL_SAMPLE_DATA;

bool counts(char16_t c) { return (c > 0x2E80 && c < 0x2FF0) || (c > 0x31BF && c < 0xFF00); }

// Appends the units of plain text (no markup) to `out`.
void plain_units(const std::u16string& s, std::vector<std::u16string>& out) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'[') {
      const size_t close = s.find(u']', i);
      if (close == std::u16string::npos) continue;
      const std::u16string g = s.substr(i, close - i + 1);
      bool composed = g.find_first_of(u"*/@-+") != std::u16string::npos;
      for (const char16_t* x : {u"Nos.", u"No.", u"cf.", u"a"}) composed = composed && g.find(x) == std::u16string::npos;
      if (composed) out.push_back(g);
      i = close;
      continue;
    }
    if (!counts(c)) continue;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
      out.push_back(s.substr(i, 2));
      ++i;
      continue;
    }
    out.emplace_back(1, c);
  }
}

std::vector<std::u16string> stored_units(const std::u16string& t) {
  std::vector<std::u16string> out;
  std::u16string run;
  for (size_t i = 0; i < t.size(); ++i) {
    if ((t[i] == u'¤' || t[i] == u'§') && i + 1 < t.size()) {
      const std::u16string m = t.substr(i, 2);
      if (m == u"¤L") {
        i = t.find(u"¤L", i + 2) + 1;  // the identifier yields nothing
      } else if (m == u"¤#") {
        i = t.find(u"§#", i) + 1;  // labels are "[…]", contents are notes
      } else if (m == u"¤X") {
        const size_t gt = t.find(u'>', i), end = t.find(u"§X", i);
        plain_units(run, out);
        run.clear();
        std::u16string revised = t.substr(gt + 1, end - gt - 1);
        for (const char16_t* g : {u"¤d", u"§d"})
          for (size_t k; (k = revised.find(g)) != std::u16string::npos;) revised.erase(k, 2);
        plain_units(revised, out);
        i = end + 1;
      } else {
        ++i;  // any other marker is markup only
      }
      continue;
    }
    run += t[i];
  }
  plain_units(run, out);
  return out;
}

// A query: per position, the forms that fold together.
using Query = std::vector<std::vector<std::u16string>>;

// Occurrences of q in units (overlapping ones each count).
int64_t occurrences(const std::vector<std::u16string>& units, const Query& q) {
  int64_t n = 0;
  for (size_t i = 0; i + q.size() <= units.size(); ++i) {
    bool all = true;
    for (size_t k = 0; k < q.size() && all; ++k)
      all = std::find(q[k].begin(), q[k].end(), units[i + k]) != q[k].end();
    n += all;
  }
  return n;
}

struct Expected {
  int64_t texts = 0, hits = 0;
  std::vector<uint32_t> ids;
};

void add(Expected& e, uint32_t id, int64_t n) {
  if (!n) return;
  ++e.texts;
  e.hits += n;
  e.ids.push_back(id);
}

std::u16string term_of(const Query& q) {
  std::u16string t;
  for (const auto& forms : q) t += forms[0];  // the first form is the simplified one
  return t;
}

void expect_same(const SearchHits& got, const Expected& want, const Query& q) {
  const std::string term = to_utf8(term_of(q));
  ASSERT_EQ(got.status, IndexStatus::Ok) << term;
  EXPECT_EQ(got.text_count, want.texts) << term;
  EXPECT_EQ(got.hit_count, want.hits) << term;
  EXPECT_EQ(got.text_ids(), want.ids) << term;
  EXPECT_GT(want.texts, 0) << term << " should occur in the subset";
}

class SampleSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kData + "/Veltar.sdc")) GTEST_SKIP() << "no sample folder (./test.sh builds it)";
    ASSERT_TRUE(corpus_.open(kData + "/Veltar.sdc"));
    ASSERT_TRUE(authors_.open(kData + "/VeltarAuthor.sdd"));
  }
  std::u16string stored(int line) {
    const TLine& l = *corpus_.line(line);
    const int block = std::atoi(to_utf8(DirBase::column_value(l, 2)).c_str());
    if (block <= 0) return {};
    if (open_book_ != l.book_index()) {
      book_.open_file(kData + "/" + to_utf8(corpus_.book(l.book_index())->name()) + ".sdt");
      open_book_ = l.book_index();
    }
    return book_.block(block - 1);
  }
  DirBase corpus_, authors_;
  BookText book_;
  int open_book_ = -1;
};

TEST_F(SampleSearch, FullTextCountsMatchABruteForceCount) {
  const std::vector<Query> queries = {
      {{u"月"}},
      {{u"明"}, {u"月"}},
      {{u"春"}, {u"风", u"風"}},
      {{u"长", u"長"}, {u"安"}},
      {{u"国", u"國"}},
      {{u"白"}, {u"云", u"雲"}, {u"深"}},
  };
  std::vector<std::vector<std::u16string>> units(size_t(corpus_.line_count()));
  for (int i = 0; i < corpus_.line_count(); ++i) units[size_t(i)] = stored_units(stored(i));
  for (const Query& q : queries) {
    Expected want;
    for (size_t i = 0; i < units.size(); ++i) add(want, uint32_t(i), occurrences(units[i], q));
    expect_same(search_index_files(kData + "/index/Veltar.wdx", kData + "/index/Veltar.ndx", term_of(q)), want, q);
  }
}

TEST_F(SampleSearch, TitleCountsMatchABruteForceCount) {
  const std::vector<Query> queries = {{{u"秋"}}, {{u"山"}, {u"中"}}, {{u"送"}, {u"别", u"別"}}};
  for (const Query& q : queries) {
    Expected want;
    for (int i = 0; i < corpus_.line_count(); ++i) {
      std::u16string title = DirBase::column_value(*corpus_.line(i), corpus_.title_column());
      for (const auto& [open, close] : {std::pair{u'(', u')'}, std::pair{u'（', u'）'}}) {
        for (size_t a; (a = title.find(open)) != std::u16string::npos;) {
          const size_t b = title.find(close, a);
          if (b == std::u16string::npos) break;
          title.erase(a, b - a + 1);
        }
      }
      std::vector<std::u16string> u;
      plain_units(title, u);
      add(want, uint32_t(i), occurrences(u, q));
    }
    expect_same(search_index_files(kData + "/index/VeltarTitle.wdx", kData + "/index/VeltarTitle.ndx", term_of(q)),
                want, q);
  }
}

TEST_F(SampleSearch, AuthorCountsMatchABruteForceCount) {
  const std::vector<Query> queries = {{{u"李"}, {u"白"}}, {{u"苏", u"蘇"}, {u"轼", u"軾"}}, {{u"杜"}}, {{u"王"}}};
  for (const Query& q : queries) {
    Expected want;
    for (int i = 0; i < authors_.line_count(); ++i) {
      // The builder writes "【dynasty】name", one per person, separated by
      // spaces; the index holds the names joined with "_".
      const std::u16string field = DirBase::column_value(*authors_.line(i), 1);
      std::vector<std::u16string> u;
      for (size_t at = field.find(u'】'); at != std::u16string::npos; at = field.find(u'】', at + 1)) {
        const size_t end = std::min(field.find(u'【', at), field.size());
        if (!u.empty()) u.push_back(u"_");
        plain_units(field.substr(at + 1, end - at - 1), u);
      }
      add(want, uint32_t(i), occurrences(u, q));
    }
    expect_same(search_index_files(kData + "/index/VeltarAuthorAuthor.wdx", kData + "/index/VeltarAuthorAuthor.ndx",
                                   term_of(q)),
                want, q);
  }
}

}  // namespace
}  // namespace corvel
