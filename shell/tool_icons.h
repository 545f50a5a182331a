#pragma once
// The tool bar's images: the desktop icon theme's where it has one for the
// command, otherwise drawn by the program at 16 by 16 (and twice that for
// dense screens), their lines in the palette's text colour so that they
// show on a dark tool bar too; Qt derives the disabled look from them.
#include <QIcon>
#include <QPalette>

namespace corvel {

// The image of a command's tool-bar button for a tool bar of that palette;
// a null icon for a command that has no button.
QIcon tool_icon(int command, const QPalette& palette);

}  // namespace corvel
