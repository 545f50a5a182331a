#include "chars/script_converter.h"

#include <opencc/Config.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/DictEntry.hpp>
#include <opencc/Exception.hpp>
#include <opencc/Segmentation.hpp>
#include <opencc/Segments.hpp>

#include <array>
#include <exception>
#include <vector>

#include "chars/traditional_preferences.h"
#include "text/fold.h"

namespace corvel {
namespace {

constexpr char16_t kFirstConvertible = 0x3400;
constexpr char16_t kLastConvertible = 0xFAFF;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code points of a UTF-8 string from OpenCC; a malformed byte becomes
// U+FFFD, which no check below accepts as a conversion.
void decode_utf8(const char* s, std::vector<char32_t>& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    const unsigned char b = *p;
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++p;
      continue;
    }
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++p;
    bool good = true;
    for (int k = 0; k < extra; ++k, ++p) {
      if ((*p >> 6) != 2) {
        good = false;
        break;
      }
      c = (c << 6) | (*p & 0x3F);
    }
    out.push_back(good ? c : 0xFFFD);
  }
}

}  // namespace

bool is_convertible_unit(char16_t c) {
  return (c >= kFirstConvertible && c <= 0x4DBF) || (c >= kFoldFirst && c <= kFoldLast) || (c >= 0xF900 && c <= kLastConvertible);
}

bool parse_script_choice(std::string_view word, ScriptChoice* choice) {
  if (word == "stored") *choice = ScriptChoice::kStored;
  else if (word == "traditional") *choice = ScriptChoice::kTraditional;
  else if (word == "simplified") *choice = ScriptChoice::kSimplified;
  else return false;
  return true;
}

const char* script_choice_name(ScriptChoice choice) {
  switch (choice) {
    case ScriptChoice::kTraditional: return "traditional";
    case ScriptChoice::kSimplified: return "simplified";
    default: return "stored";
  }
}

struct ScriptConverter::Impl {
  ScriptChoice target = ScriptChoice::kTraditional;
  opencc::ConverterPtr opencc;
  const TraditionalPreferences* preferences = nullptr;
  // Traditional direction: forms other characters fold to that OpenCC
  // turns into something else on their own.
  std::vector<bool> simplified_only = std::vector<bool>(0x10000);
  // The character conversion of every convertible unit, already held to the
  // length and search promises: what a character becomes on its own.
  std::array<char16_t, kLastConvertible - kFirstConvertible + 1> unit{};

  // What a character may show as instead of the candidate the dictionaries
  // gave: the candidate when it folds with the stored character, else the
  // direction's safe form.
  char16_t checked(char16_t stored, char32_t candidate) const {
    if (candidate < 0x10000 && is_convertible_unit(static_cast<char16_t>(candidate)) &&
        fold_unit(static_cast<char16_t>(candidate)) == fold_unit(stored))
      return static_cast<char16_t>(candidate);
    return target == ScriptChoice::kSimplified ? fold_unit(stored) : stored;
  }

  // Whether OpenCC's dictionaries list c among its own conversions (干 is
  // one of 干's traditional forms, 发 none of 发's).
  bool offers_itself(char16_t c) const {
    std::string key;
    append_utf8(key, c);
    for (const opencc::ConversionPtr& conversion : opencc->GetConversionChain()->GetConversions()) {
      const opencc::Optional<const opencc::DictEntry*> entry = conversion->GetDict()->Match(key);
      if (entry.IsNull()) return true;  // not converted at all: kept as it is
      for (const std::string& value : entry.Get()->Values())
        if (value == key) return true;
      return false;
    }
    return true;
  }

  void fill_units() {
    for (size_t k = 0; k < unit.size(); ++k) unit[k] = static_cast<char16_t>(kFirstConvertible + k);
    // One call for every character, each on a line of its own, so that no
    // two of them meet in a phrase.
    std::vector<bool> folded_to(0x10000);
    for (char32_t c = kFoldFirst; c <= kFoldLast; ++c)
      if (fold_unit(static_cast<char16_t>(c)) != c) folded_to[fold_unit(static_cast<char16_t>(c))] = true;
    std::vector<char16_t> asked;
    std::string all;
    for (char32_t c = kFirstConvertible; c <= kLastConvertible; ++c) {
      if (!is_convertible_unit(static_cast<char16_t>(c))) continue;
      asked.push_back(static_cast<char16_t>(c));
      append_utf8(all, c);
      all += '\n';
    }
    const std::string converted = opencc->Convert(all);
    std::vector<char32_t> points;
    decode_utf8(converted.c_str(), points);
    size_t p = 0;
    for (char16_t stored : asked) {
      // One code point and a line break per character; any other answer is
      // not one that keeps the length, and the character stays itself.
      if (p + 1 < points.size() && points[p + 1] == U'\n') {
        unit[stored - kFirstConvertible] = checked(stored, points[p]);
        if (target == ScriptChoice::kTraditional && folded_to[stored] && !offers_itself(stored))
          simplified_only[stored] = true;
        p += 2;
      } else {
        while (p < points.size() && points[p] != U'\n') ++p;
        ++p;
      }
    }
  }

