/*
 * Finds passages in the stored texts that resemble a selection, by seeding, filtering and then
 * aligning. find and find_in_text check their input, clear the pair cache and hand unit codes to
 * find_codes. That looks up neighbouring unit pairs in the index, keeps the stretches where enough
 * of them lie close together, and aligns those stretches on the task pool. of_text runs find_codes
 * over overlapping stretches of one whole text and gathers the results by line and by text. The
 * members pairs_ and same_ hold posting lists and text comparisons for reuse.
 */
#include "corpus/similar/parallel_passages.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "corpus/base/task_pool.h"
#include "corpus/index/phrase_search.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/similar/similar_search.h"
#include "corpus/similar/unit_codes.h"
#include "text/index_unit.h"

namespace corvel {
namespace {

// Digits come out lowest first and go in at the front: 305 grows as 5, 05, 305. The do-while makes
// 0 print as one digit instead of nothing.
std::u16string decimal(uint64_t n) {
  std::u16string out;
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n);
  return out;
}

// One place in a text where a pair of neighbouring query units occurs. A pair that stands twice in
// the query gives two seeds for each such place.
struct Seed {
  uint32_t text;
  uint32_t at;     // the pair's first unit in the text
  uint32_t query;  // the pair's first unit in the query
};

// Units [begin, end) of one text, to be aligned as a whole.
struct Stretch {
  uint32_t text, begin, end;
};

// The length of the longest common subsequence of a and b, by the bit
// vectors of a's places (one bit per unit of a, a word per 64; Hyyrö's
// recurrence V' = (V + (V & M)) | (V - (V & M)) over b, whose zero bits
// count the subsequence).
size_t common_subsequence(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // Rounded up, so 65 units take two words.
  const size_t words = (a.size() + 63) / 64;
  if (words == 0 || b.empty()) return 0;
  std::unordered_map<uint32_t, std::vector<uint64_t>> places;
  for (size_t i = 0; i < a.size(); ++i) {
    std::vector<uint64_t>& m = places[a[i]];
    if (m.empty()) m.assign(words, 0);
    m[i / 64] |= uint64_t{1} << (i % 64);
  }
  // Starts as all ones, and each bit cleared for a unit of `a` adds one to the length. With a =
  // {1, 2} and b = {2}, the two low bits go from 11 to 01: one zero, length 1.
  std::vector<uint64_t> v(words, ~uint64_t{0});
  for (uint32_t code : b) {
    const auto found = places.find(code);
    // A code absent from `a` has an empty mask, for which the recurrence returns V unchanged, so
    // the step can be skipped.
    if (found == places.end()) continue;
    const std::vector<uint64_t>& m = found->second;
    // Carry and borrow pass from word to word, so that the words together behave as one long
    // integer. The sum can overflow at either of its two additions, hence the two tests.
    uint64_t carry = 0, borrow = 0;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t old = v[w], u = old & m[w];
      const uint64_t sum1 = old + u, sum = sum1 + carry;
      carry = (sum1 < old || sum < sum1) ? 1 : 0;
      const uint64_t diff1 = old - u, diff = diff1 - borrow;
      borrow = (old < u || diff1 < borrow) ? 1 : 0;
      v[w] = sum | diff;
    }
  }
  size_t ones = 0;
  for (size_t w = 0; w < words; ++w) {
    uint64_t word = v[w];
    // Bits past the last unit belong to nothing and must not be counted: 70 units use only 6 bits
    // of the second word. A multiple of 64 uses the whole word and skips the mask, which would
    // come out as 0.
    if (w + 1 == words && a.size() % 64 != 0) word &= (uint64_t{1} << (a.size() % 64)) - 1;
    ones += static_cast<size_t>(__builtin_popcountll(word));
  }
  return a.size() - ones;
}

