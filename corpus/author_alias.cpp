#include "author_table.h"

#include <array>
#include <utility>

namespace corvel {

namespace {
// People of the corpus who are named by personal name in one edition and by
// temple title in the other.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 3> kAliasPairs = {{
    {u"李世民", u"唐太宗"},
    {u"李隆基", u"唐玄宗"},
    {u"武則天", u"則天皇后"},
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
