/*
 * Finds forms and tunes by cutting up names and titles, with no state kept between calls. A form
 * comes from a scan of a node's name. For a tune, the title is cut into candidates, which the
 * helper tests pass over, mark as a repeat, accept or refuse. Modes, repeat marks and the book's
 * name are compared after fold, so the lists here must hold folded spellings. A repeat is only
 * flagged: the caller has to remember the tune before.
 */
#include "corpus/facets/text_form.h"

#include <algorithm>
#include <array>
#include <vector>

#include "text/fold.h"

namespace corvel {
namespace {

bool is_clause_mark(char16_t c) {
  return std::u16string_view(u"，。？！；：、,.?!;:").find(c) != std::u16string_view::npos;
}

bool is_numeral(char16_t c) {
  return std::u16string_view(u"一二三四五六七八九十百千零〇两兩").find(c) != std::u16string_view::npos ||
         (c >= u'0' && c <= u'9');
}

// False for an empty piece, so an empty first piece is not taken for a stanza number.
bool all_numerals(std::u16string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_numeral); }

// The modes (宮調) a 曲 is set in, folded (the titles come in both scripts).
bool is_mode(std::u16string_view piece) {
  static const std::array<std::u16string_view, 18> kModes = {
      u"仙吕", u"南吕", u"中吕", u"正宫", u"黄钟", u"大石调", u"小石调", u"双调", u"商调",
      u"越调", u"般涉调", u"商角调", u"宫调", u"角调", u"道宫", u"高平调", u"歇指调", u"大石"};
  const std::u16string folded = fold(piece);
  return std::find(kModes.begin(), kModes.end(), std::u16string_view(folded)) != kModes.end();
}

// The marks that say a piece repeats the tune before it.
bool repeats(std::u16string_view piece) {
  const std::u16string folded = fold(piece);
  return folded == u"前腔" || folded == u"幺篇" || folded == u"么篇" || folded == u"幺" || folded == u"么" ||
         folded == u"前腔换头" || folded == u"又";
}

std::u16string_view trimmed(std::u16string_view s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::u16string_view> pieces_of(std::u16string_view title) {
  std::vector<std::u16string_view> pieces;
  size_t at = 0;
  // Runs one step past the end so that the last piece is pushed too. An empty title therefore
  // gives one empty piece.
  for (size_t i = 0; i <= title.size(); ++i) {
    if (i == title.size() || title[i] == u'・' || title[i] == u'·' || title[i] == u'･') {
      pieces.push_back(trimmed(title.substr(at, i - at)));
      at = i + 1;
    }
  }
  return pieces;
}

bool acceptable_tune(std::u16string_view tune, std::u16string_view book_name) {
  if (tune.empty() || tune.size() > 7) return false;
  if (tune.front() == u'卷' || tune.front() == u'巻') return false;
  if (tune.back() == u'序' || (tune.size() >= 2 && tune.substr(tune.size() - 2) == u"提要")) return false;
  if (all_numerals(tune)) return false;
  // Latin letters, ASCII marks and kana lie below U+3400. Full-width marks such as ， lie above it
  // and need the second test.
  for (char16_t c : tune)
    if (c < 0x3400 || is_clause_mark(c)) return false;
  return fold(tune) != fold(book_name);
}

}  // namespace

std::u16string_view form_marked_by(std::u16string_view name) {
  // The leftmost marking character decides: 詩文 gives 詩, 詞曲 gives 詞.
  for (char16_t c : name) {
    switch (c) {
      case u'詩': case u'诗': return kPoemForm;
      case u'詞': case u'词': return kLyricForm;
      case u'曲': return kSongForm;
      case u'辭': case u'辞': case u'賦': case u'赋': return kRhapsodyForm;
      case u'文': return kProseForm;
      default: break;
    }
  }
  return {};
}

TitleTune tune_of_title(std::u16string_view form, std::u16string_view title, std::u16string_view book_name) {
  TitleTune out;
  title = trimmed(title);
  if (form == kLyricForm) {
    // Without a separator end is npos and substr takes the whole title.
    const size_t end = title.find_first_of(u"・·･ \u3000(（【[");
    const std::u16string_view first = trimmed(title.substr(0, end));
    if (repeats(first)) out.repeats_previous = true;
    else if (acceptable_tune(first, book_name)) out.tune = first;
    return out;
  }
  if (form != kSongForm) return out;
  const std::vector<std::u16string_view> pieces = pieces_of(title);
  // In 仙呂・點絳唇・春來，花開 the last piece has a clause mark and is passed over, and 點絳唇 becomes the tune.
  // The first piece not passed over ends the search even when it is refused, so a play's name
  // further left is not taken instead.
  for (size_t k = pieces.size(); k-- > 0;) {
    std::u16string_view piece = pieces[k];
    if (piece.empty() || std::any_of(piece.begin(), piece.end(), is_clause_mark)) continue;
    // "仙吕/点绛唇": the mode, then the tune.
    if (const size_t slash = piece.rfind(u'/'); slash != std::u16string_view::npos) piece = piece.substr(slash + 1);
    // "點絳唇(點絳脣)": a variant name in brackets.
    if (const size_t open = piece.find_first_of(u"(（"); open != std::u16string_view::npos && open > 0)
      piece = trimmed(piece.substr(0, open));
    if (is_mode(piece) || all_numerals(piece)) continue;
    if (repeats(piece)) {
      out.repeats_previous = true;
      return out;
    }
    if (acceptable_tune(piece, book_name)) out.tune = piece;
    return out;
  }
  // Nothing but lyrics, modes and numbers: a stanza of the tune before.
  out.repeats_previous = !pieces.empty() && all_numerals(pieces.front());
  // The flag is set for 二・春來，花開, where every piece is passed over and the first is a number. A
  // mode alone, such as 仙呂, sets neither field.
  return out;
}

}  // namespace corvel
