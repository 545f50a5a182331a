#include "cli/arguments.h"

#include <climits>
#include <cstdio>

#include "cli/commands.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

// The offset of the first byte that does not start or continue a well-formed
// UTF-8 sequence (overlong forms, surrogates and values above U+10FFFF
// included); npos when the whole word is valid.
size_t first_invalid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t c;
    if (b < 0x80) { ++i; continue; }
    if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; }
    else return i;
    if (i + len > s.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return i;
      c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += len;
  }
  return std::string::npos;
}

}  // namespace

int parse_decimal(const std::string& option, const std::string& word, const std::string& what) {
  long long value = 0;
  bool ok = !word.empty() && word.size() <= 10;
  for (char ch : word) {
    if (ch < '0' || ch > '9') {
      ok = false;
      break;
    }
    value = value * 10 + (ch - '0');
  }
  if (!ok || value > INT_MAX) throw CommandError(option + " needs " + what + " (digits only), not '" + word + "'");
  return static_cast<int>(value);
}

int parse_line_index(const std::string& option, const std::string& word) {
  return parse_decimal(option, word, "a line index");
}

std::u16string term_from_argument(const std::string& option, const std::string& word) {
  const size_t bad = first_invalid_utf8(word);
  if (bad != std::string::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(word[bad]));
    throw CommandError(option + " is not valid UTF-8: byte " + byte + " at offset " + std::to_string(bad));
  }
  return from_utf8(word);
}

void note_option(std::set<std::string>& seen, const std::string& option) {
  if (!seen.insert(option).second) throw CommandError(option + " given more than once");
}

}  // namespace corvel::cli
