#pragma once
// The head of a catalogue file, up to its number of lines: what a search
// from the command line needs to check an index against its catalogue,
// without making the hundreds of thousands of lines (and their values) the
// loader makes. The records before the lines are walked with the loader's
// checks (every count against the bytes left) and dropped.
#include <cstdint>
#include <string>

namespace corvel {

struct CatalogueHead {
  uint32_t version = 0;
  int kind = 0;
  uint32_t columns = 0;
  uint32_t lines = 0;
};

// False, with out cleared, when the file is not a regular file (it is
// opened as every data file is, never waiting on a FIFO: regular_file.h),
// cannot be read up to its line count, has a version the loader refuses
// (kCatalogueVersions), or a count its bytes cannot hold: whatever the
// loader would refuse before the lines is refused here the same way.
bool read_catalogue_head(const std::string& path, CatalogueHead& out);

}  // namespace corvel
