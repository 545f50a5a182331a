#include "shell/script_choice.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace corvel {
namespace {

ScriptChoice g_choice = ScriptChoice::kStored;

// Built once: creating a transform parses its rules.
icu::Transliterator* transform(ScriptChoice choice) {
  static std::unique_ptr<icu::Transliterator> to_traditional, to_simplified;
  static bool made = false;
  if (!made) {
    made = true;
    UErrorCode status = U_ZERO_ERROR;
    to_traditional.reset(icu::Transliterator::createInstance("Hans-Hant", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) to_traditional.reset();
    status = U_ZERO_ERROR;
    to_simplified.reset(icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) to_simplified.reset();
  }
  return choice == ScriptChoice::kTraditional ? to_traditional.get() : to_simplified.get();
}

bool may_convert(char16_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Each direction's answers, filled as characters are first met: a pane
// holds a few thousand distinct characters, each converted once.
struct UnitTable {
  std::array<char16_t, 0x10000> to{};
  std::array<bool, 0x10000> known{};
};

UnitTable& table(ScriptChoice choice) {
  static UnitTable traditional, simplified;
  return choice == ScriptChoice::kTraditional ? traditional : simplified;
}

}  // namespace

ScriptChoice display_script() { return g_choice; }
void set_display_script(ScriptChoice choice) { g_choice = choice; }

char16_t script_unit(char16_t c, ScriptChoice choice) {
  if (choice == ScriptChoice::kStored || !may_convert(c)) return c;
  UnitTable& t = table(choice);
  if (!t.known[c]) {
    t.known[c] = true;
    t.to[c] = c;
    if (icu::Transliterator* tr = transform(choice)) {
      icu::UnicodeString u(c);
      tr->transliterate(u);
      if (u.length() == 1 && !U16_IS_SURROGATE(u.charAt(0))) t.to[c] = u.charAt(0);
    }
  }
  return t.to[c];
}

std::u16string in_script(std::u16string_view s, ScriptChoice choice) {
  std::u16string out(s);
  if (choice == ScriptChoice::kStored) return out;
  for (char16_t& c : out) c = script_unit(c, choice);
  return out;
}

}  // namespace corvel
