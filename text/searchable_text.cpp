#include "text/searchable_text.h"

#include <algorithm>
#include <tuple>

#include "text/fold.h"
#include "text/index_unit.h"
#include "text/markup_strip.h"
#include "text/markup_vocabulary.h"
#include "text/search_alphabet.h"

namespace corvel {
namespace {

// What precedes a character of the searchable text: bits.
enum Break : uint8_t {
  kClauseBreak = 1,     // a clause punctuation mark was dropped before it
  kParagraphBreak = 2,  // a paragraph ended before it
};

// Nothing below the ideographic full stop is one; most characters dropped
// (markers, line identifiers) are ASCII.
bool is_clause_punctuation(char16_t c) {
  return c >= u'。' && kClausePunctuation.find(c) != std::u16string_view::npos;
}

}  // namespace

std::u16string strip_markup(std::u16string_view stored) {
  std::u16string out;
  out.reserve(stored.size());
  for (const KeptRun& r : strip_markup_runs(stored)) out.append(stored.substr(r.from, r.to - r.from));
  return out;
}

std::u16string searchable_string(std::u16string_view stored) {
  const std::u16string stripped = strip_markup(stored);
  std::u16string out;
  out.reserve(stripped.size());
  reduce_to_search_alphabet(
      stripped.size(), [&](size_t j) { return stripped[j]; }, true,
      [&](size_t, char16_t c) { out += fold_unit(c); }, [](size_t) {});
  return out;
}

std::u16string hit_line_label(std::u16string_view id) {
  if (id.size() > 7) id.remove_prefix(id.size() - 7);
  return std::u16string(7 - id.size(), u' ').append(id);
}

// The stored text after step 1 as one string, with its kept runs.
struct SearchableText::Stripped {
  std::vector<KeptRun> runs;
  std::u16string text;

