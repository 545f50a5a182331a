#pragma once
// The colours a hit is drawn in by the lists that show hits (the hits in
// context and the result grid), in the Windows layout (red in the low byte):
// one look for a hit in the body and one for a hit in a title or an author
// line, whichever list shows it. The lists draw the hit's text dark on
// these pale grounds in a dark palette too.
#include <cstdint>

namespace corvel {

inline constexpr uint32_t kListHitText = 0x0000b0;         // dark red
inline constexpr uint32_t kListHitBack = 0xc0f4ff;         // pale yellow
inline constexpr uint32_t kListHeadingHitBack = 0xf0e0d0;  // pale blue: in a title or an author line

}  // namespace corvel
