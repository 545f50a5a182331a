#include "shell/tree/tree_caption.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "text/element.h"

namespace corvel {
namespace {

// Built once: creating a transliterator parses its rules, far too slow to
// repeat for every caption of a large tree.
icu::Transliterator* simplified_to_traditional() {
  static std::unique_ptr<icu::Transliterator> t = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance("Hans-Hant", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return t.get();
}

}  // namespace

std::u16string to_traditional(std::u16string_view s) {
  icu::Transliterator* t = simplified_to_traditional();
  if (!t || s.empty()) return std::u16string(s);
  icu::UnicodeString u(s.data(), static_cast<int32_t>(s.size()));
  t->transliterate(u);
  return std::u16string(u.getBuffer(), static_cast<size_t>(u.length()));
}

std::u16string element_caption(const TElement& e, bool traditional_script) {
  std::u16string caption = e.name();
  if (e.kind() == kBookKind) {
    const auto& book = static_cast<const TBook&>(e);
    if (book.entry_count() > 0 && book.entry(0).missing) caption += u"(缺)";
  }
  return traditional_script ? caption : to_traditional(caption);
}

}  // namespace corvel
