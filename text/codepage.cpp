#include "codepage.h"

#include <unicode/ucnv.h>

#include <memory>

namespace corvel {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Converters are stateful, so each thread keeps its own pair.
UConverter* converter_for(int codepage) {
  thread_local Converter cp936, cp950;
  Converter& slot = codepage == 950 ? cp950 : cp936;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(ucnv_open(codepage == 950 ? "windows-950-2000" : "windows-936-2000", &status));
    if (U_FAILURE(status)) slot.reset();
  }
  if (slot) ucnv_reset(slot.get());
  return slot.get();
}

}  // namespace

std::u16string decode_codepage(int codepage, std::string_view bytes) {
  UConverter* cnv = converter_for(codepage);
  if (!cnv || bytes.empty()) return {};
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(cnv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {

bool encode_with_icu(int codepage, std::u16string_view one_char, std::string& out) {
  out.clear();
  UConverter* cnv = converter_for(codepage);
  if (!cnv || one_char.empty()) return false;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFallback(cnv, false);
  ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return false;
  char buf[16];
  int32_t n = ucnv_fromUChars(cnv, buf, sizeof buf, one_char.data(), static_cast<int32_t>(one_char.size()), &status);
  if (U_FAILURE(status) || n <= 0) return false;
  out.assign(buf, static_cast<size_t>(n));
  return true;
}

// The RTF of a long text encodes every character; asking ICU each time is
// most of the cost, so single units are remembered. An entry holds the byte
// count in its top byte and up to two bytes below; 0 is not yet asked,
// kUnmappable is a unit the code page has no exact mapping for.
constexpr uint32_t kUnmappable = 0xFFFFFFFF;

uint32_t* unit_cache(int codepage) {
  thread_local std::unique_ptr<uint32_t[]> cp936, cp950;
  std::unique_ptr<uint32_t[]>& slot = codepage == 950 ? cp950 : cp936;
  if (!slot) slot = std::make_unique<uint32_t[]>(0x10000);
  return slot.get();
}

}  // namespace

bool encode_codepage_char(int codepage, std::u16string_view one_char, std::string& out) {
  if (one_char.size() != 1) return encode_with_icu(codepage, one_char, out);
  uint32_t& entry = unit_cache(codepage)[one_char[0]];
  if (entry == 0) {
    if (!encode_with_icu(codepage, one_char, out) || out.size() > 2) {
      // Longer encodings are not remembered; code pages 936 and 950 have none.
      if (!out.empty() && out.size() > 2) return true;
      entry = kUnmappable;
    } else {
      entry = (static_cast<uint32_t>(out.size()) << 24) | (static_cast<unsigned char>(out[0]) << 8) |
              (out.size() > 1 ? static_cast<unsigned char>(out[1]) : 0u);
    }
  }
  out.clear();
  if (entry == kUnmappable) return false;
  out += static_cast<char>((entry >> 8) & 0xFF);
  if ((entry >> 24) > 1) out += static_cast<char>(entry & 0xFF);
  return true;
}

}  // namespace corvel
