/*
 * Splits catalogue author fields into dynasty and author pairs and groups the line numbers under
 * them. Each field is scanned left to right, its dynasty tag rewritten to a canonical label, and
 * the pairs are then collected into a table that starts from a fixed dynasty order. The labels
 * normalise_dynasty produces must match the seeded ones character for character; otherwise the
 * same dynasty would get a second entry at the end.
 */
#include "tools/mkdata/authors_interim.h"

#include <algorithm>
#include <map>

namespace corvel::mkdata {
namespace {

bool space(char16_t c) { return c == u'\t' || c == u' ' || c == u'\u3000'; }

std::u16string normalise_dynasty(const std::u16string& d) {
  static const std::map<std::u16string, std::u16string> table = [] {
    std::map<std::u16string, std::u16string> m;
    auto same = [&](std::initializer_list<const char16_t*> names, const std::u16string& prefix) {
      for (auto n : names) m[n] = prefix + n;
    };
    auto to = [&](std::initializer_list<const char16_t*> names, const std::u16string& out) {
      for (auto n : names) m[n] = out;
    };
    // A bare 後漢 means the Eastern Han here, so the seeded 五代_後漢 is reached only by a tag that
    // spells it in full. The same holds for 吳 and 十國_吳.
    to({u"後漢"}, u"東漢(後漢)");
    to({u"魏", u"三國魏", u"曹魏"}, u"三國_魏(曹魏)");
    to({u"蜀", u"三國蜀"}, u"三國_蜀");
    to({u"吳", u"三國吳"}, u"三國_吳");
    to({u"前趙"}, u"十六國_漢(前趙)");
    same({u"成漢", u"前涼", u"後趙", u"冉魏", u"前燕"}, u"十六國_");
    to({u"前秦", u"伏秦", u"符秦"}, u"十六國_前秦(伏秦)(符秦)");
    to({u"後秦", u"姚秦"}, u"十六國_後秦(姚秦)");
    same({u"後燕", u"西燕", u"西秦", u"後涼", u"南涼", u"南燕", u"西涼", u"北燕", u"北涼"}, u"十六國_");
    to({u"劉宋"}, u"南朝_宋(劉宋)");
    to({u"蕭齊"}, u"南朝_齊(蕭齊)");
    to({u"梁"}, u"南朝_梁");
    to({u"陳"}, u"南朝_陳");
    to({u"北魏", u"元魏", u"後魏"}, u"北朝_北魏(元魏)(後魏)");
    same({u"東魏", u"西魏"}, u"北朝_");
    to({u"北齊", u"高齊"}, u"北朝_北齊(高齊)");
    to({u"北周", u"宇文周"}, u"北朝_北周(宇文周)");
    same({u"後梁", u"後唐", u"後晋", u"後周"}, u"五代_");
    same({u"南唐", u"吳越", u"楚", u"閩", u"南漢", u"前蜀", u"後蜀"}, u"十國_");
    to({u"荊南", u"南平"}, u"十國_荊南(南平)");
    to({u"北漢"}, u"十國_北漢");
    to({u"北宋", u"南宋"}, u"宋");
    to({u"夏", u"西夏"}, u"夏(西夏)");
    to({u"高麗", u"新羅"}, u"朝鮮(高麗)(新羅)");
    return m;
  }();
  auto it = table.find(d);
  // A tag not in the table passes through unchanged, as 唐 does.
  return it == table.end() ? d : it->second;
}

const std::vector<std::u16string>& seeded_order() {
  static const std::vector<std::u16string> order = {
      u"東漢(後漢)", u"三國_魏(曹魏)", u"三國_蜀", u"三國_吳", u"西晉", u"東晉", u"十六國_漢(前趙)",
      u"十六國_成漢", u"十六國_前涼", u"十六國_後趙", u"十六國_冉魏", u"十六國_前燕",
      u"十六國_前秦(伏秦)(符秦)", u"十六國_後秦(姚秦)", u"十六國_後燕", u"十六國_西燕", u"十六國_西秦",
      u"十六國_後涼", u"十六國_南涼", u"十六國_南燕", u"十六國_西涼", u"十六國_夏", u"十六國_北燕",
      u"十六國_北涼", u"南朝_宋(劉宋)", u"南朝_齊(蕭齊)", u"南朝_梁", u"南朝_陳", u"北朝_北魏(元魏)(後魏)",
      u"北朝_東魏", u"北朝_西魏", u"北朝_北齊(高齊)", u"北朝_北周(宇文周)", u"隋", u"唐", u"五代_後梁",
      u"五代_後唐", u"五代_後晋", u"五代_後漢", u"五代_後周", u"十國_吳", u"十國_南唐", u"十國_吳越",
      u"十國_楚", u"十國_閩", u"十國_南漢", u"十國_前蜀", u"十國_後蜀", u"十國_荊南(南平)", u"十國_北漢",
      u"宋", u"遼", u"夏(西夏)", u"金", u"元", u"明", u"清", u"無朝代", u"日本", u"朝鮮(高麗)(新羅)"};
  return order;
}

}  // namespace

// Each round of the outer loop skips separators, reads the tags, then reads a name. For example,
// "【唐】甲_【北宋】乙" gives (唐, 甲) and (宋, 乙). A field of separators alone gives no pairs.
std::vector<AuthorPair> parse_author_field(const std::u16string& s) {
  std::vector<AuthorPair> out;
  size_t i = 0;
  for (;;) {
    for (;;) {  // separators
      if (i < s.size() && (space(s[i]) || s[i] == u'】' || s[i] == u')' || s[i] == u'_')) {
        ++i;
      } else if (i < s.size() && s[i] == u'(') {
        // A parenthesised note between entries is dropped whole; if it is never closed, the rest
        // of the field goes with it.
        const size_t close = s.find(u')', i);
        i = close == std::u16string::npos ? s.size() : close + 1;
      } else {
        break;
      }
    }
    if (i >= s.size()) break;
    std::u16string dynasty;
    while (i < s.size() && space(s[i])) ++i;
    bool first_tag = true;
    while (i < s.size() && s[i] == u'【') {
      const size_t close = s.find(u'】', i);
      const size_t end = close == std::u16string::npos ? s.size() : close;
      // Of several tags in a row only the first names the dynasty; the others are skipped. An
      // unclosed tag takes the rest of the field.
      if (first_tag) dynasty = normalise_dynasty(s.substr(i + 1, end - i - 1));
      first_tag = false;
      i = close == std::u16string::npos ? s.size() : close + 1;
    }
    std::u16string author;
    while (i < s.size()) {
      const char16_t c = s[i];
      // A closed bracket run is copied whole, brackets included, so a space or underscore inside
      // it does not end the name. An unclosed "[" is an ordinary character.
      if (c == u'[') {
        const size_t close = s.find(u']', i);
        if (close != std::u16string::npos) {
          author.append(s, i, close - i + 1);
          i = close + 1;
          continue;
        }
      }
      if (c == u'(' || c == u')' || c == u'【' || c == u'】' || c == u' ' || c == u'_') break;
      author += c;
      ++i;
    }
    if (dynasty.empty()) dynasty = u"無朝代";
    // These tags say the translator is unknown and name no dynasty. "【失譯】" alone becomes (無朝代,
    // 失譯); this must come before the empty-name check below, which would replace the tag's text
    // with the placeholder.
    if (dynasty.find(u"失譯") != std::u16string::npos || dynasty == u"闕譯") {
      if (author.empty()) author = dynasty;
      dynasty = u"無朝代";
    }
    if (author.empty() || author.find(u"不著") != std::u16string::npos) author = u"(不著撰人)";
    out.emplace_back(dynasty, author);
  }
  return out;
}

std::vector<DynastyRec> build_author_table(const std::vector<std::u16string>& author_fields) {
  std::vector<DynastyRec> table;
  std::map<std::u16string, size_t> dynasty_at;
  for (const auto& name : seeded_order()) {
    dynasty_at[name] = table.size();
    table.push_back(DynastyRec{name, {}});
  }
  // Runs parallel to table: author_at[d] maps a name to its position in table[d].authors. Both
  // must grow together, and the positions hold only until the erasing and sorting below.
  std::vector<std::map<std::u16string, size_t>> author_at(table.size());
  for (size_t line = 0; line < author_fields.size(); ++line) {
    if (author_fields[line].empty()) continue;
    for (const auto& [dynasty, author] : parse_author_field(author_fields[line])) {
      auto d = dynasty_at.find(dynasty);
      if (d == dynasty_at.end()) {
        // A dynasty outside the seeded order goes after it, in order of first appearance.
        d = dynasty_at.emplace(dynasty, table.size()).first;
        table.push_back(DynastyRec{dynasty, {}});
        author_at.emplace_back();
      }
      // Taken only after the push_back above, which may reallocate the table and would leave an
      // earlier reference dangling.
      DynastyRec& rec = table[d->second];
      auto a = author_at[d->second].find(author);
      if (a == author_at[d->second].end()) {
        a = author_at[d->second].emplace(author, rec.authors.size()).first;
        rec.authors.push_back(AuthorRec{author, {}});
      }
      rec.authors[a->second].lines.push_back(uint32_t(line));
    }
  }
  std::erase_if(table, [](const DynastyRec& d) { return d.authors.empty(); });
  for (DynastyRec& d : table) {
    // Names are ordered by UTF-16 code unit, not by any dictionary order.
    std::sort(d.authors.begin(), d.authors.end(), [](const AuthorRec& a, const AuthorRec& b) { return a.name < b.name; });
    for (AuthorRec& a : d.authors) std::sort(a.lines.begin(), a.lines.end());
  }
  return table;
}

}  // namespace corvel::mkdata
