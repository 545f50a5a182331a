#pragma once
// What is wrong with the data folder, file by file, in words for the user:
// what start-up shows in its dialog and status pane, so that a damaged or
// missing file is never met with an empty window that looks sound.
#include <string>
#include <vector>

namespace corvel {

struct DataProblem {
  std::string file;  // full path
  std::string what;  // why it cannot be used (UTF-8)
};

// The index pair of the catalogue at catalogue_path with the given suffix
// ("" full text, "Title", "Author"), opened as a search would open it.
// Appends a problem when it is missing, not a regular file, of an unknown
// version, without entries or damaged; nothing when it opens.
void check_index_pair(const std::string& catalogue_path, const std::string& suffix,
                      std::vector<DataProblem>& problems);

}  // namespace corvel
