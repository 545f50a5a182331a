#include "tools/mkdata/tang_collation.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "text/fold.h"

namespace corvel::mkdata {
namespace {

// Code points of a string, so that a character outside the BMP compares as one.
std::u32string code_points(const std::u16string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::u16string to_u16(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

bool is_ideograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || c >= 0x20000;
}

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_ascii_alnum(char32_t c) { return is_ascii_letter(c) || (c >= U'0' && c <= U'9'); }

// Two readings that fold to one character (葉 and 叶) are one reading in two
// scripts, not a variant.
bool same_reading(char32_t a, char32_t b) {
  if (a == b) return true;
  if (a > 0xFFFF || b > 0xFFFF) return false;
  return fold_unit(static_cast<char16_t>(a)) == fold_unit(static_cast<char16_t>(b));
}

// The 御定 edition writes a character its own font lacked as a code of one
// ASCII letter and, mostly, one more letter or digit ("泣淚滴煙rG。" where
// the other edition has 𩅰). Walks the base paragraphs against the other
// edition's text and puts the other's ideograph in each code's place. Only
// when the whole poem then lines up character for character are the
// paragraphs changed; otherwise they stay as they are and false is returned.
bool restore_coded_characters(std::vector<Paragraph>& paragraphs, const std::u32string& other,
                              size_t& restored) {
  std::vector<std::u32string> repaired;
  size_t k = 0, codes = 0;
  for (const Paragraph& para : paragraphs) {
    const std::u32string cps = code_points(para.text);
    std::u32string out;
    for (size_t i = 0; i < cps.size(); ++i, ++k) {
      if (k >= other.size()) return false;
      if (is_ascii_letter(cps[i]) && is_ideograph(other[k])) {
        if (i + 1 < cps.size() && is_ascii_alnum(cps[i + 1])) ++i;
        out.push_back(other[k]);
        ++codes;
      } else {
        out.push_back(cps[i]);
      }
    }
    repaired.push_back(std::move(out));
  }
  if (k != other.size() || codes == 0) return false;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    std::u16string text;
    for (char32_t c : repaired[p]) text += to_u16(c);
    paragraphs[p].text = std::move(text);
  }
  restored += codes;
  return true;
}

// "題 一" → "題": the other edition numbers the parts of a poem after a space.
std::u16string base_title(const std::u16string& t) {
  size_t sp = t.find(u' ');
  return sp == std::u16string::npos ? t : t.substr(0, sp);
}

struct Key {
  std::u16string author, title;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<std::u16string>()(k.author) * 31 + std::hash<std::u16string>()(k.title);
  }
};

// Pairs base-edition authors missing from the other edition with the other
// edition's author who shares most of their titles (an emperor by personal
// name against his title, a character mis-converted in one edition).
std::map<std::u16string, std::u16string> pair_authors(const std::vector<EditionPoem>& base,
                                                      const std::vector<EditionPoem>& other) {
  std::set<std::u16string> other_authors;
  std::unordered_map<std::u16string, std::vector<std::u16string>> other_by_title;
  for (const EditionPoem& p : other) {
    other_authors.insert(p.author);
    other_by_title[base_title(p.title)].push_back(p.author);
  }
  std::map<std::u16string, std::map<std::u16string, int>> shared;
  std::map<std::u16string, std::set<std::u16string>> titles_of;
  for (const EditionPoem& p : base) {
    if (other_authors.count(p.author)) continue;
    if (!titles_of[p.author].insert(p.title).second) continue;
    auto it = other_by_title.find(p.title);
    if (it == other_by_title.end()) continue;
    std::set<std::u16string> seen;
    for (const std::u16string& a : it->second)
      if (seen.insert(a).second) ++shared[p.author][a];
  }
  std::map<std::u16string, std::u16string> pairs;
  for (const auto& [author, counts] : shared) {
    const std::u16string* best = nullptr;
    int best_count = 0, second = 0;
    for (const auto& [name, n] : counts) {
      if (n > best_count) {
        second = best_count;
        best_count = n;
        best = &name;
      } else if (n > second) {
        second = n;
      }
    }
    const int titles = static_cast<int>(titles_of[author].size());
    if (best && best_count >= 2 && best_count > second && best_count * 2 >= titles)
      pairs[author] = *best;
  }
  return pairs;
}

// Cuts the paragraphs where each poem of a set begins (`starts`: the code
// point, in the whole text, of each poem's first character, ascending) and
// numbers each poem's first paragraph from 1. The text is kept as it is.
void mark_poems_of_set(std::vector<Paragraph>& paragraphs, const std::vector<size_t>& starts) {
  std::vector<Paragraph> out;
  size_t at = 0, next = 0;  // code points before the paragraph; the next poem to begin
  for (Paragraph& para : paragraphs) {
    const std::u32string cps = code_points(para.text);
    size_t taken = 0, unit = 0, units_taken = 0;  // code points and units of para already put out
    int number = 0;  // the poem the piece being built begins, 0 when none
    for (size_t i = 0; i <= cps.size(); ++i) {
      const bool poem_here = next < starts.size() && starts[next] == at + i && i < cps.size();
      if (poem_here) {
        if (i > taken) out.push_back(Paragraph{para.text.substr(units_taken, unit - units_taken), {}, number});
        taken = i;
        units_taken = unit;
        number = static_cast<int>(++next);
      }
      if (i < cps.size()) unit += cps[i] >= 0x10000 ? 2 : 1;
    }
    out.push_back(Paragraph{para.text.substr(units_taken), {}, number});
    at += cps.size();
  }
  paragraphs = std::move(out);
}

}  // namespace

