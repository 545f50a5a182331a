// corvel-cli page --data DIR --line L --edition E: the scan file and page
// that opening edition E at catalogue line L gives, after walking the
// edition folders that DIR/base/Veltar.sds names (the settings file is only
// read here).
//
// corvel-cli reader-args --template T --file F --page P [--family F]: the
// parameter string and the argument list a reader is started with.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "corpus/base/catalogue_paths.h"
#include "scans/catalogue_editions.h"
#include "scans/reader_command.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

// A mapping that fails: the system's message when it has one, else the reason.
int mapping_failed(const std::u16string& message, const std::string& reason) {
  std::fprintf(stderr, "corvel-cli page: %s\n", message.empty() ? reason.c_str() : to_utf8(message).c_str());
  return 2;
}

struct PageOptions {
  std::string folder;
  int line = -1, edition = -1;
};

int page(const PageOptions& options) {
  const std::string& folder = options.folder;
  const int line = options.line, edition = options.edition;
  const std::string catalogue_path = in_folder(folder, "Veltar.sdc");
  DDir catalogue;
  if (!catalogue.open(catalogue_path)) throw CommandError("cannot read catalogue " + catalogue_path);
  if (line >= catalogue.line_count())
    throw CommandError("line " + std::to_string(line) + " is not in the catalogue (it has " +
                       std::to_string(catalogue.line_count()) + " lines)");
  CatalogueEditions editions(catalogue);
  editions.read_volume_list(volume_list_file(folder));
  std::string error;
  if (!editions.load_settings(&error))
    return mapping_failed({}, "no edition folders are set (" + edition_settings_file(catalogue_path) + ": " + error + ")");
  const WalkOutcome walk = editions.walk_folders(false);
  if (!walk.ok) return mapping_failed(walk.message, "");
  const PageLookup r = editions.edition_page(static_cast<int>(line), static_cast<int>(edition));
  if (!r.ok) return mapping_failed(r.message, r.reason);
  nlohmann::ordered_json out;
  out["file"] = r.file;
  out["page"] = r.page;
  out["printed_page"] = r.printed_page;
  print(out);
  return 0;
}

struct ReaderArgsOptions {
  std::string template_text, file, page, family;
};

int reader_args(ReaderArgsOptions options) {
  const std::string& file = options.file;
  const std::string& template_text = options.template_text;
  const std::string& page = options.page;
  std::string& family = options.family;
  if (family.empty()) {
    const std::string ext = file_extension(file);
    family = ext == "caj" ? "caj" : (ext == "pdg" || ext == "_pdg" || ext == "uvz" || ext == "zip") ? "image" : "pdf";
  }
  nlohmann::ordered_json out;
  if (family == "image") {
    // Image-book readers take the file alone.
    out["parameters"] = "\"" + file + "\"";
    out["argv"] = nlohmann::ordered_json::array({file});
  } else {
    out["parameters"] = build_parameters(template_text, file, page, family == "caj");
    out["argv"] = reader_arguments(template_text, file, page, family == "caj");
  }
  print(out);
  return 0;
}

}  // namespace

Run declare_page(CLI::App& command) {
  auto options = std::make_shared<PageOptions>();
  add_data_option(command, options->folder)->required();
  add_number_option(command, "--line", options->line, "a line index", 0, INT_MAX, "the catalogue line")->required();
  add_number_option(command, "--edition", options->edition, "an edition number", 0, kEditionCount - 1,
                    "the printed edition: 0, 1 or 2")
      ->required();
  return [options] { return page(*options); };
}

Run declare_reader_args(CLI::App& command) {
  auto options = std::make_shared<ReaderArgsOptions>();
  add_text_option(command, "--template", options->template_text, "T", "the reader's parameter template");
  add_text_option(command, "--file", options->file, "F", "the scan file")->required();
  add_text_option(command, "--page", options->page, "P", "the page to open");
  add_choice_option(command, "--family", options->family, {"pdf", "djvu", "caj", "image"},
                    "the reader's family (by default from the file's extension)");
  return [options] { return reader_args(*options); };
}

}  // namespace corvel::cli