// The edit distance of a and b when it is at most `most`, else most + 1,
// by the band of diagonals within `most` of the main one.
uint32_t bounded_distance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t most) {
  const size_t n = a.size(), m = b.size();
  // Each unit of difference in length costs at least one insertion or deletion, so the table need
  // not be built.
  if ((n > m ? n - m : m - n) > most) return most + 1;
  const uint32_t over = most + 1;
  // `over` stands for any distance beyond the limit. Cells outside the band hold it, so no path
  // through them can win.
  std::vector<uint32_t> prev(m + 1, over), cur(m + 1, over);
  for (size_t j = 0; j <= std::min<size_t>(m, most); ++j) prev[j] = static_cast<uint32_t>(j);
  for (size_t i = 1; i <= n; ++i) {
    const size_t lo = i > most ? i - most : 0, hi = std::min(m, i + most);
    // After the swap `cur` holds an older row; its stale values just outside the band would
    // otherwise be read by the next row.
    std::fill(cur.begin(), cur.end(), over);
    uint32_t least = over;
    for (size_t j = lo; j <= hi; ++j) {
      uint32_t v = j == 0 ? static_cast<uint32_t>(i) : prev[j - 1] + (a[i - 1] != b[j - 1] ? 1u : 0u);
      if (j > 0) v = std::min(v, cur[j - 1] + 1);
      v = std::min({v, prev[j] + 1, over});
      cur[j] = v;
      least = std::min(least, v);
    }
    // Each path to the final cell crosses this row and its cost never falls, so the result must
    // exceed the limit too.
    if (least > most) return over;
    std::swap(prev, cur);
  }
  return prev[m];
}

}  // namespace

// Expects text positions counted from the start of the whole text, as find_codes leaves them. A
// text unit is marked when it faces a gap or an unequal query unit, as an offset from the
// passage's start: 42 in a passage from 40 is marked as 2. Query units facing a gap leave no mark.
// If the text cannot be read, each of its aligned units is marked.
FoundSpan passage_of(const LocalAlignment& alignment, const std::vector<uint32_t>& query,
                     const SearchableTextStore& store, uint32_t text) {
  FoundSpan span;
  span.first = alignment.text_begin;
  span.length = alignment.text_end - alignment.text_begin;
  const std::optional<UnitCodes> units = store.units(text);
  for (const AlignedPair& c : alignment.columns) {
    if (c.text_at < 0) continue;
    const bool equal = c.query_at >= 0 && units && static_cast<size_t>(c.text_at) < units->size() &&
                       query[static_cast<size_t>(c.query_at)] == (*units)[static_cast<size_t>(c.text_at)];
    if (!equal) span.differing.push_back(static_cast<uint32_t>(c.text_at) - alignment.text_begin);
  }
  return span;
}

// An empty string means the size is acceptable; both limits are themselves allowed.
std::u16string selection_problem(size_t units) {
  if (units < kLeastSelectionUnits)
    return u"請選取至少" + decimal(kLeastSelectionUnits) + u"個字再查找相似段落（現在選了" + decimal(units) + u"個字）";
  if (units > kMostSelectionUnits)
    return u"查找相似段落最多選取" + decimal(kMostSelectionUnits) + u"個字（現在選了" + decimal(units) + u"個字）";
  return {};
}

// Returns null only with `failed` set, when the index search fails. A failure is not cached, so a
// later call asks the index again.
const PostingList* ParallelSearch::pair_places(uint32_t first, uint32_t second, const ParallelOptions& options,
                                               bool& failed) {
  // The key leaves out the scope, so a list kept from one scope would answer for another. The
  // three public searches therefore clear pairs_ before their first find_codes.
  const uint64_t key = uint64_t{first} << 32 | second;
  auto found = pairs_.find(key);
  if (found != pairs_.end()) return &found->second;
  std::u16string phrase(store_.unit_of(first));
  phrase += store_.unit_of(second);
  SearchOptions search_options;
  search_options.scope = options.scope;
  std::optional<PostingList> list = index_.search(phrase, search_options);
  if (!list) {
    failed = true;
    return nullptr;
  }
  return &pairs_.emplace(key, std::move(*list)).first->second;
}