  Stripped(std::u16string_view stored, VariantReading reading) : runs(strip_markup_runs(stored, reading)) {
    size_t n = 0;
    for (const KeptRun& r : runs) n += r.to - r.from;
    text.reserve(n);
    for (const KeptRun& r : runs) text.append(stored.substr(r.from, r.to - r.from));
  }
};

// What the build notes while it reduces, sparsely: breaks and style changes
// at code units of text(), then at units.
struct SearchableText::Build {
  struct Mark {
    uint32_t at;
    uint8_t bits;  // Break bits, or KeptStyle bits
  };
  std::vector<Mark> char_breaks, char_styles;  // ascending in at
  std::vector<Mark> unit_breaks, unit_styles;  // the same by unit
};

void SearchableText::assign(std::u16string_view stored, Detail detail, VariantReading reading) {
  text_.clear();
  sources_.clear();
  unit_begin_.clear();
  unit_length_.clear();
  long_units_.clear();
  lines_.clear();
  lone_mark_ = UINT32_MAX;
  title_end_ = body_start_ = 0;
  line_starts_.clear();
  paragraph_starts_.clear();
  Build build;
  {
    // The stripped text goes before the units are cut: a long text then
    // never holds both.
    const Stripped stripped(stored, reading);
    const std::u16string& chars = stripped.text;
    const size_t n = chars.size();
    // Steps 2 and 3, each character with its index in the stripped text
    // for now.
    text_.reserve(n);
    sources_.reserve(n);
    reduce_to_search_alphabet(
        n, [&](size_t j) { return chars[j]; }, true,
        [&](size_t j, char16_t c) {
          text_.push_back(c);
          sources_.push_back(static_cast<uint32_t>(j));
        },
        [](size_t) {});
    trace_to_stored(stripped, detail == Detail::kFull ? &build : nullptr);
  }
  if (detail == Detail::kUnitsOnly) {
    cut_units(nullptr);
    return;
  }
  cut_units(&build);
  find_structure(build);
}

// Turns each character's stripped index into its stored index, and notes
// what lies before it in the stripped text since the character kept before:
// the start of a paragraph, a clause mark, a change of style (when there is
// a build to note them in).
void SearchableText::trace_to_stored(const Stripped& stripped, Build* build) {
  const std::u16string& chars = stripped.text;
  const std::vector<KeptRun>& runs = stripped.runs;
  size_t run = 0, run_start = 0;
  size_t next = 0;  // the first stripped character not yet looked at
  uint8_t style = 0;
  for (uint32_t w = 0; w < sources_.size(); ++w) {
    const size_t j = sources_[w];
    uint8_t breaks = 0;
    if (!build) next = j;
    for (; next < j; ++next) {
      if (is_clause_punctuation(chars[next])) breaks |= kClauseBreak;
      // Either "¤p" of a pair breaks the line where the formatter does.
      if (chars[next] == kMarkerOpen && next + 1 < chars.size() && chars[next + 1] == kBreakPairCode)
        breaks |= kParagraphBreak;
    }
    next = j + 1;
    // Every run begun since the character before, this one's included.
    while (run_start + (runs[run].to - runs[run].from) <= j) {
      run_start += runs[run].to - runs[run].from;
      ++run;
      if (runs[run].paragraph_before) breaks |= kParagraphBreak;
    }
    sources_[w] = runs[run].from + static_cast<uint32_t>(j - run_start);
    if (!build) continue;
    if (breaks) build->char_breaks.push_back({w, breaks});
    if (w == 0 || runs[run].style != style) {
      style = runs[run].style;
      build->char_styles.push_back({w, style});
    }
  }
}

// Step 4's cut: the units, the lines their markers start, and per unit what
// precedes it (the breaks at every character since the unit before, inside
// it included) and its style (that of its first code unit).
void SearchableText::cut_units(Build* build) {
  // Sized once: a text of many lines would otherwise move them as they grow.
  lines_.reserve(static_cast<size_t>(std::count(text_.begin(), text_.end(), u'\\')) / 2 + 1);
  lines_.push_back({std::u16string(7, u' '), 0, 0});
  unit_begin_.reserve(text_.size());
  unit_length_.reserve(text_.size());
  size_t next_break = 0, next_style = 0;
  uint8_t style = 0;
  for_each_unit(
      text_,
      [&](size_t begin, size_t length) {
        const uint32_t p = static_cast<uint32_t>(unit_begin_.size());
        if (build) {
          uint8_t breaks = 0;
          for (; next_break < build->char_breaks.size() && build->char_breaks[next_break].at <= begin; ++next_break)
            breaks |= build->char_breaks[next_break].bits;
          if (breaks) build->unit_breaks.push_back({p, breaks});
          for (; next_style < build->char_styles.size() && build->char_styles[next_style].at <= begin; ++next_style)
            style = build->char_styles[next_style].bits;
          if (build->unit_styles.empty() || build->unit_styles.back().bits != style)
            build->unit_styles.push_back({p, style});
        }
        unit_begin_.push_back(static_cast<uint32_t>(begin));
        unit_length_.push_back(length < 256 ? static_cast<uint8_t>(length) : 0);
        if (length >= 256) long_units_.emplace_back(p, static_cast<uint32_t>(length));
      },
      [&](size_t begin, size_t length, bool closed) {
        if (!closed) {
          lone_mark_ = static_cast<uint32_t>(begin);
          return;
        }
        const std::u16string_view id = std::u16string_view(text_).substr(begin + 1, length - 2);
        lines_.push_back({hit_line_label(id), static_cast<uint32_t>(unit_begin_.size()),
                          static_cast<uint32_t>(begin + length)});
      });
}

void SearchableText::find_structure(const Build& build) {
  const uint32_t units = static_cast<uint32_t>(unit_count());
  if (units == 0) return;
  line_starts_.push_back(0);
  paragraph_starts_.push_back(0);
  for (const Build::Mark& m : build.unit_breaks) {
    if (m.at == 0) continue;
    line_starts_.push_back(m.at);
    if (m.bits & kParagraphBreak) paragraph_starts_.push_back(m.at);
  }
  // The heading: whole paragraphs in the title style, then one in note size.
  auto paragraph_end = [&](size_t i) { return i + 1 < paragraph_starts_.size() ? paragraph_starts_[i + 1] : units; };
  auto all_in = [&](size_t i, uint8_t style) {
    const uint32_t from = paragraph_starts_[i], to = paragraph_end(i);
    // The style of unit `from` is that of the last change at or before it.
    auto it = std::upper_bound(build.unit_styles.begin(), build.unit_styles.end(), from,
                               [](uint32_t p, const Build::Mark& m) { return p < m.at; });
    for (--it; it != build.unit_styles.end() && it->at < to; ++it)
      if ((it->bits & style) == 0) return false;
    return true;
  };
  size_t i = 0;
  for (; i < paragraph_starts_.size() && all_in(i, kKeptInTitle); ++i) title_end_ = paragraph_end(i);
  body_start_ = title_end_;
  if (title_end_ > 0 && i < paragraph_starts_.size() && all_in(i, kKeptInNoteSize)) body_start_ = paragraph_end(i);
}

uint32_t SearchableText::long_unit_length(size_t p) const {
  auto it = std::lower_bound(long_units_.begin(), long_units_.end(), std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(p), 0));
  return it != long_units_.end() && it->first == p ? it->second : 0;
}

