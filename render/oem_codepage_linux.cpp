// The OEM code page of a Linux desktop, read from its locale: the Chinese
// locales map to the code pages the system knows by name; everything else
// answers like a Western Windows system, which sends the default-face choice
// to the installed Chinese faces.
#include <clocale>
#include <cstdlib>
#include <string_view>

#include "render/fonts.h"

namespace corvel {
namespace {

std::string_view locale_name() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  return current ? current : "";
}

}  // namespace

std::optional<unsigned> query_oem_code_page() {
  const std::string_view name = locale_name();
  if (name.starts_with("zh_TW") || name.starts_with("zh_HK") || name.starts_with("zh_MO")) return kCodePageBig5;
  if (name.starts_with("zh")) return kCodePageGbk;
  return 437;
}

}  // namespace corvel
