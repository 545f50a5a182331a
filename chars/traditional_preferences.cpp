/*
 * Turns counts of the forms that traditional texts write into sorted rules, and lets those rules
 * overwrite the converter's choices one unit at a time. Learning gathers character rules first,
 * then runs the converter with them over folded copies of the same texts to find where a neighbour
 * has to decide. The rules can be written as text and read back, which is how the built-in table
 * is loaded. Lookups share one packed key built from folded units, so counting, sorting and
 * searching must agree on it. The functions at the end choose the texts to learn from and split
 * them into two sides.
 */
#include "chars/traditional_preferences.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

#include "chars/script_converter.h"
#include "corpus/results/concordance.h"
#include "corpus/catalogue/dir_base.h"
#include "text/fold.h"
#include "text/utf16.h"

namespace corvel {
namespace {

bool is_ideograph(char16_t c) { return is_convertible_unit(c); }

// Characters that more than one character folds to: the only places where
// a simplified text does not tell which traditional form was meant.
const std::array<bool, 0x10000>& ambiguous_targets() {
  static const std::array<bool, 0x10000> table = [] {
    std::array<uint8_t, 0x10000> preimages{};
    for (char32_t c = kFoldFirst; c <= kFoldLast; ++c) {
      const char16_t target = fold_unit(static_cast<char16_t>(c));
      // Counting stops at 2, so the byte cannot wrap however many units share a target. A unit
      // that folds to itself is one of its own preimages, so a single other unit folding to it
      // already makes it ambiguous.
      if (preimages[target] < 2) ++preimages[target];
    }
    std::array<bool, 0x10000> out{};
    for (size_t c = 0; c < out.size(); ++c) out[c] = preimages[c] >= 2;
    return out;
  }();
  return table;
}

// Kind sits above bit 32, first in bits 16 to 31, second in the low 16. Kind 1 with 0x767D and
// 0x53D1 gives 0x1767D53D1. The learner takes keys apart again with the same shifts, so the layout
// must change in both places.
uint64_t pack(uint8_t kind, char16_t first, char16_t second) {
  return (uint64_t{kind} << 32) | (uint64_t{first} << 16) | second;
}

// Per place (a character, or a character beside a neighbour): how often
// each traditional form was written there.
class FormCounts {
 public:
  void add(uint8_t kind, char16_t first, char16_t second, char16_t form) {
    auto& forms = places_[pack(kind, first, second)];
    for (auto& [f, n] : forms) {
      if (f == form) {
        ++n;
        return;
      }
    }
    forms.push_back({form, 1});
  }
  // The most written form, how often, and out of how many.
  bool best(uint8_t kind, char16_t first, char16_t second, char16_t* form, uint32_t* seen, uint32_t* total) const {
    const auto it = places_.find(pack(kind, first, second));
    if (it == places_.end()) return false;
    *seen = *total = 0;
    for (const auto& [f, n] : it->second) {
      *total += n;
      // A tie goes to the smaller code unit, so the winner does not depend on the order in which
      // the texts were read. Counts start at 1, so the first form is always taken and *form is set
      // before it is compared.
      if (n > *seen || (n == *seen && f < *form)) {
        *seen = n;
        *form = f;
      }
    }
    return true;
  }
  template <typename Visit>
  void each(Visit visit) const {
    // The map's order is unspecified; the learner can accept that because the table's constructor
    // sorts the rules.
    for (const auto& [key, forms] : places_) visit(key, forms);
  }

