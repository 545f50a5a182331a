/*
 * Finds the hits of a term in the base reading, the revised reading or both, and counts them per
 * text. base_readings_for supplies the side data: the copy kept in memory, else the cache file
 * through from_file, else a build from the stored texts. Build and from_file both leave the texts
 * in ascending id order and finish with index_units, whose postings BaseReadings::search looks
 * terms up in. reading_full_text_search then merges those hits by id with the index's own, so the
 * readings it is handed must belong to the same catalogue and index.
 */
#include "corpus/results/reading_search.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>

#include "corpus/base/byte_cursor.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/base/checked_blocks.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/phrase_search.h"
#include "corpus/index/text_index.h"
#include "corpus/results/concordance.h"
#include "text/element.h"
#include "text/file_bytes.h"
#include "text/index_unit.h"
#include "text/markup_vocabulary.h"
#include "text/searchable_text.h"

namespace corvel {
namespace {

constexpr char kMagic[8] = {'C', 'O', 'R', 'V', 'E', 'L', 'B', 'R'};
// from_file refuses any other number, so a change to the layout written by file_bytes needs a new
// one here; files in the old layout are then rebuilt.
constexpr uint32_t kVersion = 1;
// A side file larger than this is not one of ours.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

// Low byte first, whatever the byte order of the machine: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// Lays the units end to end and notes where each starts: the units "a" and "bc" give units "abc"
// and unit_at 0, 1, 3.
BaseReadings::Reading reading_of(const SearchableText& text) {
  BaseReadings::Reading r;
  const size_t n = text.unit_count();
  r.unit_at.reserve(n + 1);
  r.first_source.reserve(n);
  r.last_source.reserve(n);
  for (size_t p = 0; p < n; ++p) {
    r.unit_at.push_back(static_cast<uint32_t>(r.units.size()));
    r.units += text.folded_unit(p);
    r.first_source.push_back(text.first_source(p));
    r.last_source.push_back(text.last_source(p));
  }
  // The closing entry gives the last unit its end, since unit(p) reads unit_at[p + 1]; a text
  // without units still gets the single entry 0.
  r.unit_at.push_back(static_cast<uint32_t>(r.units.size()));
  return r;
}

// The starts have to be compared too: "ab", "c" and "a", "bc" have the same code units but are
// split differently, and terms match whole units. Source indices play no part.
bool same_units(const BaseReadings::Reading& a, const BaseReadings::Reading& b) {
  return a.units == b.units && a.unit_at == b.unit_at;
}

// Both counts come first so that read_reading can test the sizes against the bytes left before it
// allocates anything. The order of the arrays must stay the same in both functions.
void put_reading(std::vector<uint8_t>& out, const BaseReadings::Reading& r) {
  put_u32(out, static_cast<uint32_t>(r.size()));
  put_u32(out, static_cast<uint32_t>(r.units.size()));
  for (char16_t c : r.units) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  for (uint32_t v : r.unit_at) put_u32(out, v);
  for (uint32_t v : r.first_source) put_u32(out, v);
  for (uint32_t v : r.last_source) put_u32(out, v);
}

bool read_reading(ByteCursor& c, BaseReadings::Reading& r) {
  uint32_t n = 0, m = 0;
  if (!c.read_u32(n) || !c.read_u32(m)) return false;
  // m code units, then 3n + 1 numbers.
  if (!c.fits(m, 2) || !c.fits(3 * uint64_t{n} + 1, 4) || uint64_t{m} * 2 + (3 * uint64_t{n} + 1) * 4 > c.remaining())
    return false;
  // The size test above covers every read from here on, which is why their return values are not
  // looked at. Its sums are done in 64 bits, so a huge n cannot wrap round to a small size.
  r.units.resize(m);
  for (char16_t& u : r.units) {
    uint16_t v = 0;
    c.read_u16(v);
    u = v;
  }
  r.unit_at.resize(n + 1);
  r.first_source.resize(n);
  r.last_source.resize(n);
  for (uint32_t& v : r.unit_at) c.read_u32(v);
  for (uint32_t& v : r.first_source) c.read_u32(v);
  for (uint32_t& v : r.last_source) c.read_u32(v);
  // The unit starts ascend from 0 to the end of the units.
  if (r.unit_at.front() != 0 || r.unit_at.back() != m) return false;
  // Strictly ascending starts mean that no unit is empty and that unit(p) stays inside units. With
  // n = 0 the first and last entries are the same one, so m must be 0 as well.
  for (size_t k = 1; k <= n; ++k)
    if (r.unit_at[k] <= r.unit_at[k - 1]) return false;
  return true;
}

}  // namespace

bool parse_search_reading(std::string_view word, SearchReading* reading) {
  if (word == "revised") *reading = SearchReading::kRevised;
  else if (word == "base") *reading = SearchReading::kBase;
  else if (word == "either") *reading = SearchReading::kEither;
  else return false;
  return true;
}

const char* search_reading_name(SearchReading reading) {
  switch (reading) {
    case SearchReading::kBase: return "base";
    case SearchReading::kEither: return "either";
    default: return "revised";
  }
}

// A line whose text is held under another line is passed over, so a shared text is read once,
// under the line that holds it. Texts without the marker of a variant site are dropped before the
// costlier step of making both readings.
std::shared_ptr<const BaseReadings> BaseReadings::build(const DirBase& catalogue, size_t* texts_read) {
  auto out = std::make_shared<BaseReadings>();
  LineTextReader reader(catalogue);
  const std::u16string site{kMarkerOpen, kVariantCode};
  size_t read = 0;
  for (int line = 0; line < catalogue.line_count(); ++line) {
    if (text_of_line(catalogue, line).line != line) continue;
    const std::u16string stored = reader.text(line);
    ++read;
    if (stored.find(site) == std::u16string::npos) continue;
    Text text;
    text.id = static_cast<uint32_t>(line);
    text.base = reading_of(SearchableText(stored, VariantReading::kBase));
    text.revised = reading_of(SearchableText(stored, VariantReading::kRevised));
    // A site whose readings are the same changes nothing.
    if (same_units(text.base, text.revised)) continue;
    out->texts_.push_back(std::move(text));
  }
  if (texts_read) *texts_read = read;
  // Must follow the last push_back: the postings refer to texts by their index in texts_.
  out->index_units();
  return out;
}

// The map hands its units over in sorted order, which the binary search in search() relies on. A
// unit's places run by text, then reading, then position.
void BaseReadings::index_units() {
  std::map<std::u16string, std::vector<Place>, std::less<>> by_unit;
  for (uint32_t t = 0; t < texts_.size(); ++t) {
    const Reading* readings[] = {&texts_[t].base, &texts_[t].revised};
    for (uint8_t r = 0; r < 2; ++r)
      for (uint32_t p = 0; p < readings[r]->size(); ++p)
        by_unit[std::u16string(readings[r]->unit(p))].push_back({t, p, r});
  }
  postings_.assign(std::make_move_iterator(by_unit.begin()), std::make_move_iterator(by_unit.end()));
}

std::vector<uint8_t> BaseReadings::file_bytes(uint64_t fingerprint) const {
  std::vector<uint8_t> payload;
  put_u32(payload, static_cast<uint32_t>(texts_.size()));
  for (const Text& t : texts_) {
    put_u32(payload, t.id);
    put_reading(payload, t.base);
    put_reading(payload, t.revised);
  }
  std::vector<uint8_t> file(std::begin(kMagic), std::end(kMagic));
  put_u32(file, kVersion);
  put_u32(file, 0);
  put_u64(file, fingerprint);
  BlockTable table;
  // The block's offset in the file must be known before the table is appended, so the table's size
  // is added up by hand: the header's 24 bytes, then 4, one record and 8. A second block would
  // change this sum.
  table.add(file.size() + 4 + BlockTable::kRecordBytes + 8, payload);
  table.append_to(file);
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

// Header and fingerprint are tested first, then the block's hash, and only then is the payload
// parsed. Each failure gives null, on which base_readings_for builds the data anew.
std::shared_ptr<const BaseReadings> BaseReadings::from_file(const std::vector<uint8_t>& bytes, uint64_t fingerprint) {
  ByteCursor c(bytes.data(), bytes.size());
  uint32_t version = 0, zero = 0;
  uint64_t stored_fingerprint = 0;
  if (c.remaining() < 8 || !std::equal(std::begin(kMagic), std::end(kMagic), c.here())) return nullptr;
  c.skip(8);
  if (!c.read_u32(version) || version != kVersion || !c.read_u32(zero) || !c.read_u64(stored_fingerprint) ||
      stored_fingerprint != fingerprint)
    return nullptr;
  BlockTable table;
  if (!table.read(c, bytes.size()) || table.size() != 1 || !table.verify_in(0, bytes)) return nullptr;
  ByteCursor p(bytes.data() + table[0].offset, static_cast<size_t>(table[0].length));
  uint32_t count = 0;
  // A text is at least its id and two empty readings (12 bytes each).
  if (!p.read_u32(count) || !p.fits(count, 28)) return nullptr;
  auto out = std::make_shared<BaseReadings>();
  out->texts_.resize(count);
  uint32_t last_id = 0;
  for (uint32_t k = 0; k < count; ++k) {
    Text& t = out->texts_[k];
    // Ids must strictly ascend, because find() searches by halves and the merge in
    // reading_full_text_search walks them in order. The first is exempt from the test, as id 0 is
    // valid.
    if (!p.read_u32(t.id) || (k > 0 && t.id <= last_id) || !read_reading(p, t.base) || !read_reading(p, t.revised))
      return nullptr;
    last_id = t.id;
  }
  if (!p.at_end()) return nullptr;
  out->index_units();
  return out;
}

const BaseReadings::Text* BaseReadings::find(uint32_t id) const {
  const auto it = std::lower_bound(texts_.begin(), texts_.end(), id, [](const Text& t, uint32_t v) { return t.id < v; });
  return it != texts_.end() && it->id == id ? &*it : nullptr;
}

// Tries each start in turn and compares whole units, so a match never begins or ends inside one. A
// term of two units found at unit 3 gives (3, 4).
std::vector<std::pair<uint32_t, uint32_t>> BaseReadings::occurrences(const Reading& reading,
                                                                      std::u16string_view term) const {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  const std::vector<std::u16string> want = unit_strings(term);
  if (want.empty() || want.size() > reading.size()) return out;
  for (size_t p = 0; p + want.size() <= reading.size(); ++p) {
    size_t k = 0;
    while (k < want.size() && reading.unit(p + k) == want[k]) ++k;
    if (k == want.size()) out.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(p + want.size() - 1)});
  }
  return out;
}

