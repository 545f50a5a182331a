#pragma once
// Writes the index pairs of a whole catalogue beside it, in
// folder(P)/index/ (created when missing), for the data-folder builders.
//
//  - full text (stem.wdx/.ndx): one text per line whose column 2 holds a
//    positive block number; the source is that block of the line's book
//    text file (data folder + "/" + book name + ".sdt");
//  - title (stemTitle.*): every line, from its title column;
//  - author (stemAuthor.*): every line, its authors as the author parser
//    reads the author column, joined with "_".
// The text id is always the line's index. A line whose book text file or
// block cannot be read contributes nothing to the full-text index and is
// counted in `missing_texts`. False (with a message in *error when given)
// when an index cannot be written.
#include <string>

namespace corvel {

class DirBase;
class TLine;

struct IndexBuildReport {
  int full_texts = 0;
  int missing_texts = 0;
  int titles = 0;
  int author_lines = 0;
};

bool build_full_text_index(const DirBase& catalogue, IndexBuildReport* report = nullptr, std::string* error = nullptr);
bool build_title_index(const DirBase& catalogue, IndexBuildReport* report = nullptr, std::string* error = nullptr);
bool build_author_index(const DirBase& catalogue, IndexBuildReport* report = nullptr, std::string* error = nullptr);
// All three.
bool build_catalogue_indexes(const DirBase& catalogue, IndexBuildReport* report = nullptr,
                             std::string* error = nullptr);

// The 1-based block number a line's column 2 holds; 0 when it holds none.
int block_number_of(const TLine& line);

}  // namespace corvel