 private:
  std::unordered_map<uint64_t, std::vector<std::pair<char16_t, uint32_t>>> places_;
};

// The neighbouring ideographs of position k in a run-aware walk: the one
// before and after, or 0 when markup or punctuation stands between.
char16_t left_of(std::u16string_view s, size_t k) { return k > 0 && is_ideograph(s[k - 1]) ? fold_unit(s[k - 1]) : 0; }
char16_t right_of(std::u16string_view s, size_t k) {
  return k + 1 < s.size() && is_ideograph(s[k + 1]) ? fold_unit(s[k + 1]) : 0;
}

}  // namespace

TraditionalPreferences::TraditionalPreferences(std::vector<PreferenceRule> rules) : rules_(std::move(rules)) {
  // Must order by the same key that find searches with, or its binary search would miss rules.
  std::sort(rules_.begin(), rules_.end(), [](const PreferenceRule& a, const PreferenceRule& b) {
    return pack(a.kind, a.first, a.second) < pack(b.kind, b.first, b.second);
  });
}

const PreferenceRule* TraditionalPreferences::find(uint8_t kind, char16_t first, char16_t second) const {
  const uint64_t key = pack(kind, first, second);
  const auto it = std::lower_bound(rules_.begin(), rules_.end(), key, [](const PreferenceRule& r, uint64_t k) {
    return pack(r.kind, r.first, r.second) < k;
  });
  // lower_bound stops at the first key that is not smaller, which may belong to another place,
  // hence the equality test. The pointer refers into rules_ and lasts only as long as that vector.
  return it != rules_.end() && pack(it->kind, it->first, it->second) == key ? &*it : nullptr;
}

void TraditionalPreferences::apply(const char16_t* stored, size_t n, char16_t* out, const bool* from_phrase) const {
  if (rules_.empty()) return;
  for (size_t k = 0; k < n; ++k) {
    const char16_t s = fold_unit(stored[k]);
    if (stored[k] != s) continue;  // written in a traditional-only form already
    const PreferenceRule* left = k > 0 ? find(PreferenceRule::kLeft, fold_unit(stored[k - 1]), s) : nullptr;
    const PreferenceRule* right = k + 1 < n ? find(PreferenceRule::kRight, s, fold_unit(stored[k + 1])) : nullptr;
    // With both neighbours known, the higher count wins: left seen 5 and right seen 7 picks right,
    // while equal counts keep left.
    const PreferenceRule* rule = left && right ? (right->seen > left->seen ? right : left) : left ? left : right;
    // Only the character rule yields to a phrase; a context rule found above replaces even a form
    // that a phrase chose.
    if (!rule && !(from_phrase && from_phrase[k])) rule = find(PreferenceRule::kCharacter, s, 0);
    // The choice must fold to the same unit as the stored character, or search would no longer
    // find the shown text. This matters for parsed rules, whose choice is not checked on reading.
    if (rule && fold_unit(rule->choice) == s) out[k] = rule->choice;
  }
}

TraditionalPreferences learn_traditional_preferences(const std::vector<std::u16string>& texts,
                                                     const ScriptConverter& opencc_only,
                                                     const PreferenceThresholds& thresholds) {
  const auto& ambiguous = ambiguous_targets();
  // First pass: what the texts write for each ambiguous character.
  FormCounts characters;
  for (const std::u16string& text : texts)
    for (char16_t c : text)
      if (is_ideograph(c) && ambiguous[fold_unit(c)]) characters.add(PreferenceRule::kCharacter, fold_unit(c), 0, c);
  std::vector<PreferenceRule> rules;
  characters.each([&](uint64_t key, const auto&) {
    // The cast drops the kind and keeps first, which for a character rule is the folded character
    // itself.
    const char16_t s = static_cast<char16_t>(key >> 16);
    char16_t form = 0;
    uint32_t seen = 0, total = 0;
    characters.best(PreferenceRule::kCharacter, s, 0, &form, &seen, &total);
    if (seen >= thresholds.character_seen && seen >= thresholds.character_share * total)
      rules.push_back({PreferenceRule::kCharacter, s, 0, form, seen});
  });
  // Copies the rules rather than moving them, because the second pass goes on adding context rules
  // to the same vector.
  const TraditionalPreferences character_rules(rules);

  // Second pass: the contexts of every ambiguous character, and where the
  // converter with the character rules still writes it wrongly.
  FormCounts contexts;
  std::unordered_map<uint64_t, uint32_t> misses;
  for (const std::u16string& text : texts) {
    // Folding hides which form was written, while the original text keeps the right answer to
    // compare with. It also makes each character fold to itself, so apply does not skip it.
    // Indexing all three strings by k relies on folding and conversion keeping the length.
    const std::u16string folded = fold(text);
    const std::u16string converted = opencc_only.convert(folded, &character_rules);
    for (size_t k = 0; k < text.size(); ++k) {
      const char16_t c = text[k];
      if (!is_ideograph(c)) continue;
      const char16_t s = folded[k];
      if (!ambiguous[s]) continue;
      const char16_t left = left_of(folded, k), right = right_of(folded, k);
      if (left) contexts.add(PreferenceRule::kLeft, left, s, c);
      if (right) contexts.add(PreferenceRule::kRight, s, right, c);
      // Contexts count every occurrence, right or wrong, so shares are measured against the whole;
      // misses count only wrong answers, and one wrong character is charged to both of its
      // neighbours.
      if (converted[k] != c) {
        if (left) ++misses[pack(PreferenceRule::kLeft, left, s)];
        if (right) ++misses[pack(PreferenceRule::kRight, s, right)];
      }
    }
  }
  for (const auto& [key, missed] : misses) {
    if (missed < thresholds.context_fixes) continue;
    const auto kind = static_cast<uint8_t>(key >> 32);
    const auto first = static_cast<char16_t>(key >> 16), second = static_cast<char16_t>(key);
    char16_t form = 0;
    uint32_t seen = 0, total = 0;
    if (!contexts.best(kind, first, second, &form, &seen, &total)) continue;
    // With the default thresholds, a form seen 8 times out of 10 passes, since 8 is at least 7,
    // and one seen 6 times out of 10 does not.
    if (seen >= thresholds.context_seen && seen >= thresholds.context_share * total)
      rules.push_back({kind, first, second, form, seen});
  }
  return TraditionalPreferences(std::move(rules));
}

std::string preference_rules_text(const TraditionalPreferences& preferences) {
  std::string out;
  for (const PreferenceRule& r : preferences.rules()) {
    out += r.kind == PreferenceRule::kLeft ? 'L' : r.kind == PreferenceRule::kRight ? 'R' : 'C';
    std::u16string chars(1, r.first);
    if (r.kind != PreferenceRule::kCharacter) chars += r.second;
    chars += r.choice;
    out += to_utf8(chars);
    out += std::to_string(r.seen);
    out += '\n';
  }
  return out;
}

TraditionalPreferences parse_preference_rules(std::string_view text) {
  std::vector<PreferenceRule> rules;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || (line[0] != 'C' && line[0] != 'L' && line[0] != 'R')) continue;
    PreferenceRule rule;
    rule.kind = line[0] == 'L' ? PreferenceRule::kLeft : line[0] == 'R' ? PreferenceRule::kRight : PreferenceRule::kCharacter;
    // Scanning bytes is enough, as no byte of a multi-byte UTF-8 character equals an ASCII digit.
    // In "L白发髮37" the digits begin at byte 10, leaving three characters: first 白, second 发, choice
    // 髮, with seen 37.
    size_t digits = 1;
    while (digits < line.size() && !(line[digits] >= '0' && line[digits] <= '9')) ++digits;
    const std::u16string chars = from_utf8(line.substr(1, digits - 1));
    const size_t wanted = rule.kind == PreferenceRule::kCharacter ? 2 : 3;
    if (chars.size() != wanted || digits == line.size()) continue;
    uint64_t seen = 0;
    // Clamping at every step keeps the product within 64 bits for any number of digits, and the
    // result fits the 32-bit field. Reading stops at the first non-digit.
    for (size_t k = digits; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k)
      seen = std::min<uint64_t>(seen * 10 + static_cast<uint64_t>(line[k] - '0'), 0xFFFFFFFFu);
    rule.first = chars[0];
    rule.second = wanted == 3 ? chars[1] : 0;
    rule.choice = chars[wanted - 1];
    rule.seen = static_cast<uint32_t>(seen);
    rules.push_back(rule);
  }
  return TraditionalPreferences(std::move(rules));
}

