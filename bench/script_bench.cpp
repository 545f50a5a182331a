// How faithfully the traditional view restores the corpus's own text, and
// how fast the script conversion is.
//
// Round trip: every text the corpus stores in traditional characters, on
// the held-out side of the learning split (texts the shipped preferences
// never saw), is folded to simplified and converted back to traditional
// by ICU's Hans-Hant (character by character, as the program once did), by
// OpenCC's s2t alone, by the program's converter without and with the
// corpus's preferences. A restoration is wrong where the result differs
// from the stored character; the rate is over the characters folding
// changed. "meaning" counts the wrong restorations between characters of
// different meaning (髮/發, 裏/里, 餘/余, 臺/台, 爲/為).
//
// Search agreement: how many code points of U+4E00..U+9FFF each simplified
// conversion shows as a character that folds to another index unit (which a
// copy from the view would then not find).
//
// Speed: both directions over the largest stored part.
//
//   script_bench [--data DIR] [--learn]
//     DIR defaults to build/release/corpus-data/data (the full corpus).
//     --learn also learns the preferences afresh from the training side
//     and measures those (they should equal the shipped table).
#include <opencc/SimpleConverter.hpp>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "chars/script_converter.h"
#include "chars/traditional_preferences.h"
#include "corpus/texts/book_text.h"
#include "corpus/catalogue/dir_base.h"
#include "text/fold.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::unique_ptr<icu::Transliterator> icu_transform(const char* id) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
  if (U_FAILURE(status)) t.reset();
  return t;
}

// ICU one character at a time, kept only where it stays one unit; `known`
// keeps this transform's answers.
std::u16string icu_per_unit(icu::Transliterator& t, std::u16string_view s, std::map<char16_t, char16_t>& known) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (!is_convertible_unit(c)) continue;
    auto it = known.find(c);
    if (it == known.end()) {
      icu::UnicodeString u(c);
      t.transliterate(u);
      it = known.emplace(c, u.length() == 1 && !U16_IS_SURROGATE(u.charAt(0)) ? u.charAt(0) : c).first;
    }
    c = it->second;
  }
  return out;
}

// OpenCC's s2t over each ideograph run, as it stands: its output is taken
// when it has the run's length, and otherwise the run stays as it was.
class RawOpenCC {
 public:
  RawOpenCC() : converter_("s2t.json") {}
  std::u16string convert(std::u16string_view s) const {
    std::u16string out(s);
    size_t i = 0;
    while (i < s.size()) {
      if (!is_convertible_unit(s[i])) {
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < s.size() && is_convertible_unit(s[j])) ++j;
      const std::u16string run = from_utf8(converter_.Convert(to_utf8(s.substr(i, j - i))));
      if (run.size() == j - i) std::copy(run.begin(), run.end(), out.begin() + static_cast<std::ptrdiff_t>(i));
      i = j;
    }
    return out;
  }

 private:
  opencc::SimpleConverter converter_;
};

bool meaning_pair(char16_t a, char16_t b) {
  static const char16_t* kPairs[] = {u"髮發", u"裏里", u"餘余", u"臺台", u"爲為"};
  for (const char16_t* p : kPairs)
    if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
  return false;
}

struct Score {
  explicit Score(const char* label) : name(label) {}
  const char* name;
  uint64_t changed = 0;  // characters folding changed
  uint64_t wrong = 0;    // wrong restorations among them
  uint64_t spoiled = 0;  // characters folding left alone that the converter changed
  uint64_t meaning = 0;
  std::map<std::pair<char16_t, char16_t>, uint32_t> confusions;  // (stored, restored)

  void add(std::u16string_view stored, std::u16string_view folded, std::u16string_view restored) {
    for (size_t k = 0; k < stored.size(); ++k) {
      if (!is_convertible_unit(stored[k])) continue;
      const bool changed_here = folded[k] != stored[k];
      changed += changed_here;
      if (restored[k] == stored[k]) continue;
      (changed_here ? wrong : spoiled) += 1;
      meaning += meaning_pair(stored[k], restored[k]);
      ++confusions[{stored[k], restored[k]}];
    }
  }
  void print() const {
    const double rate = changed ? 100.0 * static_cast<double>(wrong + spoiled) / static_cast<double>(changed) : 0;
    std::printf("| %-26s | %9llu | %9llu | %8llu | %6.2f %% | %7llu |\n", name,
                static_cast<unsigned long long>(changed), static_cast<unsigned long long>(wrong),
                static_cast<unsigned long long>(spoiled), rate, static_cast<unsigned long long>(meaning));
  }
  void print_confusions(size_t top) const {
    std::vector<std::pair<uint32_t, std::pair<char16_t, char16_t>>> sorted;
    for (const auto& [pair, n] : confusions) sorted.push_back({n, pair});
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("  %s, most frequent (stored→restored):", name);
    for (size_t k = 0; k < sorted.size() && k < top; ++k) {
      const char16_t s[2] = {sorted[k].second.first, 0}, r[2] = {sorted[k].second.second, 0};
      std::printf(" %s→%s %u", to_utf8(s).c_str(), to_utf8(r).c_str(), sorted[k].first);
    }
    std::printf("\n");
  }
};

