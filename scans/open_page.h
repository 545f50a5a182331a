#pragma once
// Opening a scan page: which reader, with which arguments, or the embedded
// pane, or the image-book reader's profile. The decision is a plain plan
// that the window carries out (QProcess::startDetached(program, arguments),
// or the pane), so it can be checked without starting anything.
#include <string>
#include <vector>

#include "scans/reader_config.h"

namespace corvel {

// The reader chosen for a family: the selected list entry, or the default
// reader (-1). The selected index is clamped into [-1, list size - 1] and
// stored back, as the settings dialog expects after a removal.
struct ChosenReader {
  std::string path;
  std::string second_field;  // template, or for image books the version text
};
ChosenReader choose_reader(ReaderConfig& config, ReaderFamily family);

struct OpenPagePlan {
  enum class Action {
    kNothing,      // an extension no reader handles, or a reader that needs a profile it cannot take
    kStartReader,  // start `program` with `arguments`
    kEmbedded,     // show `file` at `page` in the embedded pane
    kProfile,      // write `profile_bytes` to `profile_path`, then start `program` without arguments
  };
  Action action = Action::kNothing;
  ReaderFamily family = ReaderFamily::kPdf;
  std::string program;
  std::string parameters;               // build_parameters, for display and logs
  std::vector<std::string> arguments;   // what the reader receives
  std::string file;                     // the file opened (for "_pdg": the page file)
  std::string page;
  std::string profile_path;
  std::string profile_bytes;
};

// open_page(file, page) as a plan. `file` is a native path; `page` a decimal
// page, possibly after a front-matter marker ("-封面-3"), or "".
OpenPagePlan plan_open_page(ReaderConfig& config, const std::string& file, const std::string& page);

// The page file of a book of page images: "x/卷1._pdg" page "7" →
// "x/卷1/000007.pdg"; page "" is page 1.
std::string pdg_page_file(const std::string& pdg_folder_file, const std::string& page);

// The image-book reader's profile: reader path without extension + ".rld",
// and its lines in code page 936 with CRLF line ends. `version_text` is the
// image-book family's chosen reader's second field.
std::string viewer_profile_path(const std::string& reader_path);
std::string viewer_profile_bytes(const std::string& file, const std::string& page, const std::string& version_text);
// Writes the profile (atomically); false when it cannot be written.
bool write_viewer_profile(const std::string& reader_path, const std::string& file, const std::string& page,
                          const std::string& version_text);

}  // namespace corvel