bool ParallelSearch::same_text(uint32_t a, uint32_t b) {
  // The smaller id goes in the high half, so (7, 3) and (3, 7) share one entry.
  const uint64_t key = uint64_t{std::min(a, b)} << 32 | std::max(a, b);
  if (auto found = same_.find(key); found != same_.end()) return found->second;
  auto parts = [&](uint32_t t, std::vector<uint32_t>& byline, std::vector<uint32_t>& out) {
    const std::optional<UnitCodes> units = store_.units(t);
    const std::optional<TextBoundaries> bounds = store_.boundaries(t);
    if (!units || !bounds) return false;
    // When the body start lies past the end, the whole text counts as body and the byline stays
    // empty.
    const size_t from = bounds->body_start < units->size() ? bounds->body_start : 0;
    if (bounds->title_end < from) copy_codes(*units, bounds->title_end, from, byline);
    copy_codes(*units, from, units->size(), out);
    return true;
  };
  std::vector<uint32_t> one, other, one_byline, other_byline;
  bool same = false;
  if (parts(a, one_byline, one) && parts(b, other_byline, other) && !one.empty() && !other.empty()) {
    const size_t longer = std::max(one.size(), other.size()), shorter = std::min(one.size(), other.size());
    if (longer <= kMostTextUnits) {
      // Integer division: 57 units allow 5 edits, and bodies under 10 units must be equal.
      const uint32_t most = static_cast<uint32_t>(longer / 10);
      same = bounded_distance(one, other, most) <= most;
      // An edition with notes in the verse (一作…) is the same poem with
      // runs put in: by the same author (one byline within the other, 李白
      // in 唐李白), and all but a tenth of the shorter body, in order, in
      // the longer one, at most twice as long. A quotation of the poem in
      // another writer's text has another byline.
      if (!same && longer <= 2 * shorter && !one_byline.empty() && !other_byline.empty()) {
        const bool one_shorter = one_byline.size() <= other_byline.size();
        const std::vector<uint32_t>& short_byline = one_shorter ? one_byline : other_byline;
        const std::vector<uint32_t>& long_byline = one_shorter ? other_byline : one_byline;
        // Reaching the full length of the shorter byline means that its units all occur in the
        // longer one in order, though not necessarily side by side. For bodies of 56 and 90 units
        // the slack is 56 / 10 = 5, so at least 51 units must be common.
        same = common_subsequence(short_byline, long_byline) == short_byline.size() &&
               common_subsequence(one.size() <= other.size() ? one : other, one.size() <= other.size() ? other : one) +
                       shorter / 10 >=
                   shorter;
      }
    }
  }
  same_.emplace(key, same);
  return same;
}

ParallelAnswer ParallelSearch::find(std::u16string_view normalised, const SelectionPlace& place,
                                    const ParallelOptions& options) {
  std::vector<std::u16string> units;
  for_each_unit(normalised, [&](size_t b, size_t l) { units.emplace_back(normalised.substr(b, l)); });
  ParallelAnswer answer;
  // The size is checked before the store, so a selection of the wrong size is reported as such
  // even when no store is open.
  answer.message = selection_problem(units.size());
  if (!answer.message.empty()) {
    answer.status = ParallelStatus::kBadSelection;
    return answer;
  }
  if (!store_.is_open() || store_.damaged()) {
    answer.status = ParallelStatus::kNoStore;
    answer.message = similar_store_problem(!store_.is_open(), false, store_.damaged());
    return answer;
  }
  pairs_.clear();
  return find_codes(query_codes(store_, units), place, options, false);
}

ParallelAnswer ParallelSearch::find_in_text(uint32_t text, uint32_t begin, uint32_t end,
                                            const ParallelOptions& options) {
  ParallelAnswer answer;
  if (!store_.is_open() || store_.damaged()) {
    answer.status = ParallelStatus::kNoStore;
    answer.message = similar_store_problem(!store_.is_open(), false, store_.damaged());
    return answer;
  }
  // Set in advance for the range checks that follow; a selection that passes them returns the
  // answer of find_codes, with its own status.
  answer.status = ParallelStatus::kBadSelection;
  if (text >= store_.text_count()) {
    answer.message = u"沒有第" + decimal(text) + u"篇（共" + decimal(store_.text_count()) + u"篇）";
    return answer;
  }
  const uint32_t length = store_.length(text);
  if (begin >= end) {
    answer.message = u"選取範圍是空的";
    return answer;
  }
  if (end > length) {
    answer.message = u"選取範圍超出本篇（本篇只有" + decimal(length) + u"個字）：選取不能跨篇";
    return answer;
  }
  answer.message = selection_problem(end - begin);
  if (!answer.message.empty()) return answer;
  answer.message.clear();
  const std::optional<UnitCodes> units = store_.units(text);
  if (!units) {
    answer.status = ParallelStatus::kNoStore;
    answer.message = similar_store_problem(false, false, true);
    return answer;
  }
  std::vector<uint32_t> codes;
  copy_codes(*units, begin, end, codes);
  pairs_.clear();
  return find_codes(std::move(codes), {text, begin, end}, options, false);
}

