// Building the Unihan index: the sources read and laid out (unihan_format.h).
#include <bzlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "chars/chise_ids.h"
#include "chars/unihan_format.h"
#include "corpus/base/checked_blocks.h"
#include "text/utf16.h"

namespace corvel::unihan_format {
namespace {

// A decompressed source larger than this is not a Unihan file.
constexpr size_t kMaxSourceBytes = size_t{512} << 20;

// An empty file gives true and an empty text, since only a bad input stream counts as failure. For
// a bz2 source the decompression then reports the error; an empty Blocks.txt just yields no
// blocks.
bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = std::move(s).str();
  return !in.bad();
}

// Unpacks the file in memory, one chunk of output at a time. Only BZ_STREAM_END counts as success,
// so on failure out may hold part of the text and must not be used.
bool decompress_bz2(const std::string& path, std::string& out, std::string& error) {
  std::string packed;
  if (!read_whole(path, packed)) {
    error = "cannot read " + path;
    return false;
  }
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
    error = "cannot start decompressing " + path;
    return false;
  }
  out.clear();
  std::vector<char> chunk(size_t{1} << 20);
  stream.next_in = packed.data();
  stream.avail_in = static_cast<unsigned>(packed.size());
  int status = BZ_OK;
  while (status == BZ_OK) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<unsigned>(chunk.size());
    status = BZ2_bzDecompress(&stream);
    // avail_out now tells how much of the chunk stayed unused: with 48576 of 1048576 bytes left,
    // 1000000 are appended.
    out.append(chunk.data(), chunk.size() - stream.avail_out);
    // With no input left and room still in the chunk, the data was cut short; libbz2 would go on
    // returning BZ_OK and the loop would never end. A full chunk is different, as more output may
    // be waiting, so the loop takes another turn.
    if (status == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) status = BZ_UNEXPECTED_EOF;
    // Tested after the append, so out can pass the limit by at most one chunk. The library's code
    // is borrowed just to end the loop and fail the test below.
    if (out.size() > kMaxSourceBytes) status = BZ_MEM_ERROR;
  }
  BZ2_bzDecompressEnd(&stream);
  if (status != BZ_STREAM_END) {
    error = path + " is not a whole bzip2 file";
    return false;
  }
  return true;
}

// "U+5CEF" → 0x5CEF; 0 when the word is not one.
char32_t code_point_of(std::string_view word) {
  // Six to eight characters are "U+" and four to six hexadecimal digits.
  if (word.size() < 6 || word.size() > 8 || word[0] != 'U' || word[1] != '+') return 0;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
  // The whole word must be used up: "U+5CEG" stops at the G and is refused. U+0000 also comes out
  // as 0 and so counts as no code point.
  if (ec != std::errc() || end != word.data() + word.size() || value > 0x10FFFF) return 0;
  return value;
}

// Each "U+XXXX<tab>field<tab>value" line of a Unihan file.
template <typename Visit>
void each_line(const std::string& text, Visit visit) {
  // The views handed to visit point into text, so a visitor has to copy what it keeps. A last line
  // without a newline ends at text.size(), and start then passes the end and stops the loop.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    const char32_t c = code_point_of(line.substr(0, tab1));
    // In "U+4E00<tab>kTotalStrokes<tab>1" the tabs are at 6 and 20, so the field is the 13
    // characters from 7 and the value starts at 21.
    if (c) visit(c, line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1));
  }
}

