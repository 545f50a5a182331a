// The builder's parts on hand-made input: numbering, page layout, markup,
// collation of the two Tang editions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/mkdata/catalogue_lines.h"
#include "tools/mkdata/markup.h"
#include "corpus/index/index_writer.h"
#include "tools/mkdata/sources.h"
#include "tools/mkdata/tang_collation.h"
#include "text/utf16.h"

namespace corvel::mkdata {
namespace {

struct NumberCase {
  int n;
  const char16_t* expected;
};

TEST(ChineseNumber, WritesVolumeNumbersAsTheSourceNamesThem) {
  const NumberCase cases[] = {{1, u"一"},       {10, u"十"},         {11, u"十一"},     {20, u"二十"},
                              {21, u"二十一"},  {100, u"一百"},      {105, u"一百零五"}, {110, u"一百一十"},
                              {540, u"五百四十"}, {900, u"九百"},    {1001, u"一千零一"},
                              {9999, u"九千九百九十九"}, {10000, u"一萬"}, {10005, u"一萬零五"},
                              {10010, u"一萬零一十"}, {12345, u"一萬二千三百四十五"}, {100000, u"十萬"},
                              {110000, u"十一萬"}, {1000001, u"一百萬零一"}, {20030000, u"二千零三萬"},
                              {100000000, u"一億"}, {100000010, u"一億零一十"},
                              {2147483647, u"二十一億四千七百四十八萬三千六百四十七"}};
  for (const NumberCase& c : cases) EXPECT_EQ(chinese_number(c.n), c.expected) << c.n;
}

TEST(PageCursor, RunsThroughThreeRegistersThenTurnsThePage) {
  static_assert(kLinesPerRegister == 24);
  PageCursor c;
  EXPECT_EQ(c.line_id(), u"0001a01");
  for (int i = 0; i < 23; ++i) c.next_line();
  EXPECT_EQ(c.line_id(), u"0001a24");
  c.next_line();
  EXPECT_EQ(c.line_id(), u"0001b01");
  for (int i = 0; i < 2 * 24 - 1; ++i) c.next_line();
  EXPECT_EQ(c.line_id(), u"0001c24");
  c.next_line();
  EXPECT_EQ(c.line_id(), u"0002a01");
}

std::u16string repeat(char16_t c, int n) { return std::u16string(size_t(n), c); }

TEST(RenderText, MarksTitleAttributionNotesVariantsAndLines) {
  Text t;
  t.title = u"題";
  t.author_field = u"【唐】某";
  t.biography = u"小傳";
  t.paragraphs.push_back(Paragraph{u"甲乙丙", {Variant{1, u"乙", u"己"}}});
  t.notes.push_back(Note{u"[注]", u"注文"});
  PageCursor cursor;
  std::set<char32_t> sup;
  const Markup m = render_text(t, cursor, sup);
  EXPECT_EQ(m.first_line, u"0001a01");
  EXPECT_EQ(m.text,
            u"¤L0001a01¤L¤@題§@¤^"
            u"¤L0001a02¤L¤|【唐】某§|¤#[傳]#小傳§#¤^"
            u"¤L0001a03¤L甲¤X乙>己§X丙¤#[注]#注文§#¤^");
  EXPECT_EQ(cursor.line_id(), u"0001a04");  // the next text starts on a new line
  EXPECT_TRUE(sup.empty());
}

// Each poem of a set opens with its number in note size, on no printed line
// of its own: the page's layout is that of the text without the numbers.
TEST(RenderText, OpensEachPoemOfASetWithItsNumber) {
  Text t;
  t.title = u"題";
  t.paragraphs = {Paragraph{u"甲", {}, 1}, Paragraph{u"乙", {}, 0}, Paragraph{u"丙", {}, 2}};
  PageCursor cursor;
  std::set<char32_t> sup;
  const Markup m = render_text(t, cursor, sup);
  EXPECT_EQ(m.text, u"¤L0001a01¤L¤@題§@¤^¤|其一§|¤^¤L0001a02¤L甲¤^¤L0001a03¤L乙¤^¤|其二§|¤^¤L0001a04¤L丙¤^");
  EXPECT_EQ(cursor.line_id(), u"0001a05");
  EXPECT_EQ(m.printed.size(), 4u);
}

TEST(RenderText, WrapsLongParagraphsWithALineMarkerPerPrintedLine) {
  Text t;
  t.title = u"題";
  t.paragraphs.push_back(Paragraph{repeat(u'字', kCharsPerLine + 1), {}});
  PageCursor cursor;
  std::set<char32_t> sup;
  const Markup m = render_text(t, cursor, sup);
  EXPECT_EQ(m.text, u"¤L0001a01¤L¤@題§@¤^¤L0001a02¤L" + repeat(u'字', kCharsPerLine) + u"¤L0001a03¤L字¤^");
}

TEST(RenderText, PutsSupplementaryCharactersInGlyphSpansAndCountsThemOnce) {
  Text t;
  t.title = u"\U00020000題";
  t.paragraphs.push_back(Paragraph{u"甲\U0002A02A乙", {}});
  PageCursor cursor;
  std::set<char32_t> sup;
  const Markup m = render_text(t, cursor, sup);
  EXPECT_EQ(m.text, u"¤L0001a01¤L¤@¤d\U00020000§d題§@¤^¤L0001a02¤L甲¤d\U0002A02A§d乙¤^");
  EXPECT_EQ(sup, (std::set<char32_t>{0x20000, 0x2A02A}));
}

TEST(FullTextSource, KeepsRevisedReadingsAndHidesLineIdentifiers) {
  // The variant's revised reading is what the index holds; the attribution
  // stays searchable, the note label "[傳]" and the note content do not.
  const std::u16string stored =
      u"¤L0001a01¤L¤@題§@¤^¤L0001a02¤L¤|【唐】某§|¤#[傳]#小傳§#¤^¤L0001a03¤L甲¤X乙>己§X丙，¤^";
  EXPECT_EQ(corvel::full_text_source(stored), u"\\0001a01\\题\\0001a02\\唐某\\0001a03\\甲己丙");
}

EditionPoem poem(std::u16string author, std::u16string title, std::vector<std::u16string> paras) {
  return EditionPoem{std::move(author), std::move(title), std::move(paras)};
}

TEST(CollateTang, MatchesSplitPoemsAcrossRenamedAuthorsAndRecordsCharacterVariants) {
  const std::vector<EditionPoem> base = {
      poem(u"李世民", u"帝京篇二首", {u"甲乙丙，丁戊己。", u"庚辛壬，癸子丑。"}),
      poem(u"李世民", u"詠雪", {u"寅卯辰，巳午未。"}),
      poem(u"王某", u"別題", {u"一二三，四五六。"}),
  };
  const std::vector<EditionPoem> other = {
      poem(u"太宗皇帝", u"帝京篇二首 一", {u"甲乙丙，", u"丁戊庚？"}),  // 己→庚; punctuation differs
      poem(u"太宗皇帝", u"帝京篇二首 二", {u"庚辛壬，", u"癸子丑。"}),
      poem(u"太宗皇帝", u"詠雪", {u"寅卯辰，巳午未。"}),
      poem(u"王某", u"別題", {u"七八九，十百千。"}),  // same title, another poem
  };
  const CollationResult r = collate_tang(base, other);
  EXPECT_EQ(r.author_pairs.at(u"李世民"), u"太宗皇帝");
  EXPECT_EQ(r.base_matched, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(r.other_used, (std::vector<bool>{true, true, true, false}));
  ASSERT_EQ(r.base[0][0].variants.size(), 1u);
  EXPECT_EQ(r.base[0][0].variants[0].at, 6u);
  EXPECT_EQ(r.base[0][0].variants[0].base, u"己");
  EXPECT_EQ(r.base[0][0].variants[0].revised, u"庚");
  EXPECT_TRUE(r.base[0][1].variants.empty());
  EXPECT_TRUE(r.base[1][0].variants.empty());
}

// A set the other edition prints as numbered poems is cut where each poem
// begins, mid-paragraph too, and each poem's first paragraph is numbered;
// one that does not line up character for character is left whole.
TEST(CollateTang, SetsEachPoemOfASetApart) {
  const std::vector<EditionPoem> base = {
      poem(u"某", u"雜詩二首", {u"甲乙丙，丁戊己。庚辛壬，", u"癸子丑。"}),
      poem(u"某", u"秋興二首", {u"寅卯辰，巳午未。申酉戌，亥。"}),
  };
  const std::vector<EditionPoem> other = {
      poem(u"某", u"雜詩二首 一", {u"甲乙丙，", u"丁戊庚。"}),
      poem(u"某", u"雜詩二首 二", {u"庚辛壬，癸子丑。"}),
      poem(u"某", u"秋興二首 一", {u"寅卯辰，巳午未。"}),
      poem(u"某", u"秋興二首 二", {u"申酉戌，亥子。"}),  // one character more
  };
  const CollationResult r = collate_tang(base, other);
  ASSERT_EQ(r.base[0].size(), 3u);
  const std::pair<std::u16string, int> want[] = {{u"甲乙丙，丁戊己。", 1}, {u"庚辛壬，", 2}, {u"癸子丑。", 0}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(r.base[0][k].text, want[k].first) << k;
    EXPECT_EQ(r.base[0][k].poem_of_set, want[k].second) << k;
  }
  // The variant is found where it is, after the cut.
  ASSERT_EQ(r.base[0][0].variants.size(), 1u);
  EXPECT_EQ(r.base[0][0].variants[0].at, 6u);
  ASSERT_EQ(r.base[1].size(), 1u);
  EXPECT_EQ(r.base[1][0].poem_of_set, 0);
}

// A set whose author the other edition names otherwise, while it has poems
// under the base's name too, pairs by its title when one author wrote all
// its parts and the texts line up.
TEST(CollateTang, PairsASetByItsTitleWhenItsAuthorIsNamedOtherwise) {
  const std::vector<EditionPoem> base = {poem(u"李世民", u"帝京篇二首", {u"甲乙丙，丁戊己。", u"庚辛壬，癸子丑。"})};
  const std::vector<EditionPoem> other = {
      poem(u"李世民", u"別題", {u"寅卯辰，巳午未。"}),
      poem(u"太宗皇帝", u"帝京篇二首 一", {u"甲乙丙，丁戊庚。"}),
      poem(u"太宗皇帝", u"帝京篇二首 二", {u"庚辛壬，癸子丑。"}),
  };
  const CollationResult r = collate_tang(base, other);
  EXPECT_EQ(r.base_matched, std::vector<bool>{true});
  EXPECT_EQ(r.other_used, (std::vector<bool>{false, true, true}));
  ASSERT_EQ(r.base[0].size(), 2u);
  EXPECT_EQ(r.base[0][0].poem_of_set, 1);
  EXPECT_EQ(r.base[0][1].poem_of_set, 2);
  ASSERT_EQ(r.base[0][0].variants.size(), 1u);
  // Parts of two authors, or one already taken, pair nothing.
  const std::vector<EditionPoem> mixed = {
      poem(u"太宗皇帝", u"帝京篇二首 一", {u"甲乙丙，丁戊庚。"}),
      poem(u"魏徵", u"帝京篇二首 二", {u"庚辛壬，癸子丑。"}),
      poem(u"李世民", u"別題", {u"寅卯辰，巳午未。"}),
  };
  EXPECT_EQ(collate_tang(base, mixed).base_matched, std::vector<bool>{false});
}

// The base edition's ASCII codes for characters its font lacked take the
// other edition's character; a difference in script only (葉 and 叶) is no
// variant; an author named otherwise with a single shared title still pairs.
TEST(CollateTang, RestoresCodedCharactersAndIgnoresScriptOnlyDifferences) {
  const std::vector<EditionPoem> base = {
      poem(u"李從善", u"薔薇詩", {u"泣淚滴煙rG。", u"花葉z1開。"}),
      poem(u"某甲", u"秋葉", {u"黃葉落，紅花開。"}),
      poem(u"某乙", u"無對", {u"泣淚q0p0。"}),
  };
  const std::vector<EditionPoem> other = {
      poem(u"韓王從善", u"薔薇詩", {u"泣淚滴煙𩅰。", u"花叶𠀀閑。"}),
      poem(u"某甲", u"秋葉", {u"黄叶落，红花关。"}),  // 開→关 is a real variant
      poem(u"某乙", u"無對", {u"泣淚。"}),            // nothing to put in the codes' place
  };
  const CollationResult r = collate_tang(base, other);
  EXPECT_EQ(r.base_matched, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(r.base[0][0].text, u"泣淚滴煙𩅰。");
  EXPECT_EQ(r.base[0][1].text, u"花葉𠀀開。");
  ASSERT_EQ(r.base[0][1].variants.size(), 1u);  // 開>閑; 葉 and 叶 are one reading
  EXPECT_EQ(r.base[0][1].variants[0].at, 4u);   // after a surrogate pair
  EXPECT_EQ(r.base[0][1].variants[0].revised, u"閑");
  ASSERT_EQ(r.base[1][0].variants.size(), 1u);
  EXPECT_EQ(r.base[1][0].variants[0].base, u"開");
  EXPECT_EQ(r.base[2][0].text, u"泣淚q0p0。");
  EXPECT_EQ(r.restored_characters, 2u);
  EXPECT_EQ(r.script_only_differences, 4u);  // 葉 in the first poem; 黃, 葉 and 紅 in the second
}

TEST(CleanNote, DropsTheSourcesNumberAndSeparators) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"1.小山--写女子的隔夜残妆。小山：眉式。", u"小山：写女子的隔夜残妆。小山：眉式。"},
      {u"12、鸳鸯锦——绣有鸳鸯的锦被。", u"鸳鸯锦——绣有鸳鸯的锦被。"},
      {u"[3]照花--对镜簪花。", u"照花：对镜簪花。"},
      {u"（見《東皋雜錄》）", u"見《東皋雜錄》"},
      {u"（甲）與（乙）", u"（甲）與（乙）"},
      {u"見《見聞志》）", u"見《見聞志》）"},
      {u"1999年作", u"1999年作"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(clean_note(in), out) << to_utf8(in);
}

TEST(Attribution, TagsEveryPersonAndDropsWhatIsNoName) {
  const struct {
    const char16_t* dynasty;
    const char16_t* names;
    const char16_t* expected;
  } cases[] = {
      {u"唐", u"李白", u"【唐】李白"},
      {u"唐", u"道鏡\u3000善導", u"【唐】道鏡 【唐】善導"},
      {u"唐", u"光 威 裒", u"【唐】光 【唐】威 【唐】裒"},
      {u"後蜀", u"尹鹗 六首", u"【後蜀】尹鹗"},
      {u"兩漢", u"劉向 撰", u"【漢】劉向"},  // a name the dynasty table does not know
      {u"宋", u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(attribution(c.dynasty, c.names), c.expected) << to_utf8(c.names);
}

TEST(CleanSourceText, DisarmsMarkupAndIndexDelimiters) {
  EXPECT_EQ(clean_source_text(u"  a¤b§c\\d\n "), u"a\uFFE4b\uFF06c\uFF3Cd");
  // Brackets of the source are not compositions, even across a line break.
  EXPECT_EQ(clean_source_text(u"Vary=[Accept-Encoding]"), u"Vary=\uFF3BAccept-Encoding\uFF3D");
  Text t;
  t.title = u"題";
  t.paragraphs.push_back(Paragraph{clean_source_text(repeat(u'字', kCharsPerLine - 3) + u"[Accept-Encoding]"), {}});
  PageCursor cursor;
  std::set<char32_t> sup;
  EXPECT_EQ(corvel::full_text_source(render_text(t, cursor, sup).text),
            u"\\0001a01\\题\\0001a02\\" + repeat(u'字', kCharsPerLine - 3) + u"\\0001a03\\");
}

// The catalogue lines kept between rendering and writing give back the
// records they were given (a heading with children, a text line, a line
// whose scan reference comes later), and refuse a record they could not.
TEST(CatalogueLines, GiveBackTheRecordsTheyKeep_RefuseOtherShapes) {
  auto line = [](size_t number, const std::u16string& title, const std::u16string& block) {
    writers::LineRecord r;
    r.name = title;
    r.values = {catalogue_code(number) + title, u"", block, title, from_utf8(std::to_string(number)), u"0001a01", u""};
    return r;
  };
  std::vector<writers::LineRecord> records = {line(1, u"卷一", u""), line(2, u"靜夜思", u"1"), line(3, u"", u"12")};
  records[0].heading = true;
  records[0].children = {{0, 1}, {0, 2}};
  records[1].values[kAuthor] = u"【唐】李白";
  records[1].book_index = 0;
  records[1].text_number = 0;
  records[2].text_number = 1;
  CatalogueLines lines;
  for (const auto& r : records) lines.add(r);
  lines.set_scan(1, u"V01p0001");
  records[1].values[kScan] = u"V01p0001";
  ASSERT_EQ(lines.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const writers::LineRecord r = lines.record(i);
    EXPECT_EQ(r.name, records[i].name);
    EXPECT_EQ(r.values, records[i].values) << i;
    EXPECT_EQ(r.heading, records[i].heading);
    EXPECT_EQ(r.book_index, records[i].book_index);
    EXPECT_EQ(r.text_number, records[i].text_number);
    ASSERT_EQ(r.children.size(), records[i].children.size());
    for (size_t c = 0; c < r.children.size(); ++c) EXPECT_EQ(r.children[c].index, records[i].children[c].index);
  }

  std::vector<writers::LineRecord> misshapen(5, line(4, u"題", u"2"));
  misshapen[0].values[kCode] = catalogue_code(5) + u"題";
  misshapen[1].name = u"別題";
  misshapen[2].values[kBlock] = u"02";
  misshapen[3].values.pop_back();
  misshapen[4].values[kNumber] = u"5";
  for (const auto& r : misshapen) EXPECT_THROW(lines.add(r), std::logic_error);
  EXPECT_EQ(lines.size(), records.size());
}

}  // namespace
}  // namespace corvel::mkdata
