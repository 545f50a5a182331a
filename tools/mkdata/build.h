#pragma once
// Turns the corpus model into a complete data folder.
#include <string>

#include "tools/mkdata/edition_layout.h"
#include "tools/mkdata/markup.h"
#include "tools/mkdata/model.h"
#include "tools/mkdata/progress.h"

namespace corvel::mkdata {

struct BuildOptions {
  std::string out;              // the folder being filled (empty, created by the caller)
  std::string font_script;      // make_font.py
  std::vector<std::string> font_sources;  // fonts tried in turn for the supplementary glyphs
};

struct BuildFigures {
  size_t parts = 0, books = 0, lines = 0, texts = 0, author_lines = 0;
  size_t characters = 0;        // index units of the full-text index
  size_t supplementary = 0, glyphs_in_font = 0;
  size_t variants = 0;
};

// What the sample scans are printed from: every book's printed lines, its
// page count and the editions' layout (the one the scan references use).
struct PrintedBooks {
  std::vector<std::u16string> names;
  std::vector<int> pages;
  std::vector<std::vector<PrintedLine>> lines;  // filled only when asked for
  std::vector<EditionLayout> layouts;
};

// Throws WriteError (data_writer.h) when a file cannot be written and
// std::runtime_error when the font step fails. The corpus is taken by value
// so that each book's texts can be released once they are written.
// With `printed`, the books' printed lines are kept there for the scans.
BuildFigures build_data_folder(Corpus corpus, const BuildOptions& options, Progress& progress,
                               PrintedBooks* printed = nullptr);

}  // namespace corvel::mkdata