// "U+5CF0<kHKGlyph U+5CEF" → the code points, each before its "<" notes.
std::vector<char32_t> variant_list(std::string_view value) {
  std::vector<char32_t> out;
  size_t at = 0;
  while (at < value.size()) {
    size_t end = value.find(' ', at);
    if (end == std::string_view::npos) end = value.size();
    std::string_view word = value.substr(at, end - at);
    // Without a "<" the find gives npos and the word stays whole. Two blanks in a row make an
    // empty word, which code_point_of turns into 0 and the next test drops.
    word = word.substr(0, word.find('<'));
    // The index stores a list's length in one byte, hence at most 255. A repeated code point is
    // dropped, or naming would report the same character and kind twice.
    if (const char32_t c = code_point_of(word); c && out.size() < 255 &&
                                                std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
    at = end + 1;
  }
  return out;
}

void put_u8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first, whatever the host: 0x5CEF is written as EF 5C.
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void put_string(std::vector<uint8_t>& out, std::string_view s) {
  s = s.substr(0, 0xFFFF);
  // Counted after the cut, so the number always matches the bytes that follow; otherwise the
  // reader would lose its place in the record.
  put_u16(out, static_cast<uint16_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

// read_sources picks its files by position, 0 to 4, and the stamps are stored and compared in this
// order, so a changed order must be followed there.
std::vector<std::string> source_paths(const UnihanSources& s) {
  return {s.unicode_folder + "/Unihan_IRGSources.txt.bz2", s.unicode_folder + "/Unihan_Readings.txt.bz2",
          s.unicode_folder + "/Unihan_Variants.txt.bz2", s.unicode_folder + "/Blocks.txt", s.chise_structure};
}

SourceStamp stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns become 2000000005.
  return {static_cast<uint64_t>(st.st_size), int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

bool read_sources(const UnihanSources& sources, Contents& out, std::string& error) {
  const std::vector<std::string> paths = source_paths(sources);
  // The map joins what several files say of one character and keeps the code points ascending, the
  // order that the binary search in UnihanIndex::find relies on.
  std::map<char32_t, UnihanEntry> entries;
  // Makes the entry when it is first asked for. The visitors call it only for a field they keep,
  // so a line with another field creates no entry.
  auto entry = [&](char32_t c) -> UnihanEntry& {
    UnihanEntry& e = entries[c];
    e.code_point = c;
    return e;
  };
  std::string text;
  if (!decompress_bz2(paths[0], text, error)) return false;
  each_line(text, [&](char32_t c, std::string_view field, std::string_view value) {
    if (field == "kRSUnicode") {
      entry(c).rs_unicode.assign(value);
    } else if (field == "kTotalStrokes") {
      int strokes = 0;
      // Parsing stops at the first character that is no digit, so "9 10" gives 9, and a value
      // without a number leaves 0. The clamp keeps the result within the u16 it is stored in.
      std::from_chars(value.data(), value.data() + value.size(), strokes);
      entry(c).total_strokes = std::clamp(strokes, 0, 0xFFFF);
    }
  });
  if (!decompress_bz2(paths[1], text, error)) return false;
  each_line(text, [&](char32_t c, std::string_view field, std::string_view value) {
    // Ties each field name to the member it fills. The value is copied because text is overwritten
    // by the next file.
    static const std::pair<std::string_view, std::string UnihanEntry::*> kFields[] = {
        {"kMandarin", &UnihanEntry::mandarin},       {"kCantonese", &UnihanEntry::cantonese},
        {"kTang", &UnihanEntry::tang},               {"kJapaneseOn", &UnihanEntry::japanese_on},
        {"kKorean", &UnihanEntry::korean},           {"kDefinition", &UnihanEntry::definition}};
    for (const auto& [name, member] : kFields)
      if (field == name) entry(c).*member = std::string(value);
  });
  if (!decompress_bz2(paths[2], text, error)) return false;
  each_line(text, [&](char32_t c, std::string_view field, std::string_view value) {
    // The kind's number is the array index here and also the kind written to the index, so
    // renumbering the enum changes the file's meaning.
    for (int k = 0; k < kVariantKindCount; ++k)
      if (field == variant_field_name(static_cast<VariantKind>(k))) entry(c).variants[k] = variant_list(value);
  });
  // CHISE is optional: without it no character has components.
  std::string chise_error;
  // A character found only here gets an entry too, with its other fields empty.
  for (auto& [c, ids] : read_chise_structures(paths[4], &chise_error)) entry(c).components = std::move(ids);

  out.entries.clear();
  out.entries.reserve(entries.size());
  for (auto& [c, e] : entries) out.entries.push_back(std::move(e));

  // Blocks.txt: "3400..4DBF; CJK Unified Ideographs Extension A".
  out.blocks.clear();
  // Unlike the Unihan files, an unreadable Blocks.txt is no failure; block_of then answers "" for
  // every code point.
  if (read_whole(paths[3], text)) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      const size_t dots = line.find(".."), semi = line.find(';');
      // For "3400..4DBF; CJK" dots is 4 and semi is 10, so the numbers are read from 0 to 4 and
      // from 6 to 10. A semicolon before the dots would turn the second range around.
      if (dots == std::string::npos || semi == std::string::npos || semi < dots) continue;
      uint32_t first = 0, last = 0;
      const char* p = line.data();
      if (std::from_chars(p, p + dots, first, 16).ec != std::errc() ||
          std::from_chars(p + dots + 2, p + semi, last, 16).ec != std::errc() || last < first || last > 0x10FFFF)
        continue;
      std::string name = line.substr(semi + 1);
      // A name of blanks alone gives npos here, which erases all of it.
      name.erase(0, name.find_first_not_of(' '));
      while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
      out.blocks.push_back({first, last, std::move(name)});
    }
    std::sort(out.blocks.begin(), out.blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  return true;
}

std::vector<uint8_t> lay_out(const Contents& contents, const std::vector<SourceStamp>& stamps) {
  // The records and block names first, so that the tables know their offsets.
  std::vector<uint8_t> records;
  // Offsets count from the start of the record bytes. A record with nothing in it takes 8 x 2 + 2
  // + 5 = 23 bytes, so the next one would start at 23.
  std::vector<uint32_t> record_at;
  record_at.reserve(contents.entries.size());
  for (const UnihanEntry& e : contents.entries) {
    record_at.push_back(static_cast<uint32_t>(records.size()));
    for (const std::string* s : {&e.rs_unicode, &e.mandarin, &e.cantonese, &e.tang, &e.japanese_on, &e.korean,
                                 &e.definition})
      put_string(records, *s);
    put_string(records, to_utf8(e.components));
    put_u16(records, static_cast<uint16_t>(e.total_strokes));
    for (const std::vector<char32_t>& list : e.variants) {
      // The count and the loop below use the same limit; if they differed, decode would read the
      // following list from the wrong place.
      put_u8(records, static_cast<uint8_t>(std::min<size_t>(list.size(), 255)));
      for (size_t k = 0; k < list.size() && k < 255; ++k) put_u32(records, list[k]);
    }
  }
  // The block names follow the records in the same bytes, so their offsets share one base and one
  // byte count.
  std::vector<uint32_t> name_at;
  for (const UnicodeBlock& b : contents.blocks) {
    name_at.push_back(static_cast<uint32_t>(records.size()));
    put_string(records, b.name);
  }
  struct Naming {
    uint32_t named, naming, kind;
  };
  // Turns the variant lists around: when 5CEF lists 5CF0 as a kZ variant, the row is {5CF0, 5CEF,
  // 0}, and naming(0x5CF0) finds 5CEF.
  std::vector<Naming> namings;
  for (const UnihanEntry& e : contents.entries)
    for (int k = 0; k < kVariantKindCount; ++k)
      for (char32_t v : e.variants[k]) namings.push_back({v, e.code_point, static_cast<uint32_t>(k)});
  // Ordering by named first allows the binary search; the other two keys give naming its promised
  // order.
  std::sort(namings.begin(), namings.end(), [](const Naming& a, const Naming& b) {
    return std::tie(a.named, a.naming, a.kind) < std::tie(b.named, b.naming, b.kind);
  });

  // Table order and row sizes (8, 12 and 12 bytes) must agree with Impl::take; a change to either
  // needs a new kVersion, so that older cache files are refused.
  std::vector<uint8_t> payload;
  put_u32(payload, static_cast<uint32_t>(contents.entries.size()));
  for (size_t k = 0; k < contents.entries.size(); ++k) {
    put_u32(payload, contents.entries[k].code_point);
    put_u32(payload, record_at[k]);
  }
  put_u32(payload, static_cast<uint32_t>(namings.size()));
  for (const Naming& n : namings) {
    put_u32(payload, n.named);
    put_u32(payload, n.naming);
    put_u32(payload, n.kind);
  }
  put_u32(payload, static_cast<uint32_t>(contents.blocks.size()));
  for (size_t k = 0; k < contents.blocks.size(); ++k) {
    put_u32(payload, contents.blocks[k].first);
    put_u32(payload, contents.blocks[k].last);
    put_u32(payload, name_at[k]);
  }
  put_u32(payload, static_cast<uint32_t>(records.size()));
  payload.insert(payload.end(), records.begin(), records.end());

  std::vector<uint8_t> file(std::begin(kMagic), std::end(kMagic));
  put_u32(file, kVersion);
  put_u32(file, static_cast<uint32_t>(stamps.size()));
  for (const SourceStamp& s : stamps) {
    put_u64(file, s.size);
    // Stored as unsigned bits and cast back by take, so a time before 1970 survives the round
    // trip.
    put_u64(file, static_cast<uint64_t>(s.modified_ns));
  }
  BlockTable table;
  // The block table stands before the payload but must hold its offset, so that is worked out
  // first: the bytes so far plus the table's own length. If the two disagreed, take would look for
  // the payload in the wrong place.
  const uint64_t payload_at = file.size() + 4 + BlockTable::kRecordBytes + 8;
  table.add(payload_at, payload);
  table.append_to(file);
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

}  // namespace corvel::unihan_format
