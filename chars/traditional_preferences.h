#pragma once
// Which traditional character the corpus itself writes where one simplified
// character stands for several (发 for 發 and 髮, 里 for 里 and 裏, 余 for 余
// and 餘), learned from the texts the corpus stores in traditional
// characters, and applied on top of OpenCC in the traditional view.
//
// The table holds, per folded character, the form the texts write most
// (a character rule), and per folded character pair, the form written beside
// a given neighbour where that differs (a context rule: 白发 → 白髮 but
// 发白 → 發白). A rule is kept only when the texts are sure of it: seen often
// enough, and more often than any other way. Rules are looked up by folded
// characters, so stored text in either script meets the same rules.
//
// The shipped table (corpus_traditional_preferences) was learned by
// corvel-learn-script from the training side of the split below; the
// benchmark measures it on the other side only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

class ScriptConverter;

struct PreferenceRule {
  enum Kind : uint8_t { kCharacter = 0, kLeft = 1, kRight = 2 };
  uint8_t kind = kCharacter;
  char16_t first = 0;   // kCharacter, kRight: the folded character; kLeft: its left neighbour (folded)
  char16_t second = 0;  // kLeft: the folded character; kRight: its right neighbour (folded); kCharacter: 0
  char16_t choice = 0;  // the traditional form the texts write
  uint32_t seen = 0;    // how often the texts wrote the choice there
};

// How sure the texts must be for a rule to be kept.
// (The defaults were chosen on a validation part of the training side;
// script_bench --validate shows the effect of others.)
struct PreferenceThresholds {
  uint32_t character_seen = 5;   // a character rule: written the chosen way at least this often
  double character_share = 0.5;  // ... and in at least this share of its occurrences
  uint32_t context_seen = 2;     // a context rule likewise
  double context_share = 0.7;
  uint32_t context_fixes = 2;    // ... and it must mend at least this many of the converter's answers
};

class TraditionalPreferences {
 public:
  TraditionalPreferences() = default;
  // Rules in any order; they are sorted here.
  explicit TraditionalPreferences(std::vector<PreferenceRule> rules);

  // Rewrites out[k] for each stored[k] written in a form shared by both
  // scripts (it folds to itself) where a rule is sure: a context rule wins
  // over a character rule, the better attested context over the other; a
  // character rule applies only where the converter left the character's
  // one-character default (a phrase of OpenCC's stands). stored and out are
  // one ideograph run of n units; out holds the converter's choices.
  // `from_phrase[k]` says that a phrase gave out[k] (null: none did).
  void apply(const char16_t* stored, size_t n, char16_t* out, const bool* from_phrase = nullptr) const;

  const std::vector<PreferenceRule>& rules() const { return rules_; }

 private:
  const PreferenceRule* find(uint8_t kind, char16_t first, char16_t second) const;
  std::vector<PreferenceRule> rules_;
};

// Learns the table from texts stored in traditional characters, in two
// passes: the character rules from what the texts write most; then, running
// `opencc_only` (the traditional converter without preferences) with those
// rules over the folded texts, a context rule wherever the context is sure
// and the converter got the character wrong there at least
// `thresholds.context_fixes` times. The table thus holds only rules that
// change an answer.
TraditionalPreferences learn_traditional_preferences(const std::vector<std::u16string>& texts,
                                                     const ScriptConverter& opencc_only,
                                                     const PreferenceThresholds& thresholds = {});

// The rules as text, one per line (UTF-8): the kind ("C", "L" or "R"), the
// characters of the place (the folded character; the left neighbour and the
// character; the character and the right neighbour), the chosen form, and
// how often it was seen, in decimal:  "L白发髮37".
std::string preference_rules_text(const TraditionalPreferences& preferences);
// Reads that text back; a line that does not parse is passed over.
TraditionalPreferences parse_preference_rules(std::string_view text);

// The table shipped with the program.
const TraditionalPreferences& corpus_traditional_preferences();

// Whether a stored text is written in traditional characters: at least
// three of its characters fold to another, and at most one in twenty as
// many are simplified forms (a form other characters fold to that OpenCC
// never keeps in traditional text: 们 or 发, but not 里, 干 or 后, which
// are traditional characters in their own right). `to_traditional` is the
// traditional converter, which knows OpenCC's forms.
bool stored_in_traditional(std::u16string_view stored, const ScriptConverter& to_traditional);

// The two sides of the learning split, by the text's own opening: the same
// poem in two editions (the same first ideographs once folded) falls on one
// side. True for the side the shipped table never saw.
bool held_out_for_evaluation(std::u16string_view stored);
// The hash the split is made by (of the first twelve ideographs, folded).
uint32_t opening_hash(std::u16string_view stored);

class DirBase;

// The stored texts of a catalogue that are written in traditional
// characters, each text once (a heading line that stands for its first
// child adds nothing), on one side of the split: the held-out side or the
// training side.
std::vector<std::u16string> traditional_texts(const DirBase& catalogue, const ScriptConverter& to_traditional,
                                              bool held_out);

}  // namespace corvel