// Takes the places of one unit of the term as candidates, checks the whole term around each, then
// pairs the base and revised hits that share their stored characters.
std::vector<std::pair<uint32_t, ReadingHits>> BaseReadings::search(std::u16string_view term) const {
  std::vector<std::pair<uint32_t, ReadingHits>> out;
  const std::vector<std::u16string> want = unit_strings(term);
  if (want.empty() || term.find(u'\\') != std::u16string_view::npos) return out;
  // The term's rarest unit among these texts: every occurrence has it at
  // its place in the term.
  const std::vector<Place>* rarest = nullptr;
  size_t rarest_at = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    const auto it = std::lower_bound(postings_.begin(), postings_.end(), want[k],
                                     [](const auto& entry, const std::u16string& u) { return entry.first < u; });
    if (it == postings_.end() || it->first != want[k]) return out;  // a unit these texts never have
    if (!rarest || it->second.size() < rarest->size()) {
      rarest = &it->second;
      rarest_at = k;
    }
  }
  // The hits found, each by its text, its reading and the stored characters
  // of its first and last unit; sorted, a hit of both readings shows as a
  // base hit and a revised hit with the same characters, side by side.
  struct Found {
    uint32_t text, first, last;
    uint8_t reading;
    bool operator<(const Found& o) const {
      return std::tie(text, first, last, reading) < std::tie(o.text, o.first, o.last, o.reading);
    }
  };
  std::vector<Found> found;
  for (const Place& place : *rarest) {
    // The term would start before the text: with the rarest unit third in the term (rarest_at 2),
    // a place at position 1 has no room for the two units ahead of it. The unsigned subtraction
    // below would wrap.
    if (place.position < rarest_at) continue;
    const Text& text = texts_[place.text];
    const Reading& reading = place.reading == 0 ? text.base : text.revised;
    const size_t start = place.position - rarest_at;
    if (start + want.size() > reading.size()) continue;
    size_t k = 0;
    while (k < want.size() && reading.unit(start + k) == want[k]) ++k;
    if (k < want.size()) continue;
    found.push_back({place.text, reading.first_source[start], reading.last_source[start + want.size() - 1], place.reading});
  }
  std::sort(found.begin(), found.end());
  for (size_t k = 0; k < found.size();) {
    const uint32_t t = found[k].text;
    ReadingHits hits;
    for (; k < found.size() && found[k].text == t; ++k) {
      // The base hit sorts directly before its revised twin, so looking one entry ahead is enough,
      // and a pair uses up both entries. Base (10, 12), revised (10, 12) and revised (20, 22) in
      // one text give both 1 and revised_only 1.
      const bool pair = found[k].reading == 0 && k + 1 < found.size() && found[k + 1].text == t &&
                        found[k + 1].reading == 1 && found[k + 1].first == found[k].first &&
                        found[k + 1].last == found[k].last;
      if (pair) {
        ++hits.both;
        ++k;
      } else {
        ++(found[k].reading == 0 ? hits.base_only : hits.revised_only);
      }
    }
    out.push_back({texts_[t].id, hits});
  }
  return out;
}

