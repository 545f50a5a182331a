// corvel-cli authors --data DIR: the author table of DIR's author catalogue
// as start-up leaves it, loaded from the author index cache when that is
// newer than the catalogue, otherwise built from the lines (and the cache
// written, so the command changes DIR/base like a start-up does).
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/data_folder/built_together.h"
#include "corpus/data_folder/data_folder.h"
#include "corpus/catalogue/dir_base.h"

namespace corvel::cli {

namespace {

int print_authors(std::string folder) {
  if (folder.empty()) folder = default_data_folder();
  const std::string catalogue = author_catalogue_file(in_folder(folder, "Veltar.sdc"));
  ensure_base_folder(folder);  // as start-up does; without it the cache cannot be written
  DDir dir;
  if (!dir.open(catalogue)) throw CommandError("cannot read catalogue " + catalogue + ": " + dir.open_error());
  // Another folder's author catalogue names other lines of the corpus: its
  // table is not this corpus's.
  const std::string corpus_path = in_folder(folder, "Veltar.sdc");
  FolderAgreement agreement = check_by_manifest(corpus_path);
  if (!agreement.manifest_trusted) {
    DDir corpus;
    if (corpus.open(corpus_path)) check_by_formats(corpus, &dir, agreement);
  }
  if (!agreement.authors_foreign.empty()) throw CommandError(agreement.authors_foreign + " (" + folder + ")");
  switch (dir.load_or_build()) {
    case AuthorTableOrigin::kLoadedFromCache:
    case AuthorTableOrigin::kBuiltAndCached:
      break;
    case AuthorTableOrigin::kBuiltCacheNotWritten:
      std::fprintf(stderr, "corvel-cli authors: built; the cache %s could not be written\n",
                   author_cache_file(catalogue).c_str());
      break;
    case AuthorTableOrigin::kLeftUnchanged:
      std::fprintf(stderr, "corvel-cli authors: the cache %s is unreadable or too old; showing the stored table\n",
                   author_cache_file(catalogue).c_str());
      break;
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["authors"] = author_table(dir.author_table());
  print(out);
  return 0;
}

}  // namespace

Run declare_authors(CLI::App& command) {
  auto folder = std::make_shared<std::string>();
  add_data_option(command, *folder);
  return [folder] { return print_authors(*folder); };
}

}  // namespace corvel::cli
