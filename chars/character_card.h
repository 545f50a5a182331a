#pragma once
// The character card (字卡): what is known of one character, from Unihan,
// CHISE and the corpus itself. The window's 字卡 page and `corvel-cli char`
// show the same card.
//
// Counts come from the full-text index, so they are what a search for the
// character finds: a form that folds to the same index unit as another
// (髮 and 發 both to 发) shares its count, and the card says so.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chars/unihan.h"

namespace corvel {

class DirBase;

// The one character a selection holds. Errors (for the user, in Chinese)
// for no character, for several, and for a bracketed composition, which
// names a character that has no code point.
struct SelectedCharacter {
  char32_t code_point = 0;  // 0 when the selection holds no single character
  std::u16string problem;   // why not, when code_point is 0
};
SelectedCharacter single_character(std::u16string_view selection);

struct CorpusCount {
  int64_t texts = 0;  // 篇
  int64_t hits = 0;   // 筆
};

struct DynastyCount {
  std::u16string dynasty;  // "" for the texts whose author names none
  CorpusCount count;
};

// Counts of characters in one catalogue's full-text index, and by dynasty
// (the dynasty of each text's first attribution, as the author browser
// files it). The catalogue must outlive it; the dynasty of each line is
// worked out once, when it is first needed.
class CorpusCharacterCounts {
 public:
  explicit CorpusCharacterCounts(const DirBase& catalogue);
  // In all; zero for a character the index does not hold (or no index).
  CorpusCount count(char32_t code_point);
  // In all and by dynasty, the dynasties in order of their first text.
  CorpusCount count_by_dynasty(char32_t code_point, std::vector<DynastyCount>& by_dynasty);

 private:
  const DirBase& catalogue_;
  std::vector<int16_t> dynasty_of_line_;  // index into dynasties_; -1 not yet known
  std::vector<std::u16string> dynasties_;
};

struct CardVariant {
  char32_t code_point = 0;
  // The Unihan fields that tie the two, each with its direction: "kZVariant"
  // when the card's character names this one, "kZVariant←" when this one
  // names the card's character; "folded" when the index folds them together.
  std::vector<std::string> relations;
  bool same_unit = false;  // folds to the card character's index unit: searched as one
  std::optional<CorpusCount> count;
};

struct CharacterCard {
  char32_t code_point = 0;
  std::string code;         // "U+5CEF"
  std::string block;        // "CJK Unified Ideographs"; "" when in none
  std::optional<UnihanEntry> unihan;  // none: Unihan has no entry (the card shows what is known)
  char32_t radical = 0;     // the radical of kRSUnicode's first value, as a character; 0 when none
  std::vector<CardVariant> variants;  // by code point
  std::optional<CorpusCount> count;   // none without a catalogue
  std::vector<DynastyCount> by_dynasty;
};

// The card of a code point. index may be null (no Unihan: only the code
// point and the corpus counts); counts may be null (no corpus).
CharacterCard make_character_card(char32_t code_point, const UnihanIndex* index, CorpusCharacterCounts* counts);

// "U+5CEF".
std::string code_point_name(char32_t code_point);
// The character as UTF-16.
std::u16string utf16_of(char32_t code_point);

}  // namespace corvel