  char16_t unit_of(char16_t c) const { return is_convertible_unit(c) ? unit[c - kFirstConvertible] : c; }

  // Converts the ideograph run [run, run + n) into out.
  void convert_run(const char16_t* run, size_t n, char16_t* out, const TraditionalPreferences* with) const {
    if (n == 1) {
      out[0] = unit_of(run[0]);
      if (with) with->apply(run, 1, out, nullptr);
      return;
    }
    std::string utf8;
    utf8.reserve(n * 3);
    for (size_t k = 0; k < n; ++k) append_utf8(utf8, run[k]);
    opencc::SegmentsPtr segments = opencc->GetSegmentation()->Segment(utf8);
    opencc::SegmentsPtr converted = opencc->GetConversionChain()->Convert(segments);
    std::vector<char32_t> in_points, out_points;
    size_t at = 0;
    const size_t count = segments->Length();
    for (size_t s = 0; s < count && at < n; ++s) {
      decode_utf8(segments->At(s), in_points);
      decode_utf8(s < converted->Length() ? converted->At(s) : "", out_points);
      const size_t len = std::min(in_points.size(), n - at);
      const bool aligned = out_points.size() == in_points.size();
      for (size_t k = 0; k < len; ++k)
        out[at + k] = aligned ? checked(run[at + k], out_points[k]) : unit_of(run[at + k]);
      at += len;
    }
    for (; at < n; ++at) out[at] = unit_of(run[at]);
    if (with) {
      // A phrase chose a character wherever it differs from the one the
      // character alone would become.
      std::vector<char> from_phrase(n);
      for (size_t k = 0; k < n; ++k) from_phrase[k] = out[k] != unit_of(run[k]);
      with->apply(run, n, out, reinterpret_cast<const bool*>(from_phrase.data()));
    }
  }

  std::u16string convert(std::u16string_view text, const TraditionalPreferences* with) const {
    std::u16string out(text);
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
      if (!is_convertible_unit(text[i])) {
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < n && is_convertible_unit(text[j])) ++j;
      convert_run(text.data() + i, j - i, out.data() + i, with);
      i = j;
    }
    return out;
  }
};

ScriptConverter::ScriptConverter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ScriptConverter::~ScriptConverter() = default;

std::unique_ptr<ScriptConverter> ScriptConverter::open(ScriptChoice target, Preferences preferences,
                                                       std::string* error) {
  if (target == ScriptChoice::kStored) {
    if (error) *error = "the stored script needs no converter";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->target = target;
  try {
    opencc::Config config;
    impl->opencc = config.NewFromFile(target == ScriptChoice::kTraditional ? "s2t.json" : "t2s.json");
  } catch (const std::exception& e) {
    if (error) *error = std::string("OpenCC: ") + e.what();
    return nullptr;
  }
  if (!impl->opencc) {
    if (error) *error = "OpenCC gave no converter";
    return nullptr;
  }
  impl->fill_units();
  if (target == ScriptChoice::kTraditional && preferences == Preferences::kCorpus)
    impl->preferences = &corpus_traditional_preferences();
  return std::unique_ptr<ScriptConverter>(new ScriptConverter(std::move(impl)));
}

ScriptChoice ScriptConverter::target() const { return impl_->target; }

char16_t ScriptConverter::convert_unit(char16_t c) const {
  char16_t out = impl_->unit_of(c);
  if (impl_->preferences && is_convertible_unit(c)) impl_->preferences->apply(&c, 1, &out, nullptr);
  return out;
}

bool ScriptConverter::is_simplified_only(char16_t c) const { return impl_->simplified_only[c]; }

std::u16string ScriptConverter::convert(std::u16string_view text) const { return impl_->convert(text, impl_->preferences); }

std::u16string ScriptConverter::convert(std::u16string_view text, const TraditionalPreferences* preferences) const {
  return impl_->convert(text, preferences);
}

const ScriptConverter* script_converter(ScriptChoice target) {
  if (target == ScriptChoice::kTraditional) {
    static const std::unique_ptr<ScriptConverter> traditional = ScriptConverter::open(ScriptChoice::kTraditional);
    return traditional.get();
  }
  if (target == ScriptChoice::kSimplified) {
    static const std::unique_ptr<ScriptConverter> simplified = ScriptConverter::open(ScriptChoice::kSimplified);
    return simplified.get();
  }
  return nullptr;
}

std::u16string in_script(std::u16string_view text, ScriptChoice choice) {
  const ScriptConverter* converter = script_converter(choice);
  return converter ? converter->convert(text) : std::u16string(text);
}

}  // namespace corvel