// The fingerprint is part of the name, so a changed index looks for a different file. The posting
// file "full.idx" with fingerprint 0x1f gives "full-000000000000001f.bsr".
std::string base_readings_in_cache(const std::string& posting_file, uint64_t fingerprint) {
  std::string cache;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') cache = x;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') cache = std::string(home) + "/.cache";
  else return {};
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint));
  return cache + "/corvel/" + std::filesystem::path(posting_file).stem().string() + "-" + hex + ".bsr";
}

// The index is opened on every call to get its current fingerprint, so data kept for an earlier
// state of the index is replaced, not returned.
std::shared_ptr<const BaseReadings> base_readings_for(const DirBase& catalogue, bool* built) {
  static std::mutex m;
  static std::map<std::string, std::pair<uint64_t, std::shared_ptr<const BaseReadings>>> kept;
  if (built) *built = false;
  const std::string path = catalogue.path();
  const std::string posting_file = index_posting_file(path, "");
  TextIndex index;
  if (index.open(index_word_file(path, ""), posting_file) != IndexStatus::Ok) return nullptr;
  const std::optional<uint64_t> fingerprint = index_fingerprint(index);
  if (!fingerprint) return nullptr;
  // Held through loading and building, so a second caller waits and then finds the finished data
  // instead of building it again.
  std::lock_guard<std::mutex> lock(m);
  auto& slot = kept[path];
  // A path seen for the first time has a null pointer here; testing it keeps a fingerprint of 0
  // from matching the empty slot.
  if (slot.second && slot.first == *fingerprint) return slot.second;
  const std::string file = base_readings_in_cache(posting_file, *fingerprint);
  std::vector<uint8_t> bytes;
  std::shared_ptr<const BaseReadings> readings;
  if (!file.empty() && read_file_bytes(file, bytes, kMaxFileBytes)) readings = BaseReadings::from_file(bytes, *fingerprint);
  if (!readings) {
    readings = BaseReadings::build(catalogue);
    if (built) *built = true;
    // A cache that cannot be written only costs the next run this build.
    if (!file.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
      write_file_atomically(file, readings->file_bytes(*fingerprint));
    }
  }
  slot = {*fingerprint, readings};
  return readings;
}

