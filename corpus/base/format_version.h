#pragma once
// The versions a reader of a stored format knows. Every format starts with
// a version number; its reader accepts the versions from the oldest it
// reads field by field to the current one its writer writes, and refuses
// the others the same way: a file of an older version it has dropped, or
// of a newer one it cannot know, is not read at all.
#include <cstdint>

namespace corvel {

struct FormatVersions {
  uint32_t oldest;
  uint32_t current;
  constexpr bool known(uint32_t version) const { return version >= oldest && version <= current; }
};

}  // namespace corvel