std::u16string SearchableText::folded_unit(size_t p) const { return fold(unit(p)); }

size_t SearchableText::line_of(size_t p) const {
  auto it = std::upper_bound(lines_.begin(), lines_.end(), p,
                             [](size_t unit, const Line& line) { return unit < line.first_unit; });
  return static_cast<size_t>(it - lines_.begin()) - 1;
}

uint32_t SearchableText::line_end(size_t line) const {
  return line + 1 < lines_.size() ? lines_[line + 1].first_unit : static_cast<uint32_t>(unit_count());
}

uint32_t SearchableText::offset_in(const Line& line, uint32_t code_unit) const {
  const bool lone_between = lone_mark_ >= line.text_start && lone_mark_ < code_unit;
  return code_unit - line.text_start - (lone_between ? 1 : 0);
}

int32_t SearchableText::offset_of(size_t p) const {
  return static_cast<int32_t>(offset_in(lines_[line_of(p)], unit_begin(p)));
}

size_t SearchableText::unit_at(size_t line, int32_t offset) const {
  if (line >= lines_.size() || offset < 0) return unit_count();
  const Line& l = lines_[line];
  const uint32_t first = l.first_unit, end = line_end(line);
  // The last unit of the line whose offset is at most the one asked for.
  const uint32_t* begin_at = unit_begin_.data();
  auto it = std::upper_bound(begin_at + first, begin_at + end, static_cast<uint32_t>(offset),
                             [&](uint32_t want, uint32_t begin) { return want < offset_in(l, begin); });
  if (it == begin_at + first) return unit_count();
  const size_t p = static_cast<size_t>(it - begin_at) - 1;
  const uint32_t at = offset_in(l, unit_begin(p));
  return static_cast<uint32_t>(offset) < at + unit_length(p) ? p : unit_count();
}

std::vector<uint32_t> find_term(const SearchableText& text, std::u16string_view term) {
  std::vector<uint32_t> found;
  if (term.empty() || term.find(u'\\') != std::u16string_view::npos) return found;
  std::vector<UnitSpan> want;
  for_each_unit(term, [&](size_t begin, size_t length) { want.push_back({begin, length}); });
  const size_t units = text.unit_count();
  if (want.empty() || want.size() > units) return found;
  const std::u16string_view s = text.text();
  auto same = [&](size_t p, const UnitSpan& w) {
    const uint32_t begin = text.unit_begin(p);
    if (text.unit_end(p) - begin != w.length) return false;
    for (size_t c = 0; c < w.length; ++c)
      if (fold_unit(s[begin + c]) != term[w.begin + c]) return false;
    return true;
  };
  for (size_t p = 0; p + want.size() <= units; ++p) {
    size_t k = 0;
    while (k < want.size() && same(p + k, want[k])) ++k;
    if (k == want.size()) found.push_back(static_cast<uint32_t>(p));
  }
  return found;
}

