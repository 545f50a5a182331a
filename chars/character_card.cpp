/*
 * Builds the card of one character from the Unihan index, the fold classes and a catalogue's
 * full-text index. make_character_card first collects the related forms in a map keyed by code
 * point, noting each reason for the relation, then asks CorpusCharacterCounts for the count of
 * each form and last for the character's own, split by dynasty. Counting turns the character into
 * a normalised query term and searches for that. The dynasty of a line is kept between calls, so
 * later characters need fewer catalogue look-ups.
 */
#include "chars/character_card.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "chars/fold_classes.h"
#include "corpus/base/catalogue_paths.h"
#include "text/fold.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/index/open_indexes.h"
#include "text/search_alphabet.h"
#include "text/element.h"

namespace corvel {
namespace {

// The radical number of a kRSUnicode value ("46.7", "213'.0"): the digits
// before the first "." or "'"; 0 when there are none or they name no
// Kangxi radical.
int radical_number(std::string_view rs) {
  int n = 0;
  const auto [end, ec] = std::from_chars(rs.data(), rs.data() + rs.size(), n);
  // from_chars stops at the first character that is no digit, so "213'.0" gives 213. The range
  // check matters to the caller, which uses n - 1 as an index into kRadicals.
  if (ec != std::errc() || end == rs.data() || n < 1 || n > 214) return 0;
  return n;
}

// The unified ideograph of each Kangxi radical, in radical order (the
// compatibility decompositions of U+2F00..U+2FD5).
constexpr char16_t kRadicals[] =
    u"一丨丶丿乙亅二亠人儿入八冂冖冫几凵刀力勹匕匚匸十卜卩厂厶又口囗土士夂夊夕大女子宀寸小尢尸屮山巛工己巾干幺广廴廾弋弓彐彡彳"
    u"心戈戶手支攴文斗斤方无日曰月木欠止歹殳毋比毛氏气水火爪父爻爿片牙牛犬玄玉瓜瓦甘生用田疋疒癶白皮皿目矛矢石示禸禾穴立"
    u"竹米糸缶网羊羽老而耒耳聿肉臣自至臼舌舛舟艮色艸虍虫血行衣襾見角言谷豆豕豸貝赤走足身車辛辰辵邑酉釆里金長門阜隶隹雨靑非"
    u"面革韋韭音頁風飛食首香馬骨高髟鬥鬯鬲鬼魚鳥鹵鹿麥麻黃黍黑黹黽鼎鼓鼠鼻齊齒龍龜龠";
// The literal's closing null is not a radical, hence the - 1. A radical dropped from the string
// would shift those after it; this stops the build instead.
static_assert(std::size(kRadicals) - 1 == 214);

bool is_surrogate_pair(std::u16string_view s, size_t at) {
  return at + 1 < s.size() && s[at] >= 0xD800 && s[at] <= 0xDBFF && s[at + 1] >= 0xDC00 && s[at + 1] <= 0xDFFF;
}

}  // namespace

std::string code_point_name(char32_t code_point) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(code_point));
  return buf;
}

std::u16string utf16_of(char32_t c) {
  // A code point above the 16-bit range is split into two surrogates: U+20000 less 0x10000 is
  // 0x10000, whose upper bits give 0xD840 and lower ten bits 0xDC00.
  if (c >= 0x10000 && c <= 0x10FFFF) {
    return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
  }
  return std::u16string(1, static_cast<char16_t>(c));
}

SelectedCharacter single_character(std::u16string_view selection) {
  // The selection of a rich-text control ends paragraphs with U+2029; a
  // line break or blanks around the one character are not characters.
  auto blank = [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == 0x2029 || c == 0x3000; };
  size_t begin = 0, end = selection.size();
  while (begin < end && blank(selection[begin])) ++begin;
  while (end > begin && blank(selection[end - 1])) --end;
  // A selection of blanks alone leaves begin equal to end, so the view is empty and must be turned
  // away before front() and back() are called.
  const std::u16string_view s = selection.substr(begin, end - begin);
  if (s.empty()) return {0, u"沒有選定字：先選定一個字"};
  if (s.front() == u'[' && s.back() == u']' && s.size() > 2)
    return {0, u"選定的是組字式，沒有編碼，字卡無從查起"};
  // Counts code points, not UTF-16 units, so a surrogate pair is one character. c ends as the last
  // one read, which is the answer only when count is 1.
  size_t count = 0;
  char32_t c = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    if (is_surrogate_pair(s, k)) {
      c = 0x10000 + ((char32_t{s[k]} - 0xD800) << 10) + (char32_t{s[k + 1]} - 0xDC00);
      ++k;
    } else {
      c = s[k];
    }
    ++count;
  }
  if (count > 1) {
    const std::string digits = std::to_string(count);
    return {0, u"選定了" + std::u16string(digits.begin(), digits.end()) + u"個字：字卡只看一個字"};
  }
  // An unpaired surrogate fails the pair test above and is counted as one character, so it is
  // turned away here.
  if (c >= 0xD800 && c <= 0xDFFF) return {0, u"選定的不是完整的字"};
  return {c, {}};
}

