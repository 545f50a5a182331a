#pragma once
// Messages and query text put together from pieces, without the
// literal-plus-temporary form that draws a false warning from GCC 12.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvel {

inline std::u16string joined(std::initializer_list<std::u16string_view> parts) {
  std::u16string out;
  for (std::u16string_view p : parts) out.append(p);
  return out;
}

inline std::u16string decimal_text(uint64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace corvel
