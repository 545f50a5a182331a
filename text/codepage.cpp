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

bool encode_codepage_char(int codepage, std::u16string_view one_char, std::string& out) {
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

}  // namespace corvel
