#pragma once
// The program's one script conversion: stored text shown in traditional or
// in simplified characters, by OpenCC's phrase dictionaries.
//
// Three promises hold for every string, whatever the dictionaries say:
//  - Length: the result has exactly as many UTF-16 units as the input, unit
//    for unit, so hit positions, note positions and line labels counted in
//    the stored text stay right in the converted one. Where a phrase would
//    change the length (a BMP character becoming a supplementary one, or two
//    characters becoming one), that phrase's characters are converted one by
//    one, and a character that cannot keep its length stays as stored.
//  - Search: every shown character folds to the same index unit as the
//    stored one (fold.h), so a character copied from any view finds its own
//    text. A dictionary choice that folds elsewhere (the simplified form 具
//    for 俱, which the index keeps apart) gives way to the fold table's own
//    simplified form, or in the traditional view to the stored character.
//  - Context: a phrase never reaches across anything that is not an
//    ideograph, so markup, punctuation and line breaks split the text into
//    pieces that convert alike wherever they stand: the pane, the tree, the
//    grids and the hits-in-context rows give the same characters for the
//    same stored characters.
//
// The traditional direction also follows the preferences learned from the
// texts the corpus stores in traditional characters (traditional_preferences.h),
// where they are sure: the classical 采, 于, 余 where OpenCC writes the modern
// forms.
#include <memory>
#include <string>
#include <string_view>

namespace corvel {

class TraditionalPreferences;

// The display setting: the characters as stored, or every character in its
// traditional or its simplified form.
enum class ScriptChoice : int { kStored = 0, kTraditional = 1, kSimplified = 2 };

// "stored", "traditional", "simplified"; false for any other word.
bool parse_script_choice(std::string_view word, ScriptChoice* choice);
const char* script_choice_name(ScriptChoice choice);

class ScriptConverter {
 public:
  // What the traditional direction adds to OpenCC.
  enum class Preferences { kNone, kCorpus };

  // The converter into `target` (kTraditional or kSimplified) from OpenCC's
  // installed configurations ("s2t.json", "t2s.json"). Null, with a message
  // in *error when given, when OpenCC cannot load them, or for kStored.
  static std::unique_ptr<ScriptConverter> open(ScriptChoice target, Preferences preferences = Preferences::kCorpus,
                                               std::string* error = nullptr);
  ~ScriptConverter();
  ScriptConverter(const ScriptConverter&) = delete;
  ScriptConverter& operator=(const ScriptConverter&) = delete;

  ScriptChoice target() const;
  // The text in the target script, unit for unit (see the promises above).
  std::u16string convert(std::u16string_view text) const;
  // The same with other preferences than the converter's own (null: OpenCC
  // alone); for learning and measuring them.
  std::u16string convert(std::u16string_view text, const TraditionalPreferences* preferences) const;

  // The character conversion alone, for one unit: what a character shows as
  // when nothing around it is an ideograph.
  char16_t convert_unit(char16_t c) const;

  // Traditional converter only: c is a simplified form that traditional
  // text never writes (others fold to it, and OpenCC offers no traditional
  // form equal to it). False for the simplified converter.
  bool is_simplified_only(char16_t c) const;

 private:
  struct Impl;
  explicit ScriptConverter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The process-wide converter into `target`, built on first use and kept;
// null for kStored or when OpenCC's data cannot be loaded (the text is then
// shown as stored). Safe to call from any thread.
const ScriptConverter* script_converter(ScriptChoice target);

// The text in that script through the process-wide converter; the text
// itself for kStored or when there is no converter.
std::u16string in_script(std::u16string_view text, ScriptChoice choice);

// Whether c may take part in a conversion: an ideograph of the BMP blocks
// (extension A, the unified block, the compatibility block). Supplementary
// ideographs stay as stored: none of them folds, so none may change.
bool is_convertible_unit(char16_t c);

}  // namespace corvel