// Callers have checked the size of the selection and the store. With leave_out_text, each passage
// in place.text is dropped; without it, only those that overlap the selection itself.
ParallelAnswer ParallelSearch::find_codes(std::vector<uint32_t> codes, const SelectionPlace& place,
                                          const ParallelOptions& options, bool leave_out_text) {
  ParallelAnswer answer;
  const size_t length = codes.size();
  const uint32_t known = store_.code_count();
  const AlignmentScores& scores = options.scores;
  // The pairs an alignment of min_score must share (see the header); one
  // at least, so that a text sharing nothing is never aligned.
  const int per_pair = std::max(scores.match, 1);
  // The score divided by the gain per match, rounded up, less one. With a match worth 2 and
  // min_score 20, ten matches are needed, and ten in a row hold nine pairs. Each break in the run
  // loses a pair but also costs at least one more match, so the bound still holds for sound
  // scores.
  const uint32_t needed =
      static_cast<uint32_t>(std::max(1, (options.min_score + per_pair - 1) / per_pair - 1));
  // The widest stretch of text an alignment of min_score can take: its
  // matches and mismatches use query units, and each text unit beyond
  // them (a gap in the query) costs at least what one match gains.
  const uint32_t span = static_cast<uint32_t>(2 * length);

  // Seeds: each pair of the query, looked up once.
  std::map<uint64_t, std::vector<uint32_t>> pairs;
  for (size_t i = 0; i + 1 < length; ++i)
    if (codes[i] < known && codes[i + 1] < known) pairs[uint64_t{codes[i]} << 32 | codes[i + 1]].push_back(static_cast<uint32_t>(i));
  std::vector<Seed> seeds;
  bool failed = false;
  for (const auto& [key, at] : pairs) {
    const PostingList* list = pair_places(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key), options, failed);
    if (failed) {
      answer.status = ParallelStatus::kIndexFailed;
      answer.message = u"全文索引讀不出來（已損壞或記憶體不足）";
      return answer;
    }
    // Counted before any seed of this pair is stored, so a selection that is too common stops here
    // without filling memory. A pair with 500 places that stands twice in the query adds 1000.
    answer.seeds += list->total_positions() * at.size();
    if (answer.seeds > options.most_seeds) {
      answer.status = ParallelStatus::kTooCommon;
      answer.message = u"選取的文字太常見（約" + decimal(answer.seeds) + u"處要比對，上限" + decimal(options.most_seeds) +
                       u"處）：請少選一些常用語，或選取別的段落";
      return answer;
    }
    // Index positions name the last unit of the phrase, so the pair's first unit is one before.
    for (const PostingList::Entry& e : *list)
      for (uint32_t last : e.positions)
        for (uint32_t i : at) seeds.push_back({e.text_id, last - 1, i});
  }
  // The filter below needs the seeds of a text together and in rising order of position.
  std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) {
    return a.text != b.text ? a.text < b.text : a.at < b.at;
  });

  // Filter: the stretches of each text where `needed` different pairs of
  // the query lie within `span` units.
  std::vector<Stretch> stretches;
  // How many seeds in the current window start at each query position. Each seed of a text is
  // added once and removed once, so the counts are back at zero for the next text without a reset.
  std::vector<uint32_t> count(length, 0);
  for (size_t a = 0; a < seeds.size();) {
    size_t end = a;
    while (end < seeds.size() && seeds[end].text == seeds[a].text) ++end;
    const uint32_t text = seeds[a].text;
    const uint32_t text_length = store_.length(text);
    std::vector<std::pair<uint32_t, uint32_t>> wanted;
    uint32_t distinct = 0;
    size_t b = a;
    for (size_t s = a; s < end; ++s) {
      // The window covers [at, at + span) from seed s. Only the first seed of a query position
      // raises `distinct`, so one pair repeated many times in the text cannot pass the filter by
      // itself.
      while (b < end && seeds[b].at < seeds[s].at + span) {
        if (count[seeds[b].query]++ == 0) ++distinct;
        ++b;
      }
      if (distinct >= needed) {
        // An alignment whose first seed is this one lies within `span`
        // units of it either side.
        const uint32_t from = seeds[s].at > span ? seeds[s].at - span : 0;
        // For a selection of 20 units `span` is 40, and a seed at 100 in a long text asks for [60,
        // 142).
        const uint32_t to = std::min<uint32_t>(text_length, seeds[s].at + span + 2);
        // `from` never falls from one seed to the next, so comparing with the last range is enough
        // to join all that overlap or touch.
        if (!wanted.empty() && from <= wanted.back().second) wanted.back().second = std::max(wanted.back().second, to);
        else wanted.emplace_back(from, to);
      }
      if (--count[seeds[s].query] == 0) --distinct;
    }
    // Long stretches go in windows that overlap by more than any
    // alignment of interest is long, so each such alignment lies whole
    // in one of them.
    const uint32_t window = 4 * span + 4, step = 2 * span;
    for (const auto& [from, to] : wanted) {
      if (to - from <= window) {
        stretches.push_back({text, from, to});
        continue;
      }
      // For a selection of 20 units the window is 164 and the step 80, so [0, 300) is cut into [0,
      // 164), [80, 244) and [160, 300).
      for (uint32_t w = from;; w += step) {
        const uint32_t w_end = std::min(to, w + window);
        stretches.push_back({text, w, w_end});
        if (w_end == to) break;
      }
    }
    a = end;
  }
  answer.stretches = stretches.size();

  // Extend: align each stretch whole.
  TaskPool& pool = TaskPool::shared();
  // Several pieces per worker even out stretches of unequal cost. Each piece writes only to its
  // own vector in `found`, so the results need no lock.
  const size_t pieces = stretches.empty() ? 0 : std::min(stretches.size(), pool.width() * 4);
  std::vector<std::vector<Parallel>> found(pieces);
  std::atomic<bool> unreadable{false};
  pool.run(pieces, [&](size_t w) {
    std::vector<uint32_t> region;
    // Neighbouring pieces share their bounds, so no stretch is missed or done twice: ten stretches
    // in four pieces split at 0, 2, 5, 7 and 10.
    for (size_t s = stretches.size() * w / pieces; s < stretches.size() * (w + 1) / pieces; ++s) {
      const Stretch& stretch = stretches[s];
      const std::optional<UnitCodes> units = store_.units(stretch.text);
      if (!units) {
        // Ends this piece only; the others run on, and the flag is read once the pool has
        // finished.
        unreadable = true;
        return;
      }
      copy_codes(*units, stretch.begin, stretch.end, region);
      for (LocalAlignment& a : best_local_alignments(codes, region, scores, options.min_score, 64)) {
        // The alignment counts from the start of the region, so its positions are moved to count
        // from the start of the text. A gap must stay -1.
        a.text_begin += stretch.begin;
        a.text_end += stretch.begin;
        for (AlignedPair& c : a.columns)
          if (c.text_at >= 0) c.text_at += static_cast<int32_t>(stretch.begin);
        found[w].push_back({stretch.text, std::move(a), false});
      }
    }
  });
  // One unreadable text discards the whole answer, since a partial list could not be told from a
  // complete one.
  if (unreadable || store_.damaged()) {
    answer.status = ParallelStatus::kNoStore;
    answer.message = similar_store_problem(false, false, true);
    return answer;
  }
  std::vector<Parallel> all;
  for (auto& part : found) all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));

  // Windows overlap: an alignment found in two of them is kept once, and
  // one lying inside another of at least its score is dropped.
  std::sort(all.begin(), all.end(), [](const Parallel& a, const Parallel& b) {
    if (a.text != b.text) return a.text < b.text;
    if (a.alignment.score != b.alignment.score) return a.alignment.score > b.alignment.score;
    return a.alignment.text_begin < b.alignment.text_begin;
  });
  std::vector<Parallel> kept;
  for (Parallel& p : all) {
    const LocalAlignment& a = p.alignment;
    if (place.text == p.text &&
        (leave_out_text || (a.text_begin < place.end && place.begin < a.text_end)))
      continue;
    bool inside = false;
    // Kept passages of the same text are the last ones in `kept`, so walking backwards can stop at
    // the first other text.
    for (size_t k = kept.size(); k-- > 0 && kept[k].text == p.text;) {
      const LocalAlignment& b = kept[k].alignment;
      if (b.text_begin <= a.text_begin && a.text_end <= b.text_end) {
        inside = true;
        break;
      }
    }
    if (!inside) kept.push_back(std::move(p));
  }
  // Done after the dropping, so that the costly comparison of whole texts runs only for texts that
  // stay in the answer.
  if (place.text != SelectionPlace::kNoText)
    for (Parallel& p : kept) p.same_text = p.text != place.text && same_text(place.text, p.text);
  std::sort(kept.begin(), kept.end(), [](const Parallel& a, const Parallel& b) {
    if (a.alignment.score != b.alignment.score) return a.alignment.score > b.alignment.score;
    if (a.text != b.text) return a.text < b.text;
    return a.alignment.text_begin < b.alignment.text_begin;
  });
  answer.parallels = std::move(kept);
  // The positions in the alignments index into these codes; of_text reads them to tell equal pairs
  // from mismatches.
  answer.query = std::move(codes);
  return answer;
}

