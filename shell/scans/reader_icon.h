#pragma once
// The icon of a reader program, for the reader settings dialog: the icon
// its desktop entry names, else the icon theme's icon of its name, else the
// theme's generic program icon; a null icon when none is found.
#include <QIcon>
#include <QString>

namespace corvel {

QIcon reader_icon(const QString& executable);

}  // namespace corvel
