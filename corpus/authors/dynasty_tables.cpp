/*
 * Looks up dynasty names in fixed data chosen by the years mode. A name is compared with the input
 * column of that mode's table and replaced by the row's output, while the order arrays list the
 * resulting names for display. Each output also stands in its mode's order array, character for
 * character, so an edit to one has to be carried to the other.
 */
#include "corpus/authors/dynasty_tables.h"

#include <array>

namespace corvel {

namespace {

// Kingdoms are kept apart and named with their period; the other names of a
// kingdom go in parentheses after the usual one. 後晋 is spelt with 晋 here
// (and in the order below), unlike the simple table.
constexpr DynastyAlias kMultipleTable[] = {
    {u"後漢", u"東漢(後漢)"},
    {u"魏", u"三國_魏(曹魏)"}, {u"三國魏", u"三國_魏(曹魏)"}, {u"曹魏", u"三國_魏(曹魏)"},
    {u"蜀", u"三國_蜀"}, {u"三國蜀", u"三國_蜀"},
    {u"吳", u"三國_吳"}, {u"三國吳", u"三國_吳"},
    {u"前趙", u"十六國_漢(前趙)"},
    {u"成漢", u"十六國_成漢"}, {u"前涼", u"十六國_前涼"}, {u"後趙", u"十六國_後趙"},
    {u"冉魏", u"十六國_冉魏"}, {u"前燕", u"十六國_前燕"},
    {u"前秦", u"十六國_前秦(伏秦)(符秦)"}, {u"伏秦", u"十六國_前秦(伏秦)(符秦)"},
    {u"符秦", u"十六國_前秦(伏秦)(符秦)"},
    {u"後秦", u"十六國_後秦(姚秦)"}, {u"姚秦", u"十六國_後秦(姚秦)"},
    {u"後燕", u"十六國_後燕"}, {u"西燕", u"十六國_西燕"}, {u"西秦", u"十六國_西秦"},
    {u"後涼", u"十六國_後涼"}, {u"南涼", u"十六國_南涼"}, {u"南燕", u"十六國_南燕"},
    {u"西涼", u"十六國_西涼"}, {u"北燕", u"十六國_北燕"}, {u"北涼", u"十六國_北涼"},
    {u"劉宋", u"南朝_宋(劉宋)"},
    {u"蕭齊", u"南朝_齊(蕭齊)"},
    {u"梁", u"南朝_梁"},
    {u"陳", u"南朝_陳"},
    {u"北魏", u"北朝_北魏(元魏)(後魏)"}, {u"元魏", u"北朝_北魏(元魏)(後魏)"},
    {u"後魏", u"北朝_北魏(元魏)(後魏)"},
    {u"東魏", u"北朝_東魏"}, {u"西魏", u"北朝_西魏"},
    {u"北齊", u"北朝_北齊(高齊)"}, {u"高齊", u"北朝_北齊(高齊)"},
    {u"北周", u"北朝_北周(宇文周)"}, {u"宇文周", u"北朝_北周(宇文周)"},
    {u"後梁", u"五代_後梁"}, {u"後唐", u"五代_後唐"}, {u"後\u664B", u"五代_後\u664B"},
    {u"後周", u"五代_後周"},
    {u"南唐", u"十國_南唐"}, {u"吳越", u"十國_吳越"}, {u"楚", u"十國_楚"}, {u"閩", u"十國_閩"},
    {u"南漢", u"十國_南漢"}, {u"前蜀", u"十國_前蜀"}, {u"後蜀", u"十國_後蜀"},
    {u"荊南", u"十國_荊南(南平)"}, {u"南平", u"十國_荊南(南平)"},
    {u"北漢", u"十國_北漢"},
    {u"北宋", u"宋"}, {u"南宋", u"宋"},
    {u"夏", u"夏(西夏)"}, {u"西夏", u"夏(西夏)"},
    {u"高麗", u"朝鮮(高麗)(新羅)"}, {u"新羅", u"朝鮮(高麗)(新羅)"},
};

// Kingdoms are folded into their period.
constexpr DynastyAlias kSimpleTable[] = {
    {u"戰國", u"周"},
    {u"西晉", u"晉"}, {u"東晉", u"晉"}, {u"晉世", u"晉"},
    {u"前秦", u"十六國"}, {u"後秦", u"十六國"}, {u"西秦", u"十六國"}, {u"符秦", u"十六國"},
    {u"乞伏秦", u"十六國"}, {u"姚秦", u"十六國"}, {u"北涼", u"十六國"}, {u"前涼", u"十六國"},
    {u"東漢", u"漢"}, {u"西漢", u"漢"}, {u"後漢", u"漢"},
    {u"魏", u"三國"}, {u"三國魏", u"三國"}, {u"曹魏", u"三國"}, {u"吳", u"三國"},
    {u"三國吳", u"三國"}, {u"蜀", u"三國"}, {u"三國蜀", u"三國"},
    {u"南朝宋", u"南朝"}, {u"劉宋", u"南朝"}, {u"齊", u"南朝"}, {u"南齊", u"南朝"},
    {u"蕭齊", u"南朝"}, {u"梁", u"南朝"}, {u"南朝梁", u"南朝"}, {u"陳", u"南朝"},
    {u"南朝陳", u"南朝"},
    {u"後魏", u"北朝"}, {u"北魏", u"北朝"}, {u"東魏", u"北朝"}, {u"元魏", u"北朝"},
    {u"北齊", u"北朝"}, {u"高齊", u"北朝"}, {u"北周", u"北朝"}, {u"宇文周", u"北朝"},
    {u"武周", u"唐"},
    {u"後唐", u"五代"}, {u"後\u6649", u"五代"}, {u"後周", u"五代"},
    {u"南唐", u"十國"}, {u"後蜀", u"十國"}, {u"前蜀", u"十國"},
    {u"北宋", u"宋"},
    {u"西夏", u"夏"},
    {u"太平天國", u"清"},
    {u"高麗", u"朝鮮"}, {u"新羅", u"朝鮮"},
};

// 西晉 and 東晉 have no row in the multiple table, so they pass through unchanged and match here. 後漢
// leads to 東漢(後漢), so only the full spelling 五代_後漢 arrives at the entry of that name.
constexpr std::u16string_view kMultipleOrder[] = {
    u"東漢(後漢)", u"三國_魏(曹魏)", u"三國_蜀", u"三國_吳", u"西晉", u"東晉",
    u"十六國_漢(前趙)", u"十六國_成漢", u"十六國_前涼", u"十六國_後趙", u"十六國_冉魏",
    u"十六國_前燕", u"十六國_前秦(伏秦)(符秦)", u"十六國_後秦(姚秦)", u"十六國_後燕",
    u"十六國_西燕", u"十六國_西秦", u"十六國_後涼", u"十六國_南涼", u"十六國_南燕",
    u"十六國_西涼", u"十六國_夏", u"十六國_北燕", u"十六國_北涼", u"南朝_宋(劉宋)",
    u"南朝_齊(蕭齊)", u"南朝_梁", u"南朝_陳", u"北朝_北魏(元魏)(後魏)", u"北朝_東魏",
    u"北朝_西魏", u"北朝_北齊(高齊)", u"北朝_北周(宇文周)", u"隋", u"唐", u"五代_後梁",
    u"五代_後唐", u"五代_後\u664B", u"五代_後漢", u"五代_後周", u"十國_吳", u"十國_南唐",
    u"十國_吳越", u"十國_楚", u"十國_閩", u"十國_南漢", u"十國_前蜀", u"十國_後蜀",
    u"十國_荊南(南平)", u"十國_北漢", u"宋", u"遼", u"夏(西夏)", u"金", u"元", u"明", u"清",
    u"無朝代", u"日本", u"朝鮮(高麗)(新羅)",
};

// The periods the simple table folds into stand beside names it has no row for, such as 秦, 隋 and
// 遼.
constexpr std::u16string_view kSimpleOrder[] = {
    u"周", u"秦", u"漢", u"三國", u"晉", u"十六國", u"南朝", u"北朝", u"隋", u"唐", u"五代",
    u"十國", u"宋", u"遼", u"夏", u"金", u"元", u"明", u"清", u"民國", u"今", u"無朝代",
    u"日本", u"朝鮮", u"蒙古", u"西洋", u"英", u"美", u"德", u"法", u"俄", u"西", u"比",
};

}  // namespace

// A mode other than kMulYears gets the simple table, as in seeded_dynasties, so both functions
// agree on the mode. The span points at static data and stays valid.
std::span<const DynastyAlias> dynasty_table(YearsMode mode) {
  if (mode == kMulYears) return kMultipleTable;
  return kSimpleTable;
}

std::span<const std::u16string_view> seeded_dynasties(YearsMode mode) {
  if (mode == kMulYears) return kMultipleOrder;
  return kSimpleOrder;
}

// Stops at the first row whose input equals the whole name, so a second row for the same input
// would have no effect. No output is also an input of its table, so normalising twice changes
// nothing more: in simple mode 北魏 becomes 北朝, and 北朝 stays.
std::u16string normalise_dynasty(std::u16string_view name, YearsMode mode) {
  for (const DynastyAlias& row : dynasty_table(mode)) {
    if (row.input == name) return std::u16string(row.output);
  }
  // 唐, for example, has no row in either table.
  return std::u16string(name);
}

}  // namespace corvel