// The std::max keeps a negative line count from becoming a huge size when cast.
CorpusCharacterCounts::CorpusCharacterCounts(const DirBase& catalogue)
    : catalogue_(catalogue), dynasty_of_line_(static_cast<size_t>(std::max(catalogue.line_count(), 0)), -1) {}

CorpusCount CorpusCharacterCounts::count(char32_t code_point) {
  std::vector<DynastyCount> ignored;
  CorpusCount total;
  const std::u16string term = normalise_query(utf16_of(code_point));
  if (term.empty()) return total;
  const std::string path = catalogue_.path();
  const SearchHits hits =
      OpenIndexes::shared().search(index_word_file(path, ""), index_posting_file(path, ""), term);
  if (hits.status != IndexStatus::Ok) return total;
  return {hits.text_count, hits.hit_count};
}

CorpusCount CorpusCharacterCounts::count_by_dynasty(char32_t code_point, std::vector<DynastyCount>& by_dynasty) {
  // Cleared before the early returns, so the caller does not keep the dynasties of a previous
  // character.
  by_dynasty.clear();
  const std::u16string term = normalise_query(utf16_of(code_point));
  if (term.empty()) return {};
  const std::string path = catalogue_.path();
  const SearchHits hits =
      OpenIndexes::shared().search(index_word_file(path, ""), index_posting_file(path, ""), term);
  if (hits.status != IndexStatus::Ok) return {};
  // Runs parallel to dynasties_, which may already hold names from earlier calls; the callback
  // lengthens it when a new name is added.
  std::vector<CorpusCount> per(dynasties_.size());
  hits.for_each([&](uint32_t id, uint32_t occurrences) {
    // A hit left out here still counts in the totals returned at the end, so the dynasties may add
    // up to less than the whole.
    if (id >= dynasty_of_line_.size()) return;
    int16_t& d = dynasty_of_line_[id];
    if (d < 0) {
      const TLine* line = catalogue_.line(static_cast<int>(id));
      const std::u16string name = line ? line_attribution(catalogue_, *line).dynasty : std::u16string();
      const auto it = std::find(dynasties_.begin(), dynasties_.end(), name);
      // The index must fit an int16_t. Once 0x7FFF names are held, a line with a new name stays
      // unknown and is left out of the split.
      if (it == dynasties_.end() && dynasties_.size() >= 0x7FFF) return;
      // The index is taken before push_back, which may invalidate the iterator. For a new name it
      // equals the old size, the very slot push_back then fills.
      d = static_cast<int16_t>(it - dynasties_.begin());
      if (it == dynasties_.end()) dynasties_.push_back(name);
    }
    if (per.size() < dynasties_.size()) per.resize(dynasties_.size());
    per[static_cast<size_t>(d)].texts += 1;
    per[static_cast<size_t>(d)].hits += occurrences;
  });
  for (size_t k = 0; k < per.size(); ++k)
    if (per[k].texts > 0) by_dynasty.push_back({dynasties_[k], per[k]});
  return {hits.text_count, hits.hit_count};
}

CharacterCard make_character_card(char32_t code_point, const UnihanIndex* index, CorpusCharacterCounts* counts) {
  CharacterCard card;
  card.code_point = code_point;
  card.code = code_point_name(code_point);
  std::map<char32_t, CardVariant> variants;
  // Adds one reason to a form's entry, creating the entry on first use. The character itself and
  // repeated reasons are dropped, so a form named in both directions has one entry with two
  // relations.
  auto relate = [&](char32_t other, std::string relation) {
    if (other == code_point) return;
    CardVariant& v = variants[other];
    v.code_point = other;
    if (std::find(v.relations.begin(), v.relations.end(), relation) == v.relations.end())
      v.relations.push_back(std::move(relation));
  };
  if (index) {
    card.block = index->block_of(code_point);
    card.unihan = index->find(code_point);
    if (card.unihan) {
      if (const int n = radical_number(card.unihan->rs_unicode)) card.radical = kRadicals[n - 1];
      for (int k = 0; k < kVariantKindCount; ++k)
        for (char32_t v : card.unihan->variants[k]) relate(v, variant_field_name(static_cast<VariantKind>(k)));
    }
    for (const NamingVariant& n : index->naming(code_point))
      relate(n.code_point, std::string(variant_field_name(n.kind)) + "←");
  }
  // The forms the index folds together with this one.
  if (code_point < 0x10000)
    for (char16_t c : folded_together(static_cast<char16_t>(code_point))) relate(c, "folded");
  // fold_unit takes one UTF-16 unit, so a character beyond that range has no unit. The 0 is not
  // compared, since same_unit tests both code points first.
  const char16_t own_unit = code_point < 0x10000 ? fold_unit(static_cast<char16_t>(code_point)) : 0;
  for (auto& [c, v] : variants) {
    v.same_unit = c < 0x10000 && code_point < 0x10000 && fold_unit(static_cast<char16_t>(c)) == own_unit;
    // Each form costs one index search. Without counts the optional stays empty, which differs
    // from a count of zero.
    if (counts) v.count = counts->count(c);
    card.variants.push_back(std::move(v));
  }
  if (counts) card.count = counts->count_by_dynasty(code_point, card.by_dynasty);
  return card;
}

}  // namespace corvel