std::vector<HitRecord> locate_hits(const SearchableText& text, std::u16string_view term) {
  std::vector<HitRecord> hits;
  for (uint32_t p : find_term(text, term)) hits.push_back(HitRecord{text.offset_of(p), text.label_of(p), -1});
  return hits;
}

std::vector<HitRecord> locate_hits(std::u16string_view stored, std::u16string_view term) {
  if (term.empty()) return {};
  return locate_hits(SearchableText(stored, SearchableText::Detail::kUnitsOnly), term);
}

std::vector<std::pair<uint32_t, uint32_t>> find_terms(const SearchableText& text,
                                                      const std::vector<std::u16string>& terms) {
  std::vector<std::pair<uint32_t, uint32_t>> found;
  for (uint32_t t = 0; t < terms.size(); ++t)
    for (uint32_t p : find_term(text, terms[t])) found.push_back({p, t});
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<HitRecord> locate_hits(const SearchableText& text, const std::vector<std::u16string>& terms) {
  std::vector<HitRecord> hits;
  for (const auto& [p, t] : find_terms(text, terms)) hits.push_back(HitRecord{text.offset_of(p), text.label_of(p), -1, t});
  return hits;
}

std::vector<ReadingOccurrence> find_term_in_readings(const SearchableText& revised, const SearchableText& base,
                                                     std::u16string_view term, uint8_t search_reading) {
  std::vector<ReadingOccurrence> hits;
  const size_t length = unit_count(term);
  if (length == 0) return hits;
  struct Found {
    uint32_t first, last;  // stored indices of the hit's first and last unit
    bool in_base;
    uint32_t unit;
    bool operator<(const Found& o) const {
      return std::tie(first, last, in_base) < std::tie(o.first, o.last, o.in_base);
    }
  };
  std::vector<Found> found;
  for (const SearchableText* text : {&revised, &base}) {
    for (uint32_t p : find_term(*text, term))
      found.push_back({text->first_source(p), text->last_source(p + length - 1), text == &base, p});
  }
  std::sort(found.begin(), found.end());
  for (size_t k = 0; k < found.size(); ++k) {
    const Found& f = found[k];
    const bool paired = k + 1 < found.size() && !f.in_base && found[k + 1].in_base && found[k + 1].first == f.first &&
                        found[k + 1].last == f.last;
    const uint8_t reading = paired ? HitRecord::kInBothReadings
                            : f.in_base ? HitRecord::kInBaseOnly
                                        : HitRecord::kInRevisedOnly;
    if (paired) ++k;
    if (search_reading == 1 && reading == HitRecord::kInRevisedOnly) continue;
    hits.push_back({f.unit, f.in_base, reading});
  }
  return hits;
}

std::vector<HitRecord> locate_hits_in_reading(std::u16string_view stored, std::u16string_view term,
                                              uint8_t search_reading) {
  const SearchableText revised(stored, SearchableText::Detail::kUnitsOnly);
  const SearchableText base(stored, VariantReading::kBase, SearchableText::Detail::kUnitsOnly);
  std::vector<HitRecord> hits;
  for (const ReadingOccurrence& o : find_term_in_readings(revised, base, term, search_reading)) {
    const SearchableText& text = o.in_base ? base : revised;
    HitRecord record{text.offset_of(o.unit), text.label_of(o.unit), -1, 0};
    record.reading = o.reading;
    hits.push_back(std::move(record));
  }
  return hits;
}

std::vector<HitRecord> locate_hits(const SearchableText& text, const HitFinder& finder) {
  return hit_records(text, finder.find(text));
}

std::vector<HitRecord> hit_records(const SearchableText& text, const std::vector<FoundSpan>& spans) {
  std::vector<HitRecord> hits;
  hits.reserve(spans.size());
  for (const FoundSpan& span : spans) {
    if (span.first >= text.unit_count() || span.length == 0) continue;
    HitRecord hit{text.offset_of(span.first), text.label_of(span.first), -1};
    hit.length = span.length;
    hit.differing = span.differing;
    hit.marks = span.marks;
    hits.push_back(std::move(hit));
  }
  return hits;
}

}  // namespace corvel
