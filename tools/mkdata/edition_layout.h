#pragma once
// Where the sample corpus is printed in the three editions: which volume
// holds each book, on which of the volume's pages each book starts, and the
// scan-reference column and volume list that follow from it.
//
// A volume holds whole books in catalogue order, up to a page budget; books
// left over when an edition's volumes are full are not printed in it (their
// reference for that edition is empty). Every text is printed in edition 1,
// whose many thin volumes are named by two-character codes.
#include <string>
#include <vector>

namespace corvel::mkdata {

inline constexpr int kSampleEditionCount = 3;

struct EditionLayout {
  int volume_count = 0;
  int page_budget = 0;
  // Scan pages before printed page 1: the first volume, the others.
  int first_front_matter = 0, other_front_matter = 0;
  std::vector<int> volume_of_book;      // 0-based; -1 = not printed in this edition
  std::vector<int> first_page_of_book;  // printed page of the book's page 1 in its volume
  std::vector<int> pages_of_volume;     // printed pages of each volume

  int front_matter(int volume) const { return volume == 0 ? first_front_matter : other_front_matter; }
  // Books of a volume, in order.
  std::vector<int> books_of_volume(int volume) const;
};

// The layouts of editions 0, 1 and 2 for books of these page counts.
std::vector<EditionLayout> lay_out_editions(const std::vector<int>& book_pages);

// The scan references of a text whose first line is on page `book_page` of
// book `book`: "volume/page" (editions 0 and 2) and code + page (edition 1),
// joined by ",".
std::u16string scan_reference(const std::vector<EditionLayout>& layouts, int book, int book_page);

// The two-character code of edition 1's volume (0-based): a character of
// the Thousand Character Text and a numeral.
std::u16string volume_code(int volume);
// The volume list file (BrindleVeltar目錄.txt): UTF-8 with a byte-order
// mark, one line per volume, "%04d" and the code, CRLF.
std::string volume_list_text(int volume_count);

// "第三十二册": the volume number as the printed edition writes it.
std::u16string chinese_numeral(int number);

}  // namespace corvel::mkdata
