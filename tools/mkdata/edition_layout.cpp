/*
 * Spreads books over the volumes of three editions and turns the result into scan references,
 * volume codes and a volume list. lay_out_editions runs lay_out once per shape; that tries growing
 * page budgets through fill_volumes, which records each book's volume and first page in the
 * layout. scan_reference reads those vectors and needs the layouts in edition order, because the
 * index picks the format. Both scan_reference and volume_list_text name volumes through
 * volume_code, so the two agree.
 */
#include "tools/mkdata/edition_layout.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace corvel::mkdata {

namespace {

// The first 112 characters of the Thousand Character Text, none repeated.
constexpr char16_t kThousandCharacters[] =
    u"天地玄黃宇宙洪荒日月盈昃辰宿列張寒來暑往秋收冬藏閏餘成歲律呂調陽雲騰致雨露結為霜金生麗水玉出崑岡"
    u"劍號巨闕珠稱夜光果珍李柰菜重芥薑海鹹河淡鱗潛羽翔龍師火帝鳥官人皇始制文字乃服衣裳推位讓國有虞陶唐"
    u"弔民伐罪周發殷湯坐朝問道垂拱平章";
constexpr char16_t kNumerals[] = u"一二三四五六七八九十";

struct EditionShape {
  int volumes;
  int max_budget;  // pages per volume at most, so that sample volumes stay small
  int first_front_matter, other_front_matter;
};

// The volume counts and start pages of the three default editions.
constexpr EditionShape kShapes[kSampleEditionCount] = {{48, 200, 28, 3}, {1120, 1 << 20, 0, 0}, {36, 300, 43, 3}};

// Fills volumes in order up to `budget` pages; false when books are left over.
bool fill_volumes(EditionLayout& l, const std::vector<int>& book_pages) {
  // Each try starts from scratch, so nothing of a failed smaller budget remains.
  l.volume_of_book.assign(book_pages.size(), -1);
  l.first_page_of_book.assign(book_pages.size(), 0);
  l.pages_of_volume.assign(size_t(l.volume_count), 0);
  int volume = 0;
  for (size_t b = 0; b < book_pages.size(); ++b) {
    // An empty volume takes any book, even one above the budget. With a budget of 200, books of
    // 150, 60 and 30 pages go to volumes 0, 1 and 1: a volume once left is not filled up later.
    if (l.pages_of_volume[size_t(volume)] > 0 && l.pages_of_volume[size_t(volume)] + book_pages[b] > l.page_budget) {
      // The books from b on keep volume -1.
      if (volume + 1 >= l.volume_count) return false;
      ++volume;
    }
    l.volume_of_book[b] = volume;
    l.first_page_of_book[b] = l.pages_of_volume[size_t(volume)] + 1;
    l.pages_of_volume[size_t(volume)] += book_pages[b];
  }
  return true;
}

EditionLayout lay_out(const EditionShape& shape, const std::vector<int>& book_pages) {
  EditionLayout l;
  l.volume_count = shape.volumes;
  l.first_front_matter = shape.first_front_matter;
  l.other_front_matter = shape.other_front_matter;
  long total = 0;
  for (int p : book_pages) total += p;
  // The smallest budget (up to the edition's cap) that prints every book.
  l.page_budget = int(std::max<long>(1, std::min<long>(shape.max_budget, (total + shape.volumes - 1) / shape.volumes)));
  // 1000 pages in 48 volumes start at 21; a failed try raises that to 23. Whole books leave gaps,
  // so the average may not do. Each step adds at least one page, so the loop ends, at the latest
  // after a fill at the cap.
  while (!fill_volumes(l, book_pages) && l.page_budget < shape.max_budget)
    l.page_budget = std::min(shape.max_budget, l.page_budget + std::max(1, l.page_budget / 8));
  return l;
}

std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::vector<int> EditionLayout::books_of_volume(int volume) const {
  std::vector<int> books;
  for (size_t b = 0; b < volume_of_book.size(); ++b)
    if (volume_of_book[b] == volume) books.push_back(int(b));
  return books;
}

std::vector<EditionLayout> lay_out_editions(const std::vector<int>& book_pages) {
  std::vector<EditionLayout> layouts;
  for (const EditionShape& shape : kShapes) layouts.push_back(lay_out(shape, book_pages));
  return layouts;
}

std::u16string scan_reference(const std::vector<EditionLayout>& layouts, int book, int book_page) {
  std::u16string out;
  for (int e = 0; e < int(layouts.size()); ++e) {
    // The comma comes before the check for an unprinted book, so each edition keeps its place in
    // the list.
    if (e > 0) out += u',';
    const EditionLayout& l = layouts[size_t(e)];
    const int volume = l.volume_of_book[size_t(book)];
    if (volume < 0) continue;
    // Both numbers count from 1: page 3 of a book that starts on page 151 is page 153.
    const std::string page = std::to_string(l.first_page_of_book[size_t(book)] + book_page - 1);
    out += e == 1 ? volume_code(volume) + ascii(page) : ascii(std::to_string(volume + 1) + "/" + page);
  }
  return out;
}

std::u16string volume_code(int volume) {
  // Less the closing 0, 112 characters by ten numerals give 1120 codes, 天一 for volume 0 to 章十 for
  // 1119.
  constexpr int kFirsts = int(std::size(kThousandCharacters)) - 1;
  if (volume < 0 || volume >= kFirsts * 10) throw std::out_of_range("no code for volume " + std::to_string(volume));
  return {kThousandCharacters[volume / 10], kNumerals[volume % 10]};
}

std::string volume_list_text(int volume_count) {
  std::string out = "\xEF\xBB\xBF";
  for (int v = 0; v < volume_count; ++v) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", v + 1);
    out += number;
    for (char16_t c : volume_code(v)) {
      // Every code character is in the BMP above U+07FF: three UTF-8 bytes.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
    out += "\r\n";
  }
  return out;
}

std::u16string chinese_numeral(int n) {
  constexpr char16_t kDigits[] = u"〇一二三四五六七八九";
  if (n <= 0) return u"〇";
  if (n < 10) return {kDigits[n]};
  // A single ten has no digit before it: 10 gives 十, 20 gives 二十, 32 gives 三十二.
  if (n < 100) {
    std::u16string s;
    if (n / 10 > 1) s += kDigits[n / 10];
    s += u'十';
    if (n % 10) s += kDigits[n % 10];
    return s;
  }
  std::u16string s;
  // From 100 on the digits are written one by one: 105 gives 一〇五.
  for (char c : std::to_string(n)) s += kDigits[c - '0'];
  return s;
}

}  // namespace corvel::mkdata
