#pragma once
// What the font dialog and the settings ask of the fonts installed on this
// machine, from Qt's font database.
#include <QString>
#include <cstdint>
#include <vector>

#include "render/fonts.h"

namespace corvel {

// Every installed face once, in the database's order; a face the database
// counts as a symbol face carries the symbol charset (2), any other the
// default charset (1).
std::vector<TEnumeratedFace> installed_faces();

// The character sets a face exists in, in the order a font enumeration
// reports them: the code-page bits of the face's OS/2 table from the lowest
// up, or, for a face without one, the writing systems the database lists
// for it. Empty for a face that is not installed.
std::vector<uint8_t> charsets_of_face(const QString& family);

bool is_face_installed(const std::u16string& face);

// The face a font falls back to when its own is not installed: the
// default-face rule for the system's code page when that face is
// installed, else the rule's pick among the installed Chinese faces
// (through window). None when no Chinese face is installed either.
std::optional<TFaceChoice> installed_default_face(const TFontReferenceWindow& window);

}  // namespace corvel
