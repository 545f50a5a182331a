/*
 * Turns catalogue elements and author tables into JSON values and writes the finished document to
 * standard output. Elements refer to each other by [kind, index] pairs, so linked structures can
 * be printed without following the links. Strings pass through text, which makes them UTF-8 before
 * they enter a document.
 */
#include "cli/json_out.h"

#include <cstdint>
#include <cstdio>

#include "text/utf16.h"

namespace corvel::cli {

nlohmann::ordered_json text(const std::u16string& s) { return to_utf8(s); }

// Both numbers are cast to unsigned 32 bits, so an index held as -1 would print as 4294967295.
nlohmann::ordered_json child_pair(const ChildRef& ref) {
  return nlohmann::ordered_json::array({static_cast<uint32_t>(ref.kind), static_cast<uint32_t>(ref.index)});
}

nlohmann::ordered_json children(const TElement& e) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const ChildRef& ref : e.children()) out.push_back(child_pair(ref));
  return out;
}

nlohmann::ordered_json parent(const TElement& e) {
  const TElement* p = e.parent();
  if (!p) return nullptr;
  return nlohmann::ordered_json::array({p->kind(), p->index()});
}

nlohmann::ordered_json author_table(const AuthorTable& table) {
  using json = nlohmann::ordered_json;
  json out = json::array();
  for (const DynastyEntry& d : table.dynasties) {
    json authors = json::array();
    for (const AuthorEntry& a : d.authors) {
      json lines = json::array();
      // A null line pointer is kept as null and not skipped, so the later lines keep their places
      // in the array.
      for (const TLine* l : a.lines) lines.push_back(l ? json(l->index()) : json(nullptr));
      authors.push_back({{"name", text(a.name)}, {"lines", lines}});
    }
    out.push_back({{"dynasty", text(d.name)}, {"authors", authors}});
  }
  return out;
}

void print(const nlohmann::ordered_json& j) {
  // An indent of -1 puts the document on one line. The replace handler writes U+FFFD for bytes
  // that are not valid UTF-8, where the default handler would throw.
  std::string s = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  s += '\n';
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

}  // namespace corvel::cli