const TraditionalPreferences& corpus_traditional_preferences() {
  // The included file supplies the argument of this call, so its contents must form an expression.
  // Parsing happens once, on first use.
  static const TraditionalPreferences table = parse_preference_rules(
#include "chars/traditional_preferences.inc"
  );
  return table;
}

bool stored_in_traditional(std::u16string_view stored, const ScriptConverter& to_traditional) {
  size_t traditional = 0, simplified = 0;
  for (char16_t c : stored) {
    if (!is_ideograph(c)) continue;
    if (fold_unit(c) != c) ++traditional;
    else if (to_traditional.is_simplified_only(c)) ++simplified;
  }
  // Characters that fit neither count have no say. With 40 traditional characters, 2 simplified
  // ones pass (40 <= 40) and 3 fail (60 > 40).
  return traditional >= 3 && simplified * 20 <= traditional;
}

uint32_t opening_hash(std::u16string_view stored) {
  // FNV-1a over the first twelve ideographs, folded.
  uint32_t hash = 2166136261u;
  int taken = 0;
  for (size_t k = 0; k < stored.size() && taken < 12; ++k) {
    if (!is_ideograph(stored[k])) continue;
    const char16_t c = fold_unit(stored[k]);
    // The low byte goes in before the high one by arithmetic, so the hash is the same on any byte
    // order.
    hash = (hash ^ (c & 0xFF)) * 16777619u;
    hash = (hash ^ (c >> 8)) * 16777619u;
    ++taken;
  }
  return hash;
}

// Remainder 3 of 10 marks the held-out side. Changing the hash or this test moves texts between
// the sides, so a table learned earlier would then be measured on texts it was learned from.
bool held_out_for_evaluation(std::u16string_view stored) { return opening_hash(stored) % 10 == 3; }

std::vector<std::u16string> traditional_texts(const DirBase& catalogue, const ScriptConverter& to_traditional,
                                              bool held_out) {
  std::vector<std::u16string> texts;
  LineTextReader reader(catalogue);
  for (int line = 0; line < catalogue.line_count(); ++line) {
    if (text_of_line(catalogue, line).line != line) continue;
    std::u16string text = reader.text(line);
    if (text.empty() || held_out_for_evaluation(text) != held_out) continue;
    if (stored_in_traditional(text, to_traditional)) texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace corvel