void search_agreement(const ScriptConverter& simplified) {
  std::unique_ptr<icu::Transliterator> icu = icu_transform("Hant-Hans");
  std::map<char16_t, char16_t> known;
  int icu_other = 0, icu_apart = 0, corvel_other = 0, corvel_apart = 0;
  std::u16string examples;
  for (char32_t c = kFoldFirst; c <= kFoldLast; ++c) {
    const char16_t u = static_cast<char16_t>(c);
    if (icu) {
      const char16_t shown = icu_per_unit(*icu, std::u16string(1, u), known)[0];
      icu_other += shown != fold_unit(u);
      if (fold_unit(shown) != fold_unit(u)) {
        ++icu_apart;
        if (examples.size() < 24) examples.append({u, u'→', shown, u' '});
      }
    }
    const char16_t shown = simplified.convert(std::u16string(1, u))[0];
    corvel_other += shown != fold_unit(u);
    corvel_apart += fold_unit(shown) != fold_unit(u);
  }
  std::printf("\nsimplified view against the search folding, U+4E00..U+9FFF (shows another form than the fold "
              "table's / shows one that folds to another unit, so that a copy misses its own text):\n"
              "  ICU Hant-Hans: %d / %d code points (%s…)\n  Corvel: %d / %d code points\n",
              icu_other, icu_apart, to_utf8(examples).c_str(), corvel_other, corvel_apart);
}

// Simplified phrases whose traditional form hangs on the meaning, in
// classical usage (髮/發, 裏/里, 餘/余, 臺/台, and the Shijing's 采).
struct MeaningCase {
  const char16_t* simplified;
  const char16_t* traditional;
};
constexpr MeaningCase kMeaningCases[] = {
    {u"白发三千丈", u"白髮三千丈"}, {u"花发", u"花發"},           {u"鬓发", u"鬢髮"},
    {u"怒发冲冠", u"怒髮衝冠"},     {u"发兵", u"發兵"},           {u"头发", u"頭髮"},
    {u"表里山河", u"表裏山河"},     {u"千里江陵", u"千里江陵"},   {u"梦里不知身是客", u"夢裏不知身是客"},
    {u"故里", u"故里"},             {u"其余", u"其餘"},           {u"问余何意栖碧山", u"問余何意棲碧山"},
    {u"余音绕梁", u"餘音繞梁"},     {u"余亦能高咏", u"余亦能高詠"}, {u"残余", u"殘餘"},
    {u"楼台", u"樓臺"},             {u"天台", u"天台"},           {u"台阁", u"臺閣"},
    {u"左右采之", u"左右采之"},     {u"采菊东篱下", u"采菊東籬下"},
};

