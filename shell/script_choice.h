#pragma once
// The display setting 顯示簡體: the reading pane, the grids, the tree, the
// hits-in-context page, copies and citations show the stored characters,
// or every character in its traditional or its simplified form, all through
// the one converter of each direction (chars/script_converter.h), so that
// every pane shows the same characters for the same stored ones.
//
// The choice is process-wide, like the reading fonts, and belongs to the
// user-interface thread.
#include <string>
#include <string_view>

#include "chars/script_converter.h"

namespace corvel {

ScriptChoice display_script();
void set_display_script(ScriptChoice choice);

// In the chosen display script.
inline std::u16string in_display_script(std::u16string_view s) { return in_script(s, display_script()); }

}  // namespace corvel
