#pragma once
// The display setting 顯示簡體: the reading pane, the grids and the tree show
// the stored characters, or every character in its traditional or its
// simplified form. A character is converted only when its converted form is
// again one UTF-16 unit, so every position in a text (hits, notes, line
// labels) stays where it was; a character that would become two, or none,
// stays as it is. Surrogate pairs are never converted.
//
// The choice is process-wide, like the reading fonts, and belongs to the
// user-interface thread.
#include <string>
#include <string_view>

namespace corvel {

enum class ScriptChoice { kStored, kTraditional, kSimplified };

ScriptChoice display_script();
void set_display_script(ScriptChoice choice);

// One unit in the given script (through ICU's Hans-Hant and Hant-Hans
// transforms); c itself for kStored and whatever does not convert one to one.
char16_t script_unit(char16_t c, ScriptChoice choice);
std::u16string in_script(std::u16string_view s, ScriptChoice choice);
// In the chosen display script.
inline std::u16string in_display_script(std::u16string_view s) { return in_script(s, display_script()); }

}  // namespace corvel
