#pragma once
// Pair files built in the background for indexes that came without one (a
// data folder from elsewhere, or from an older builder): written beside the
// posting file when its folder can be written, else in the cache folder
// (pair_file_paths.h), atomically, one build per index per process. Only a
// long-running process asks for them (the window): a short one would end
// before the build does.
#include <string>

namespace corvel {

class TextIndex;

// Whether this process builds missing pair files (off unless turned on).
void set_pair_files_built_in_background(bool on);

// Called with an index just opened: starts a build when it has no pair file
// and none is being built. The build opens the index files on its own.
void build_pair_file_in_background_if_missing(const TextIndex& index, const std::string& word_file,
                                              const std::string& posting_file);

// The same for an index whose pair file was found damaged: built again
// even when this process built one before.
void rebuild_pair_file_in_background(const TextIndex& index, const std::string& word_file,
                                     const std::string& posting_file);

// The path of a pair file built for the posting file since the last call
// (then forgotten), empty when none is ready.
std::string take_built_pair_file(const std::string& posting_file);

}  // namespace corvel
