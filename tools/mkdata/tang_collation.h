#pragma once
// Collation of the two Tang editions. The 御定 edition is the base text; a
// poem of the other edition that matches it by author and title (a poem split
// into numbered parts there, "題 一", "題 二" …, matches as a whole) gives
// variant readings wherever the two differ by single characters that do not
// fold to the same character. Where the base prints such a set as one run of
// paragraphs and the two line up character for character, the base's
// paragraphs are cut where each of the other's parts begins, and the first
// paragraph of each poem carries its number (Paragraph::poem_of_set).
#include <map>
#include <string>
#include <vector>

#include "tools/mkdata/model.h"

namespace corvel::mkdata {

struct EditionPoem {
  std::u16string author;
  std::u16string title;
  std::vector<std::u16string> paragraphs;
};

struct CollationResult {
  // Per base poem: its paragraphs with variants filled in.
  std::vector<std::vector<Paragraph>> base;
  std::vector<bool> base_matched;
  // Per other poem: whether some base poem took it.
  std::vector<bool> other_used;
  // The author names found to denote one person (base name → other name),
  // where the two editions name them differently.
  std::map<std::u16string, std::u16string> author_pairs;
  // Characters the base edition wrote as ASCII codes and took from the
  // other edition, and differences between ideographs that fold to one
  // character (one reading in two scripts), which give no variant.
  size_t restored_characters = 0;
  size_t script_only_differences = 0;
};

CollationResult collate_tang(const std::vector<EditionPoem>& base,
                             const std::vector<EditionPoem>& other);

}  // namespace corvel::mkdata
