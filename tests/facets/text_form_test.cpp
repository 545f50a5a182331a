// The pure pieces of the statistics: the form a tree name marks, the tune a
// title names, the scope terms of the command line and the written rates.
#include <gtest/gtest.h>

#include <charconv>

#include "corpus/facets/facet_export.h"
#include "corpus/facets/facet_kinds.h"
#include "corpus/facets/search_scope.h"
#include "corpus/facets/text_form.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// A name can hold several marks: 古典詩文 has both 詩 and 文, and the earlier one wins. Simplified 词 and
// 诗 must give the same traditional form names as 詞 and 詩, and a name with no mark, such as 花間集,
// gives an empty result.
TEST(TextForm, TheFirstFormMarkOfANameDecides) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"全宋詞第1冊", u"詞"}, {u"南唐二主词", u"詞"}, {u"元曲第3冊", u"曲"},  {u"詩經国风周南", u"詩"},
      {u"唐诗三百首", u"詩"},  {u"楚辭", u"辭賦"},     {u"古文觀止", u"文"},   {u"花間集", u""},
      {u"古典詩文", u"詩"},    {u"蒙學", u""},
  };
  for (const auto& [name, form] : cases) EXPECT_EQ(form_marked_by(name), form) << to_utf8(name);
}

TEST(TextForm, TuneOfTitle_ForLyricsAndSongsOnly) {
  struct Case {
    std::u16string_view form;
    std::u16string title;
    std::u16string tune;
    // Set when the title points back to a tune given earlier, as 前腔 does. The tune is then
    // expected to be empty, so a caller must check this flag to tell such a title from one that
    // names no tune.
    bool repeats;
  };
  const std::vector<Case> cases = {
      {kLyricForm, u"渔家傲", u"渔家傲", false},
      {kLyricForm, u"十二时・忆少年", u"十二时", false},
      {kLyricForm, u"浣溪沙 其二", u"浣溪沙", false},
      {kLyricForm, u"菩萨蛮·花明月暗笼轻雾", u"菩萨蛮", false},
      {kLyricForm, u"卷三", u"", false},          // a volume of lyrics, not a tune
      {kLyricForm, u"花間集序", u"", false},      // a preface
      {kLyricForm, u"南唐二主词", u"", false},    // the book's own name
      {kLyricForm, u"前腔", u"", true},
      {kSongForm, u"诈妮子调风月・仙吕/点绛唇", u"点绛唇", false},
      {kSongForm, u"诈妮子调风月・混江龙", u"混江龙", false},
      {kSongForm, u"仙吕・翠裙腰", u"翠裙腰", false},
      {kSongForm, u"上马娇・一个村，一个又沙", u"上马娇", false},
      {kSongForm, u"虞美人", u"虞美人", false},
      {kSongForm, u"前腔", u"", true},
      {kSongForm, u"二・我上船时如上木驴，下舱时如下地府", u"", true},
      {kSongForm, u"・菜花间蝶也飞来，又趁暖风双去", u"", false},
      {kPoemForm, u"渔家傲", u"", false},
      {kProseForm, u"菩萨蛮", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.title));
    // Each case gets the same book name, but it matters only where the title equals it: 南唐二主词 then
    // yields no tune even in the lyric form.
    const TitleTune t = tune_of_title(c.form, c.title, u"南唐二主词");
    EXPECT_EQ(t.tune, c.tune);
    EXPECT_EQ(t.repeats_previous, c.repeats);
  }
}

TEST(ScopeTerms, ParseTheFourKindsAndRefuseTheRest) {
  struct Case {
    std::u16string text;
    bool ok;
    ScopeKind kind;
    std::u16string name;
    int line;
  };
  // The first colon ends the kind, so "author:a:b" keeps "a:b" as its name. The ten-digit line
  // number is refused although it would fit a 32-bit int.
  const std::vector<Case> cases = {
      {u"collection:全宋詞", true, ScopeKind::kCollection, u"全宋詞", -1},
      {u"dynasty:唐", true, ScopeKind::kDynasty, u"唐", -1},
      {u"author:李白", true, ScopeKind::kAuthor, u"李白", -1},
      {u"author:a:b", true, ScopeKind::kAuthor, u"a:b", -1},
      {u"line:12", true, ScopeKind::kLine, u"", 12},
      {u"line:-1", false, {}, u"", -1},
      {u"line:1x", false, {}, u"", -1},
      {u"line:1234567890", false, {}, u"", -1},
      {u"dynasty:", false, {}, u"", -1},
      {u"poet:李白", false, {}, u"", -1},
      {u"李白", false, {}, u"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.text));
    std::string error;
    const std::optional<ScopeTerm> t = parse_scope_term(c.text, &error);
    // Stops the test on a mismatch, so the reads through t below never touch an empty optional.
    ASSERT_EQ(t.has_value(), c.ok) << error;
    // A refused term must leave a message; the kind, name and line in its row are mere fillers and
    // are not compared.
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->name, c.name);
    EXPECT_EQ(t->line, c.line);
  }
}

TEST(FacetNames, RoundTripAndRefuseOthers) {
  for (const FacetKind k : kAllFacetKinds) EXPECT_EQ(facet_of_name(facet_name(k)), k);
  EXPECT_FALSE(facet_of_name("book"));
  EXPECT_FALSE(facet_of_name(""));
}

TEST(RateText, ReadsBackAsTheSameDouble) {
  for (const double rate : {0.0, 1.0 / 3.0 * 1e6, 123456.789, 4.2e-7, 1e6}) {
    const std::string text = rate_text(rate);
    // No rate in the list is negative, so if parsing fails and leaves this value untouched, the
    // comparison fails even for 0.0.
    double back = -1;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Exact equality is intended: a rate such as 1.0 / 3.0 * 1e6 passes only if enough digits were
    // written to restore the same double.
    EXPECT_EQ(back, rate) << text;
  }
  // NaN stays out of the loop because it never equals itself; it is written as empty text.
  EXPECT_EQ(rate_text(std::nan("")), "");
}

}  // namespace
}  // namespace corvel
