#pragma once
// The tool bar's images, drawn by the program at 16 by 16 (and twice that
// for dense screens); Qt derives the disabled look from them.
#include <QIcon>

namespace corvel {

// The image of a command's tool-bar button; a null icon for a command that
// has no button.
QIcon tool_icon(int command);

}  // namespace corvel
