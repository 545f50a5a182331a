#pragma once
// The caption a catalogue element shows in the tree: its name, "(缺)" for a
// book whose first volume is missing, in traditional characters.
#include <string>
#include <string_view>

namespace corvel {

class TElement;

// Simplified → traditional through ICU's "Hans-Hant" transform; the text
// comes back unchanged when ICU cannot build the transform.
std::u16string to_traditional(std::u16string_view s);

// `traditional_script`: the directory is already written wholly in
// traditional characters, so the name is shown as it stands.
std::u16string element_caption(const TElement& e, bool traditional_script);

}  // namespace corvel
