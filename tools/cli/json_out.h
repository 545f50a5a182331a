#pragma once
// JSON output shared by the subcommands: strings are written as UTF-8.
#include <nlohmann/json.hpp>
#include <string>

#include "corpus/authors/author_table.h"
#include "text/element.h"

namespace corvel::cli {

nlohmann::ordered_json text(const std::u16string& s);
// [kind, index] of a child reference as stored (also when it named nothing).
nlohmann::ordered_json child_pair(const ChildRef& ref);
nlohmann::ordered_json children(const TElement& e);
// [kind, index] of the element's parent, or null.
nlohmann::ordered_json parent(const TElement& e);
// [{"dynasty", "authors": [{"name", "lines": [line index or null]}]}]
nlohmann::ordered_json author_table(const AuthorTable& table);
// One JSON document on standard output, followed by a newline.
void print(const nlohmann::ordered_json& j);

}  // namespace corvel::cli
