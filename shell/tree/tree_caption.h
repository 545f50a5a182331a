#pragma once
// The caption a catalogue element shows in the tree: its name, "(缺)" for a
// book whose first volume is missing. The tree shows it in the display
// script (shell/script_choice.h) like every other pane.
#include <string>

namespace corvel {

class TElement;

std::u16string element_caption(const TElement& e);

}  // namespace corvel