TextParallelsAnswer ParallelSearch::of_text(uint32_t text, const ParallelOptions& options) {
  TextParallelsAnswer answer;
  if (!store_.is_open() || store_.damaged()) {
    answer.status = ParallelStatus::kNoStore;
    answer.message = similar_store_problem(!store_.is_open(), false, store_.damaged());
    return answer;
  }
  if (text >= store_.text_count()) {
    answer.status = ParallelStatus::kBadSelection;
    answer.message = u"沒有第" + decimal(text) + u"篇（共" + decimal(store_.text_count()) + u"篇）";
    return answer;
  }
  const uint32_t length = store_.length(text);
  if (length > kMostTextUnits) {
    answer.status = ParallelStatus::kBadSelection;
    answer.message = u"本篇有" + decimal(length) + u"個字，太長（最多" + decimal(kMostTextUnits) +
                     u"個字）：請選取一段再查找相似段落";
    return answer;
  }
  const std::optional<UnitCodes> units = store_.units(text);
  const std::optional<TextBoundaries> bounds = store_.boundaries(text);
  if (!units || !bounds) {
    answer.status = ParallelStatus::kNoStore;
    answer.message = similar_store_problem(false, false, true);
    return answer;
  }
  std::vector<uint32_t> starts = bounds->line_starts;
  // The first line must begin at 0, so that each unit of the text belongs to some line in the
  // lookup below.
  if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
  for (size_t k = 0; k < starts.size(); ++k) {
    const uint32_t end = k + 1 < starts.size() ? starts[k + 1] : length;
    if (end > starts[k]) answer.lines.push_back({starts[k], end, {}});
  }
  // Too short to search: the lines are returned without parallels.
  if (length < kLeastSelectionUnits) return answer;

  // The stretches: 200 units from every hundredth, so that each run of
  // 100 units or fewer lies whole in one.
  std::vector<std::pair<uint32_t, uint32_t>> stretches;
  const uint32_t step = static_cast<uint32_t>(kMostSelectionUnits / 2);
  // A text of 450 units gives [0, 200), [100, 300), [200, 400) and [300, 450).
  for (uint32_t from = 0;; from += step) {
    const uint32_t to = std::min<uint32_t>(length, from + static_cast<uint32_t>(kMostSelectionUnits));
    stretches.emplace_back(from, to);
    if (to == length) break;
  }

  // Cleared once and not per stretch: the options stay the same, so overlapping stretches reuse
  // each other's posting lists.
  pairs_.clear();
  struct Best {
    int score = 0;
    FoundSpan passage;
  };
  // Overlapping stretches can find the same passage twice; one entry per line and text keeps a
  // line from counting double.
  std::map<std::pair<size_t, uint32_t>, Best> line_text;  // (line, text) -> its best alignment
  std::map<uint32_t, bool> same;
  for (const auto& [from, to] : stretches) {
    std::vector<uint32_t> codes;
    copy_codes(*units, from, to, codes);
    ParallelAnswer part = find_codes(std::move(codes), {text, from, to}, options, true);
    // One failed stretch fails the whole answer, and the lines are cleared so that no partial
    // result is shown.
    if (part.status != ParallelStatus::kOk) {
      answer.status = part.status;
      answer.message = part.message;
      answer.lines.clear();
      return answer;
    }
    for (const Parallel& p : part.parallels) {
      same[p.text] = p.same_text;
      // Matched units of this text per line.
      const std::optional<UnitCodes> other = store_.units(p.text);
      if (!other) {
        answer.status = ParallelStatus::kNoStore;
        answer.message = similar_store_problem(false, false, true);
        answer.lines.clear();
        return answer;
      }
      std::map<size_t, uint32_t> matched;
      for (const AlignedPair& c : p.alignment.columns) {
        if (c.query_at < 0 || c.text_at < 0) continue;
        if (part.query[static_cast<size_t>(c.query_at)] != (*other)[static_cast<size_t>(c.text_at)]) continue;
        // Query positions count from the start of the stretch, so `from` turns them into positions
        // in the text.
        const uint32_t at = from + static_cast<uint32_t>(c.query_at);
        // Finds the first line that begins after `at`; the one before it holds the unit. The first
        // line begins at 0, so there is always one before.
        const auto line = std::upper_bound(answer.lines.begin(), answer.lines.end(), at,
                                           [](uint32_t x, const LineParallels& l) { return x < l.begin; });
        ++matched[static_cast<size_t>(line - answer.lines.begin()) - 1];
      }
      for (const auto& [line, n] : matched) {
        const uint32_t units_in_line = answer.lines[line].end - answer.lines[line].begin;
        // At least half of the line, rounded up, must match, and never fewer than 2 units: a line
        // of 5 needs 3, and a line of a single unit never qualifies.
        if (n < std::max<uint32_t>(2, (units_in_line + 1) / 2)) continue;
        Best& best = line_text[{line, p.text}];
        if (p.alignment.score > best.score) best = {p.alignment.score, passage_of(p.alignment, part.query, store_, p.text)};
      }
    }
  }
  std::map<uint32_t, uint32_t> lines_of;
  // Points into line_text, which must not lose entries while these pointers are in use.
  std::map<uint32_t, const Best*> best_passage;
  for (const auto& [key, best] : line_text) {
    // line_text has one entry per line and text, so this counts the different lines each text
    // shares.
    ++lines_of[key.second];
    const Best*& kept = best_passage[key.second];
    if (!kept || best.score > kept->score) kept = &best;
  }
  // Shared lines come first, then the score; the text id settles ties so that the order is fixed.
  auto most_shared = [](const SharedText& a, const SharedText& b) {
    if (a.shared_lines != b.shared_lines) return a.shared_lines > b.shared_lines;
    if (a.best_score != b.best_score) return a.best_score > b.best_score;
    return a.text < b.text;
  };
  for (const auto& [key, best] : line_text)
    answer.lines[key.first].texts.push_back({key.second, best.score, lines_of[key.second], same[key.second], best.passage});
  for (LineParallels& line : answer.lines) std::sort(line.texts.begin(), line.texts.end(), most_shared);
  for (const auto& [t, n] : lines_of)
    answer.texts.push_back({t, best_passage[t]->score, n, same[t], best_passage[t]->passage});
  std::sort(answer.texts.begin(), answer.texts.end(), most_shared);
  return answer;
}

}  // namespace corvel