template <typename Convert>
int meaning_wrong(Convert convert, std::string* missed) {
  int wrong = 0;
  for (const MeaningCase& c : kMeaningCases) {
    const std::u16string got = convert(std::u16string(c.simplified));
    if (got == c.traditional) continue;
    ++wrong;
    // Appended in two steps: GCC 12 warns (-Wrestrict) on " " + string.
    missed->append(" ").append(to_utf8(got));
  }
  return wrong;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "build/release/corpus-data/data";
  bool learn = false, validate = false;
  PreferenceThresholds thresholds;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
    else if (!std::strcmp(argv[i], "--learn")) learn = true;
    else if (!std::strcmp(argv[i], "--validate")) validate = learn = true;
    else if (!std::strcmp(argv[i], "--thresholds") && i + 1 < argc &&
             std::sscanf(argv[++i], "%u,%lf,%u,%lf,%u", &thresholds.character_seen, &thresholds.character_share,
                         &thresholds.context_seen, &thresholds.context_share, &thresholds.context_fixes) == 5)
      learn = true;
    else {
      std::fprintf(stderr, "usage: script_bench [--data DIR] [--learn]\n");
      return 2;
    }
  }
  DDir catalogue;
  if (!catalogue.open(data + "/Veltar.sdc")) {
    std::fprintf(stderr, "script_bench: cannot open %s/Veltar.sdc\n", data.c_str());
    return 1;
  }
  std::string error;
  auto t = Clock::now();
  std::unique_ptr<ScriptConverter> opencc_only =
      ScriptConverter::open(ScriptChoice::kTraditional, ScriptConverter::Preferences::kNone, &error);
  std::unique_ptr<ScriptConverter> corvel = ScriptConverter::open(ScriptChoice::kTraditional,
                                                                  ScriptConverter::Preferences::kCorpus, &error);
  std::unique_ptr<ScriptConverter> simplified = ScriptConverter::open(ScriptChoice::kSimplified,
                                                                      ScriptConverter::Preferences::kCorpus, &error);
  if (!opencc_only || !corvel || !simplified) {
    std::fprintf(stderr, "script_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("three converters opened in %.1f ms\n", ms_since(t));

  t = Clock::now();
  std::vector<std::u16string> held_out = traditional_texts(catalogue, *opencc_only, true);
  std::printf("%zu held-out traditional texts read and chosen in %.0f ms\n", held_out.size(), ms_since(t));

  std::unique_ptr<TraditionalPreferences> learned;
  if (learn) {
    t = Clock::now();
    std::vector<std::u16string> training = traditional_texts(catalogue, *opencc_only, false);
    if (validate) {
      // Thresholds are chosen on a part of the training side, never on the
      // held-out texts: that part stands in for them here.
      held_out.clear();
      std::vector<std::u16string> rest;
      for (std::u16string& text : training) (opening_hash(text) % 10 == 4 ? held_out : rest).push_back(std::move(text));
      training = std::move(rest);
      std::printf("validating: %zu training texts, %zu validation texts\n", training.size(), held_out.size());
    }
    learned = std::make_unique<TraditionalPreferences>(learn_traditional_preferences(training, *opencc_only, thresholds));
    std::printf("learned %zu rules from %zu training texts in %.0f ms; the shipped table has %zu (%s)\n",
                learned->rules().size(), training.size(), ms_since(t),
                corpus_traditional_preferences().rules().size(),
                preference_rules_text(*learned) == preference_rules_text(corpus_traditional_preferences())
                    ? "the same"
                    : "different");
  }

  std::unique_ptr<icu::Transliterator> icu = icu_transform("Hans-Hant");
  const RawOpenCC raw;
  std::map<char16_t, char16_t> icu_known;
  Score icu_score("ICU Hans-Hant"), opencc_score("OpenCC s2t"), plain_score("Corvel without preferences"),
      corvel_score("Corvel"), learned_score("Corvel, learned afresh");
  double corvel_ms = 0;
  uint64_t characters = 0;
  for (const std::u16string& stored : held_out) {
    const std::u16string folded = fold(stored);
    characters += folded.size();
    if (icu) icu_score.add(stored, folded, icu_per_unit(*icu, folded, icu_known));
    opencc_score.add(stored, folded, raw.convert(folded));
    plain_score.add(stored, folded, opencc_only->convert(folded, nullptr));
    const auto c = Clock::now();
    const std::u16string restored = corvel->convert(folded);
    corvel_ms += ms_since(c);
    corvel_score.add(stored, folded, restored);
    if (learned) learned_score.add(stored, folded, opencc_only->convert(folded, learned.get()));
  }
  std::printf("\nround trip on %zu held-out traditional texts (%llu units): fold to simplified, convert back\n",
              held_out.size(), static_cast<unsigned long long>(characters));
  std::printf("| %-26s | %9s | %9s | %8s | %8s | %7s |\n", "converter", "changed", "wrong", "spoiled", "rate",
              "meaning");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(11, '-').c_str(),
              std::string(11, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
              std::string(9, '-').c_str());
  for (const Score* s : {&icu_score, &opencc_score, &plain_score, &corvel_score}) s->print();
  if (learned) learned_score.print();
  std::printf("(changed: characters folding changed; wrong: of those, restored to another character; spoiled: "
              "characters folding left alone that the converter changed; rate: (wrong + spoiled) / changed)\n");
  for (const Score* s : {&icu_score, &opencc_score, &corvel_score}) s->print_confusions(16);
  {
    std::string icu_missed, opencc_missed, corvel_missed;
    const int icu_wrong =
        icu ? meaning_wrong([&](const std::u16string& s) { return icu_per_unit(*icu, s, icu_known); }, &icu_missed) : -1;
    const int opencc_wrong = meaning_wrong([&](const std::u16string& s) { return raw.convert(s); }, &opencc_missed);
    const int corvel_wrong = meaning_wrong([&](const std::u16string& s) { return corvel->convert(s); }, &corvel_missed);
    std::printf("the meaning-changing list (%zu classical phrases), wrong: ICU %d (%s), OpenCC %d (%s), Corvel %d (%s)\n",
                std::size(kMeaningCases), icu_wrong, icu_missed.c_str(), opencc_wrong, opencc_missed.c_str(),
                corvel_wrong, corvel_missed.c_str());
  }
  if (learned) learned_score.print_confusions(24);

  search_agreement(*simplified);

  const bench::LargestPart largest = bench::largest_part(catalogue);
  BookText book;
  if (largest.characters > 0 && book.open_book(data, catalogue.book(largest.text)->name())) {
    const std::u16string text = book.block(largest.part);
    for (const ScriptConverter* c : {corvel.get(), simplified.get()}) {
      double best = 1e9;
      for (int round = 0; round < 5; ++round) {
        const auto s = Clock::now();
        const std::u16string shown = c->convert(text);
        best = std::min(best, ms_since(s));
        if (shown.size() != text.size()) std::printf("length changed!\n");
      }
      std::printf("the largest part (%zu units) in %s: %.2f ms (best of 5)\n", text.size(),
                  script_choice_name(c->target()), best);
    }
  }
  std::printf("held-out texts through Corvel's traditional converter: %.1f ms, %.1f M units/s\n", corvel_ms,
              static_cast<double>(characters) / corvel_ms / 1000.0);
  return 0;
}
