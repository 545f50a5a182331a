// The catalogue's author table: built from its lines or loaded from its
// author index cache, by the functions of author_build and author_cache.
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"

namespace corvel {

AuthorSource DirBase::author_source(std::vector<TLine*>& lines) const {
  lines.clear();
  lines.reserve(lines_.size());
  for (TLine* line : lines_) lines.push_back(line);
  return AuthorSource{lines, AuthorRules{author_column_, static_cast<AuthorMode>(author_mode_),
                                         static_cast<YearsMode>(years_mode_)}};
}

void DirBase::build_author_table() {
  std::vector<TLine*> lines;
  corvel::build_author_table(author_source(lines), author_table_, author_aliases_);
}

AuthorTableOrigin DirBase::load_or_build() {
  std::vector<TLine*> lines;
  const AuthorTableOrigin origin = corvel::load_or_build(author_source(lines), path_, author_cache_file(path_),
                                                         author_table_, author_aliases_);
  // Every line's author value was read (the cache's stamp hashes them):
  // the pages need not stay with the process.
  mapped_file_.release_pages();
  return origin;
}

std::vector<TLine*> DirBase::lines_of_author(std::u16string_view name) const {
  return corvel::lines_of_author(author_table_, author_aliases_, name);
}

}  // namespace corvel