// Collects into a local result and moves it out only at the end, which leaves the caller's
// untouched on an early return.
IndexStatus reading_full_text_search(DirBase& catalogue, std::u16string_view term, SearchReading reading,
                                     const BaseReadings& readings, ReadingSearchResult& result,
                                     const TextScope* scope) {
  const std::string path = catalogue.path();
  SearchOptions options;
  options.scope = scope;
  const SearchHits main =
      OpenIndexes::shared().search(index_word_file(path, ""), index_posting_file(path, ""), term, options);
  if (main.status != IndexStatus::Ok) return main.status;
  const std::vector<std::pair<uint32_t, ReadingHits>> sited = readings.search(term);
  ReadingSearchResult found;
  found.lines.reserve(static_cast<size_t>(main.text_count) + sited.size());
  found.hits.reserve(found.lines.capacity());
  const int columns = catalogue.column_count();
  const int line_count = catalogue.line_count();
  const bool deferred = catalogue.lines_linked();
  PendingHitCounts& pending = catalogue.pending_hit_counts();
  if (deferred) pending.reserve(static_cast<size_t>(std::max(line_count, 0)));
  bool foreign = false;
  // Takes one text into the result if it has hits in the reading searched. The scope is tested
  // here because BaseReadings::search knows nothing of it.
  auto take = [&](uint32_t id, const ReadingHits& hits) {
    const uint32_t n = hits.in(reading);
    if (n == 0 || (scope && !scope->contains(id))) return;
    // The clamp comes before the cast: a line count of -1 would otherwise turn into 4294967295 and
    // let nearly every id through.
    TLine* line = id < static_cast<uint32_t>(std::max(line_count, 0)) ? catalogue.line(static_cast<int>(id)) : nullptr;
    if (!line) {
      foreign = true;
      return;
    }
    if (deferred) pending.record(static_cast<int>(id), columns, n);
    else store_hit_column(*line, columns, n);
    found.lines.push_back(line);
    found.hits.push_back(hits);
    found.total += hits;
    found.hit_count += n;
  };
  // The index's texts in id order, with the texts with sites taken from
  // the side data instead.
  size_t s = 0;
  // Takes the texts with sites that come before limit. The index has no entry for a text whose
  // hits are all base only, so these must be slotted in. With index hits in 3 and 8 and sited
  // texts 5 and 8, the order is 3, 5, 8, and 8 takes its counts from the side data.
  auto sited_before = [&](uint32_t limit) {
    for (; s < sited.size() && sited[s].first < limit; ++s) take(sited[s].first, sited[s].second);
  };
  main.for_each([&](uint32_t id, uint32_t n) {
    sited_before(id);
    if (s < sited.size() && sited[s].first == id) {
      take(id, sited[s++].second);
    } else if (!readings.find(id)) {
      // A text outside the side data reads the same both ways, so all its n hits count as both.
      take(id, ReadingHits{n, 0, 0});
    }
  });
  // Sited texts after the index's last hit are still waiting, or all of them when the index found
  // nothing.
  sited_before(UINT32_MAX);
  if (foreign) return IndexStatus::ForeignIndex;
  found.text_count = static_cast<int64_t>(found.lines.size());
  result = std::move(found);
  return IndexStatus::Ok;
}

}  // namespace corvel
