#include "cli/json_out.h"

#include <cstdint>
#include <cstdio>

#include "text/utf16.h"

namespace corvel::cli {

nlohmann::ordered_json text(const std::u16string& s) { return to_utf8(s); }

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

void print(const nlohmann::ordered_json& j) {
  std::string s = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  s += '\n';
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

}  // namespace corvel::cli