CollationResult collate_tang(const std::vector<EditionPoem>& base,
                             const std::vector<EditionPoem>& other) {
  CollationResult r;
  r.author_pairs = pair_authors(base, other);
  r.other_used.assign(other.size(), false);
  r.base_matched.assign(base.size(), false);
  r.base.resize(base.size());

  std::unordered_map<Key, std::vector<size_t>, KeyHash> exact, parts;
  std::unordered_map<std::u16string, std::vector<size_t>> by_title, parts_by_title;
  for (size_t i = 0; i < other.size(); ++i) {
    by_title[other[i].title].push_back(i);
    exact[{other[i].author, other[i].title}].push_back(i);
    if (other[i].title.find(u' ') != std::u16string::npos) {
      parts[{other[i].author, base_title(other[i].title)}].push_back(i);
      parts_by_title[base_title(other[i].title)].push_back(i);
    }
  }

  for (size_t b = 0; b < base.size(); ++b) {
    const EditionPoem& p = base[b];
    std::vector<Paragraph>& out = r.base[b];
    for (const std::u16string& s : p.paragraphs) out.push_back(Paragraph{s, {}});

    auto pa = r.author_pairs.find(p.author);
    const std::u16string& other_author = pa == r.author_pairs.end() ? p.author : pa->second;

    std::vector<size_t> pick;
    if (auto it = exact.find({other_author, p.title}); it != exact.end()) {
      for (size_t i : it->second)
        if (!r.other_used[i]) { pick = {i}; break; }
    }
    if (pick.empty()) {
      if (auto it = parts.find({other_author, p.title}); it != parts.end())
        for (size_t i : it->second)
          if (!r.other_used[i]) pick.push_back(i);
    }
    // An author named differently in the two editions with only this one
    // title to pair by (李從善 and 韓王從善): the other edition's only poem of
    // that title, if its text then lines up with this one.
    bool by_title_only = false;
    if (pick.empty()) {
      if (auto it = by_title.find(p.title); it != by_title.end() && it->second.size() == 1 &&
                                            !r.other_used[it->second.front()]) {
        pick = {it->second.front()};
        by_title_only = true;
      }
    }
    // The same for a set the other edition splits into numbered poems
    // (李世民's 帝京篇十首 is 太宗皇帝's there, while 李世民 also names
    // other poems of that edition): the parts of that title, if one author
    // wrote them all and none is taken.
    if (pick.empty()) {
      if (auto it = parts_by_title.find(p.title); it != parts_by_title.end()) {
        bool one_author = true;
        for (size_t i : it->second)
          one_author &= !r.other_used[i] && other[i].author == other[it->second.front()].author;
        if (one_author) {
          pick = it->second;
          by_title_only = true;
        }
      }
    }
    if (pick.empty()) continue;

    std::u32string other_text;
    for (size_t i : pick)
      for (const std::u16string& s : other[i].paragraphs) other_text += code_points(s);
    std::u32string base_text;
    for (const std::u16string& s : p.paragraphs) base_text += code_points(s);
    if (base_text.size() != other_text.size() &&
        restore_coded_characters(out, other_text, r.restored_characters)) {
      base_text.clear();
      for (const Paragraph& para : out) base_text += code_points(para.text);
    }

    if (by_title_only && base_text.size() != other_text.size()) continue;
    size_t diffs = 0, script_only = 0;
    if (base_text.size() == other_text.size()) {
      for (size_t i = 0; i < base_text.size(); ++i) {
        diffs += !same_reading(base_text[i], other_text[i]);
        script_only += base_text[i] != other_text[i] && same_reading(base_text[i], other_text[i]);
      }
      // More than a fifth differing: not the same poem after all.
      if (diffs * 5 > base_text.size()) continue;
    }
    r.base_matched[b] = true;
    r.script_only_differences += script_only;
    for (size_t i : pick) r.other_used[i] = true;
    // A set whose parts line up with the base text: each poem set apart.
    // (No variant is recorded yet, so the cuts move none.)
    if (pick.size() > 1 && base_text.size() == other_text.size()) {
      std::vector<size_t> starts;
      size_t at = 0;
      bool empty_part = false;
      for (size_t i : pick) {
        starts.push_back(at);
        const size_t before = at;
        for (const std::u16string& s : other[i].paragraphs) at += code_points(s).size();
        empty_part |= at == before;
      }
      if (!empty_part) mark_poems_of_set(out, starts);
    }
    if (base_text.size() != other_text.size() || diffs == 0) continue;

    // Walk the paragraphs again, recording the single-character differences
    // between ideographs (punctuation differences are the editors', not the text's).
    size_t k = 0;
    for (Paragraph& para : out) {
      size_t unit = 0;
      const std::u32string cps = code_points(para.text);
      for (char32_t c : cps) {
        const char32_t o = other_text[k++];
        const size_t width = c >= 0x10000 ? 2 : 1;
        if (!same_reading(c, o) && is_ideograph(c) && is_ideograph(o))
          para.variants.push_back(Variant{unit, to_u16(c), to_u16(o)});
        unit += width;
      }
    }
  }
  return r;
}

}  // namespace corvel::mkdata
