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
#include "corpus/data_folder/data_folder.h"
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

}  // namespace

int run_page(const Arguments& args) {
  const char* usage = "usage: corvel-cli page --data DIR --line L --edition E";
  std::string folder;
  long line = -1, edition = -1;
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) throw CommandError(usage);
    const std::string& flag = args[i];
    const std::string& value = args[i + 1];
    if (flag == "--data") folder = value;
    else if (flag == "--line") line = parse_line_index(flag, value);
    else if (flag == "--edition") edition = parse_decimal(flag, value, "an edition number");
    else throw CommandError(usage);
    note_option(seen, flag);
  }
  if (folder.empty() || line < 0 || edition < 0) throw CommandError(usage);
  if (edition >= kEditionCount) throw CommandError("--edition is 0, 1 or 2");

  set_data_folder(folder);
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

int run_reader_args(const Arguments& args) {
  const char* usage =
      "usage: corvel-cli reader-args --template T --file F --page P [--family pdf|djvu|caj|image]";
  std::string template_text, file, page, family;
  bool have_file = false;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) throw CommandError(usage);
    const std::string& flag = args[i];
    const std::string& value = args[i + 1];
    if (flag == "--template") template_text = value;
    else if (flag == "--file") file = value, have_file = true;
    else if (flag == "--page") page = value;
    else if (flag == "--family") family = value;
    else throw CommandError(usage);
  }
  if (!have_file) throw CommandError(usage);
  if (family.empty()) {
    const std::string ext = file_extension(file);
    family = ext == "caj" ? "caj" : (ext == "pdg" || ext == "_pdg" || ext == "uvz" || ext == "zip") ? "image" : "pdf";
  }
  if (family != "pdf" && family != "djvu" && family != "caj" && family != "image") throw CommandError(usage);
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

}  // namespace corvel::cli
