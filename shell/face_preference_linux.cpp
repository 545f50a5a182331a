// fontconfig's sort for "serif" in the charset's language.
#include <fontconfig/fontconfig.h>

#include <QString>

#include "render/fonts.h"
#include "shell/face_preference.h"

namespace corvel {

std::vector<std::u16string> preferred_serif_faces(uint8_t charset) {
  const char* lang = charset == kCharsetGb2312 ? "zh-cn" : charset == kCharsetBig5 ? "zh-tw" : nullptr;
  std::vector<std::u16string> faces;
  if (!lang || !FcInit()) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  // fontconfig expects both substitutions before a sort: first the configuration's rules, which
  // bring in the desktop's preferences, then the defaults for whatever is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcTrue trims the list: fonts adding no characters beyond those sorted ahead of them are left
  // out.
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  if (sorted) {
    for (int i = 0; i < sorted->nfont; ++i) {
      FcChar8* family = nullptr;
      // The string belongs to the font's pattern: it is not freed here, and is copied before the
      // set is destroyed.
      if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
      std::u16string name = QString::fromUtf8(reinterpret_cast<const char*>(family)).toStdU16String();
      bool seen = false;
      // Several styles of one family repeat its name; keeping the first preserves the order.
      for (const std::u16string& f : faces) seen = seen || f == name;
      if (!seen) faces.push_back(std::move(name));
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return faces;
}

}  // namespace corvel
