// corvel-cli authors --data DIR: the author table of DIR's author catalogue
// as start-up leaves it, loaded from the author index cache when that is
// newer than the catalogue, otherwise built from the lines (and the cache
// written, so the command changes DIR/base like a start-up does).
#include <nlohmann/json.hpp>

#include <cstdio>

#include "cli/commands.h"
#include "cli/json_out.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/data_folder/data_folder.h"
#include "corpus/catalogue/dir_base.h"

namespace corvel::cli {

int run_authors(const Arguments& args) {
  const bool given = args.size() == 2 && args[0] == "--data";
  if (!given && !args.empty()) throw CommandError("usage: corvel-cli authors [--data DIR]");
  const std::string folder = given ? args[1] : default_data_folder();
  const std::string catalogue = author_catalogue_file(in_folder(folder, "Veltar.sdc"));
  set_data_folder(folder);
  ensure_base_folder();  // as start-up does; without it the cache cannot be written
  DDir dir;
  if (!dir.open(catalogue)) throw CommandError("cannot read catalogue " + catalogue + ": " + dir.open_error());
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

}  // namespace corvel::cli
