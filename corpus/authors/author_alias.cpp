#include "corpus/authors/author_table.h"

#include <array>
#include <utility>

namespace corvel {

namespace {
// People of the corpus named differently by its two Tang editions: the 御定
// edition gives the emperor's or ruler's personal name, the other his title
// (李世民 / 太宗皇帝 share 83 poem titles there, 李隆基 / 明皇帝 54,
// 李煜 / 後主煜 34).
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 3> kAliasPairs = {{
    {u"李世民", u"太宗皇帝"},
    {u"李隆基", u"明皇帝"},
    {u"李煜", u"後主煜"},
}};
}  // namespace

AuthorAliasMap::AuthorAliasMap() {
  for (const auto& [a, b] : kAliasPairs) {
    entries_.push_back(AuthorAlias{a, b, {}});
    entries_.push_back(AuthorAlias{b, a, {}});
  }
}

void AuthorAliasMap::rebuild(const AuthorTable& table) {
  for (AuthorAlias& alias : entries_) {
    alias.lines.clear();
    for (const DynastyEntry& dynasty : table.dynasties) {
      for (const AuthorEntry& author : dynasty.authors) {
        if (author.name.find(alias.second) != std::u16string::npos) {
          alias.lines.insert(alias.lines.end(), author.lines.begin(), author.lines.end());
        }
      }
    }
  }
}

}  // namespace corvel
