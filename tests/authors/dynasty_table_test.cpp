/*
 * Pins two dynasty name tables, one per YearsMode, against literal copies held here. Each table is
 * checked twice over: its stored rows are compared in order, and every input is also put through
 * normalise_dynasty, so both the data and the lookup have to agree. A separate pair of lists fixes
 * the content and order of seeded_dynasties for the same modes. The last two tests cover names
 * that no row accepts, which must come back unchanged.
 */
#include "corpus/authors/dynasty_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf16.h"

namespace corvel {
namespace {

// The tables as the catalogue conventions print them, one row per accepted
// input, kept apart from the program's own copy so that a slip in either
// shows. "+ the name" rows are spelt out.
struct Row {
  // Several inputs may share one output, but an input may stand only once per table: two rows with
  // different outputs could not both pass the lookup check.
  const char16_t* input;
  const char16_t* output;
};

// Short names that could mean two states are settled here: 後漢 gives 東漢(後漢), not 五代_後漢, and 吳 gives
// 三國_吳, not 十國_吳. Row order matters, since rows are compared by index.
const Row kMultipleRows[] = {
    {u"後漢", u"東漢(後漢)"},
    {u"魏", u"三國_魏(曹魏)"},
    {u"三國魏", u"三國_魏(曹魏)"},
    {u"曹魏", u"三國_魏(曹魏)"},
    {u"蜀", u"三國_蜀"},
    {u"三國蜀", u"三國_蜀"},
    {u"吳", u"三國_吳"},
    {u"三國吳", u"三國_吳"},
    {u"前趙", u"十六國_漢(前趙)"},
    {u"成漢", u"十六國_成漢"},
    {u"前涼", u"十六國_前涼"},
    {u"後趙", u"十六國_後趙"},
    {u"冉魏", u"十六國_冉魏"},
    {u"前燕", u"十六國_前燕"},
    {u"前秦", u"十六國_前秦(伏秦)(符秦)"},
    {u"伏秦", u"十六國_前秦(伏秦)(符秦)"},
    {u"符秦", u"十六國_前秦(伏秦)(符秦)"},
    {u"後秦", u"十六國_後秦(姚秦)"},
    {u"姚秦", u"十六國_後秦(姚秦)"},
    {u"後燕", u"十六國_後燕"},
    {u"西燕", u"十六國_西燕"},
    {u"西秦", u"十六國_西秦"},
    {u"後涼", u"十六國_後涼"},
    {u"南涼", u"十六國_南涼"},
    {u"南燕", u"十六國_南燕"},
    {u"西涼", u"十六國_西涼"},
    {u"北燕", u"十六國_北燕"},
    {u"北涼", u"十六國_北涼"},
    {u"劉宋", u"南朝_宋(劉宋)"},
    {u"蕭齊", u"南朝_齊(蕭齊)"},
    {u"梁", u"南朝_梁"},
    {u"陳", u"南朝_陳"},
    {u"北魏", u"北朝_北魏(元魏)(後魏)"},
    {u"元魏", u"北朝_北魏(元魏)(後魏)"},
    {u"後魏", u"北朝_北魏(元魏)(後魏)"},
    {u"東魏", u"北朝_東魏"},
    {u"西魏", u"北朝_西魏"},
    {u"北齊", u"北朝_北齊(高齊)"},
    {u"高齊", u"北朝_北齊(高齊)"},
    {u"北周", u"北朝_北周(宇文周)"},
    {u"宇文周", u"北朝_北周(宇文周)"},
    {u"後梁", u"五代_後梁"},
    {u"後唐", u"五代_後唐"},
    {u"後\u664B", u"五代_後\u664B"},
    {u"後周", u"五代_後周"},
    {u"南唐", u"十國_南唐"},
    {u"吳越", u"十國_吳越"},
    {u"楚", u"十國_楚"},
    {u"閩", u"十國_閩"},
    {u"南漢", u"十國_南漢"},
    {u"前蜀", u"十國_前蜀"},
    {u"後蜀", u"十國_後蜀"},
    {u"荊南", u"十國_荊南(南平)"},
    {u"南平", u"十國_荊南(南平)"},
    {u"北漢", u"十國_北漢"},
    {u"北宋", u"宋"},
    {u"南宋", u"宋"},
    {u"夏", u"夏(西夏)"},
    {u"西夏", u"夏(西夏)"},
    {u"高麗", u"朝鮮(高麗)(新羅)"},
    {u"新羅", u"朝鮮(高麗)(新羅)"},
};

// This mode folds states into their period, so the same input can differ from the table above: 姚秦
// gives 十六國 here but 十六國_後秦(姚秦) there.
const Row kSimpleRows[] = {
    {u"戰國", u"周"},
    {u"西\u6649", u"\u6649"},
    {u"東\u6649", u"\u6649"},
    {u"\u6649世", u"\u6649"},
    {u"前秦", u"十六國"},
    {u"後秦", u"十六國"},
    {u"西秦", u"十六國"},
    {u"符秦", u"十六國"},
    {u"乞伏秦", u"十六國"},
    {u"姚秦", u"十六國"},
    {u"北涼", u"十六國"},
    {u"前涼", u"十六國"},
    {u"東漢", u"漢"},
    {u"西漢", u"漢"},
    {u"後漢", u"漢"},
    {u"魏", u"三國"},
    {u"三國魏", u"三國"},
    {u"曹魏", u"三國"},
    {u"吳", u"三國"},
    {u"三國吳", u"三國"},
    {u"蜀", u"三國"},
    {u"三國蜀", u"三國"},
    {u"南朝宋", u"南朝"},
    {u"劉宋", u"南朝"},
    {u"齊", u"南朝"},
    {u"南齊", u"南朝"},
    {u"蕭齊", u"南朝"},
    {u"梁", u"南朝"},
    {u"南朝梁", u"南朝"},
    {u"陳", u"南朝"},
    {u"南朝陳", u"南朝"},
    {u"後魏", u"北朝"},
    {u"北魏", u"北朝"},
    {u"東魏", u"北朝"},
    {u"元魏", u"北朝"},
    {u"北齊", u"北朝"},
    {u"高齊", u"北朝"},
    {u"北周", u"北朝"},
    {u"宇文周", u"北朝"},
    {u"武周", u"唐"},
    {u"後唐", u"五代"},
    {u"後\u6649", u"五代"},
    {u"後周", u"五代"},
    {u"南唐", u"十國"},
    {u"後蜀", u"十國"},
    {u"前蜀", u"十國"},
    {u"北宋", u"宋"},
    {u"西夏", u"夏"},
    {u"太平天國", u"清"},
    {u"高麗", u"朝鮮"},
    {u"新羅", u"朝鮮"},
};

// Holds more than the outputs of kMultipleRows: 西晉, 五代_後漢 and 十六國_夏, for example, come from no
// row. The Later Jin entry must keep U+664B to equal its row's output, while 西晉 and 東晉 use U+6649.
const char16_t* const kMultipleOrder[] = {
    u"東漢(後漢)", u"三國_魏(曹魏)", u"三國_蜀", u"三國_吳", u"西\u6649",
    u"東\u6649", u"十六國_漢(前趙)", u"十六國_成漢", u"十六國_前涼",
    u"十六國_後趙", u"十六國_冉魏", u"十六國_前燕", u"十六國_前秦(伏秦)(符秦)",
    u"十六國_後秦(姚秦)", u"十六國_後燕", u"十六國_西燕", u"十六國_西秦",
    u"十六國_後涼", u"十六國_南涼", u"十六國_南燕", u"十六國_西涼", u"十六國_夏",
    u"十六國_北燕", u"十六國_北涼", u"南朝_宋(劉宋)", u"南朝_齊(蕭齊)", u"南朝_梁",
    u"南朝_陳", u"北朝_北魏(元魏)(後魏)", u"北朝_東魏", u"北朝_西魏",
    u"北朝_北齊(高齊)", u"北朝_北周(宇文周)", u"隋", u"唐", u"五代_後梁",
    u"五代_後唐", u"五代_後\u664B", u"五代_後漢", u"五代_後周", u"十國_吳",
    u"十國_南唐", u"十國_吳越", u"十國_楚", u"十國_閩", u"十國_南漢",
    u"十國_前蜀", u"十國_後蜀", u"十國_荊南(南平)", u"十國_北漢", u"宋", u"遼",
    u"夏(西夏)", u"金", u"元", u"明", u"清", u"無朝代", u"日本",
    u"朝鮮(高麗)(新羅)",
};

const char16_t* const kSimpleOrder[] = {
    u"周", u"秦", u"漢", u"三國", u"\u6649", u"十六國", u"南朝",
    u"北朝", u"隋", u"唐", u"五代", u"十國", u"宋", u"遼", u"夏", u"金",
    u"元", u"明", u"清", u"民國", u"今", u"無朝代", u"日本", u"朝鮮",
    u"蒙古", u"西洋", u"英", u"美", u"德", u"法", u"俄", u"西", u"比",
};

// N is deduced from the array, so a row added to or dropped from either side fails the size check
// without a count to maintain here.
template <size_t N>
void expect_table(YearsMode mode, const Row (&rows)[N]) {
  const auto table = dynasty_table(mode);
  // ASSERT rather than EXPECT: it leaves the function on a mismatch, so the loop cannot index past
  // the end of a shorter table.
  ASSERT_EQ(table.size(), N);
  for (size_t i = 0; i < N; ++i) {
    // Converted to UTF-8 so that a failure prints readable names; the row number locates the
    // entry.
    EXPECT_EQ(to_utf8(table[i].input), to_utf8(rows[i].input)) << "row " << i;
    EXPECT_EQ(to_utf8(table[i].output), to_utf8(rows[i].output)) << "row " << i;
    // Goes through the lookup instead of the stored row, which catches a row that is present but
    // never reached.
    EXPECT_EQ(to_utf8(normalise_dynasty(rows[i].input, mode)), to_utf8(rows[i].output)) << "row " << i;
  }
}

template <size_t N>
void expect_order(YearsMode mode, const char16_t* const (&names)[N]) {
  const auto order = seeded_dynasties(mode);
  ASSERT_EQ(order.size(), N);
  // Compared position by position, so two swapped names fail as two entries even though the set is
  // the same.
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(to_utf8(order[i]), to_utf8(names[i])) << "entry " << i;
}

TEST(DynastyTableTest, MultipleYears_EveryRowAsPrinted) { expect_table(kMulYears, kMultipleRows); }

TEST(DynastyTableTest, SimpleYears_EveryRowAsPrinted) { expect_table(kSimpleYears, kSimpleRows); }

TEST(DynastyTableTest, MultipleYears_SeedOrderAsPrinted) { expect_order(kMulYears, kMultipleOrder); }

TEST(DynastyTableTest, SimpleYears_SeedOrderAsPrinted) { expect_order(kSimpleYears, kSimpleOrder); }

// The two tables spell the Later Jin differently (晋 U+664B against 晉
// U+6649); each knows only its own spelling.
TEST(DynastyTableTest, LaterJin_EachTableKnowsOnlyItsOwnSpelling) {
  EXPECT_EQ(normalise_dynasty(u"後\u664B", kMulYears), u"五代_後\u664B");
  // The other table's spelling counts as an unknown name, so it is returned as given rather than
  // mapped to the nearest row.
  EXPECT_EQ(normalise_dynasty(u"後\u6649", kMulYears), u"後\u6649");
  EXPECT_EQ(normalise_dynasty(u"後\u6649", kSimpleYears), u"五代");
  EXPECT_EQ(normalise_dynasty(u"後\u664B", kSimpleYears), u"後\u664B");
}

TEST(DynastyTableTest, UnknownNamesAndOutputs_PassUnchanged) {
  for (YearsMode mode : {kSimpleYears, kMulYears}) {
    EXPECT_EQ(normalise_dynasty(u"唐", mode), u"唐");
    EXPECT_EQ(normalise_dynasty(u"", mode), u"");
    // 北宋 without the space is an input of both tables and gives 宋, so the trailing space alone
    // makes this miss.
    EXPECT_EQ(normalise_dynasty(u"北宋 ", mode), u"北宋 ");  // names are compared exactly
  }
  // An output fed back in its own mode stays put, so normalising twice is harmless here: 成漢 gives
  // 十六國_成漢, and that gives itself.
  EXPECT_EQ(normalise_dynasty(u"十六國", kSimpleYears), u"十六國");
  EXPECT_EQ(normalise_dynasty(u"十六國_成漢", kMulYears), u"十六國_成漢");
}

}  // namespace
}  // namespace corvel
