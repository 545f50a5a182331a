#include "render/rtf_escape.h"

#include "text/codepage.h"

namespace corvel {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void append_unicode_escape(std::string& out, char16_t unit) {
  out += "\\u";
  out += std::to_string(static_cast<unsigned>(unit));  // unsigned: 0..65535
  out += "\\'3f";
}

}  // namespace

void append_hex(std::string& out, std::string_view bytes) {
  out.reserve(out.size() + bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
  }
}

std::string escape_run_text(std::u16string_view text, int codepage) {
  if (codepage != kCodePageBig5) codepage = kCodePageGbk;
  std::string out;
  out.reserve(text.size() * 8);
  std::string encoded;
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    size_t len = 1;
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) len = 2;
    const std::u16string_view one = text.substr(i, len);
    i += len;

    if (c == u'\n') {
      out += "\\par \n";
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c >= 0x80 || c == u'{' || c == u'}' || c == u'\\') {
      // Windows' converter would answer the default character "?" for a
      // character it cannot map; ours says so directly.
      if (!encode_codepage_char(codepage, one, encoded) || encoded.empty() || encoded[0] == '?') {
        for (char16_t unit : one) append_unicode_escape(out, unit);
      } else {
        for (unsigned char b : encoded) {
          out += "\\'";
          out += kHexDigits[b >> 4];
          out += kHexDigits[b & 0x0F];
        }
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace corvel
