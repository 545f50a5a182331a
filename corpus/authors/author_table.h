#pragma once
// Authors grouped by dynasty, each with the lines attributed to them, and the
// fixed table of people who appear under two names.
#include <string>
#include <vector>

#include "text/element.h"

namespace corvel {

struct AuthorEntry {
  std::u16string name;
  std::vector<TLine*> lines;  // ascending line index; null for a stored reference that named no line
};

struct DynastyEntry {
  std::u16string name;
  std::vector<AuthorEntry> authors;
};

struct AuthorTable {
  std::vector<DynastyEntry> dynasties;
};

struct AuthorAlias {
  std::u16string first;
  std::u16string second;
  std::vector<TLine*> lines;  // lines of every author whose name contains `second`
};

// Three pairs of names of one person, each entered in both directions.
class AuthorAliasMap {
 public:
  AuthorAliasMap();
  const std::vector<AuthorAlias>& entries() const { return entries_; }
  // Collects, for every entry, the lines of every author (in any dynasty)
  // whose name contains the entry's second name.
  void rebuild(const AuthorTable& table);

 private:
  std::vector<AuthorAlias> entries_;
};

}  // namespace corvel
