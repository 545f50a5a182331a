/*
 * Holds the script choice in one plain global, which starts at kStored.
 */
#include "shell/script_choice.h"

namespace corvel {
namespace {

ScriptChoice g_choice = ScriptChoice::kStored;

}  // namespace

ScriptChoice display_script() { return g_choice; }
void set_display_script(ScriptChoice choice) { g_choice = choice; }

}  // namespace corvel
