// corvel-fuzz-seeds OUT [SAMPLE_DATA]: the starting inputs of every fuzz
// target, taken from the demo data folder (written here, with its indexes
// and author cache) and, when given, the smallest books of a sample folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus/texts/book_text.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/data_folder/folder_manifest.h"
#include "corpus/facets/text_size_cache.h"
#include "corpus/results/reading_search.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/searchable_text_store_build.h"
#include "corpus/texts/text_store.h"
#include "fixture/demo_data.h"
#include "index_build.h"
#include "pair_file_fixture.h"
#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "scans/catalogue_editions.h"
#include "scans/edition_settings.h"
#include "shell/settings/settings_archive.h"
#include "text/archive.h"
#include "text/markup_formatter.h"
#include "text/utf16.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A file that cannot be opened gives an empty vector and no error. add_catalogue relies on this to
// skip an index pair that does not exist.
Bytes read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Copies the characters byte for byte, with no terminator.
Bytes to_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The low byte goes first whatever the host's own order, because the targets rebuild each unit as
// data[2 * i] | data[2 * i + 1] << 8. For example 天 (U+5929) is stored as 29 59.
Bytes utf16le(std::u16string_view s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

// Writes each seed to OUT/target/seedN. One counter runs over all targets, so N is unique in the
// whole output: if the first call is for one target and the second for another, they get seed1 and
// seed2. The folder of a target appears with its first seed, and a target that gets none has no
// folder.
class Seeds {
 public:
  explicit Seeds(fs::path out) : out_(std::move(out)) {}
  void add(const std::string& target, const Bytes& bytes) {
    fs::create_directories(out_ / target);
    const fs::path p = out_ / target / ("seed" + std::to_string(++count_));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  }
  int count() const { return count_; }

 private:
  fs::path out_;
  int count_ = 0;
};

// Both books and text stores carry the .sdt extension, so each file is tried as a book first and
// as a store only when that fails. The limit counts books alone; stores are bound just by the size
// of 65536 bytes. Each accepted book gives one seed for the whole file, then two for each block:
// its raw text and the RTF made from it.
void add_books_and_stores(const fs::path& folder, Seeds& seeds, size_t limit) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".sdt") files.push_back(entry.path());
  }
  // Smallest first, so that the limit keeps the smallest books.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return fs::file_size(a) < fs::file_size(b);
  });
  size_t books = 0;
  for (const fs::path& f : files) {
    corvel::BookText book;
    corvel::TextStore store;
    if (book.open_file(f.string())) {
      // The loop goes on instead of stopping at the limit, because a later file may still be a
      // store. An oversized book also uses up a place, which costs nothing: by the sort order, the
      // books after it are at least as large.
      if (books++ >= limit || fs::file_size(f) > 65536) continue;
      seeds.add("book_text", read_all(f));
      corvel::TRtfDocument document;
      corvel::RtfRunSink sink(document);
      for (int i = 0; i < book.block_count(); ++i) {
        const std::u16string block = book.block(i);
        seeds.add("markup_formatter", utf16le(block));
        corvel::MarkupFormatter formatter;
        // One document and one sink serve all blocks of the book, so the document is cleared
        // before each block; the RTF seed is meant to hold that block alone.
        document.ClearObjects();
        formatter.format(block, sink, nullptr);
        const std::string rtf = document.GetRtf();
        seeds.add("rtf_reader", Bytes(rtf.begin(), rtf.end()));
      }
    } else if (store.open_store(f.string()) && fs::file_size(f) <= 65536) {
      seeds.add("text_store", read_all(f));
    }
  }
}

// The raw file becomes a seed before it is opened, so one that does not open is still kept as
// input. The index pairs must already be on disk when this is called, since they are read here and
// not built.
void add_catalogue(const std::string& path, Seeds& seeds) {
  seeds.add("catalogue", read_all(path));
  corvel::DDir catalogue;
  if (!catalogue.open(path)) return;
  // One seed for each catalogue line, an empty author column included.
  for (int i = 0; i < catalogue.line_count(); ++i) {
    seeds.add("author_parse", utf16le(catalogue.column_value(i, catalogue.author_column())));
  }
  for (const char* suffix : {"", "Title", "Author"}) {
    const Bytes words = read_all(corvel::index_word_file(path, suffix));
    const Bytes postings = read_all(corvel::index_posting_file(path, suffix));
    if (words.empty()) continue;
    // Builds the layout that index_fuzz.cpp splits: four bytes of word file length, low byte
    // first, then the word file, then the posting file. A word file of 300 bytes starts the seed
    // with 2C 01 00 00. The target takes that length modulo the remaining size plus one, which
    // leaves it unchanged here, as the word file is never longer than the two files together.
    Bytes pair(4);
    const uint32_t n = static_cast<uint32_t>(words.size());
    for (int k = 0; k < 4; ++k) pair[static_cast<size_t>(k)] = static_cast<uint8_t>(n >> (8 * k));
    pair.insert(pair.end(), words.begin(), words.end());
    pair.insert(pair.end(), postings.begin(), postings.end());
    seeds.add("index", pair);
  }
}

// The scanned-edition settings as the program writes them: at close of the
// demo catalogue (default editions), as the data-folder builder writes them
// for its sample scans (folders, missing volumes, a collection folder with
// its book list), and in each older version the reader accepts.
void add_edition_settings(const fs::path& demo, Seeds& seeds) {
  corvel::DDir catalogue;
  if (catalogue.open((demo / "Veltar.sdc").string())) {
    corvel::CatalogueEditions editions(catalogue);
    editions.ensure_default_editions();
    // The settings are read back from base/ in the demo folder, so that folder has to exist before
    // this function runs.
    if (editions.save_settings()) seeds.add("edition_settings", read_all(demo / "base" / "Veltar.sds"));
  }
  corvel::EditionSettings sample;
  sample.editions = corvel::default_editions();
  sample.editions[0].folder = u"/home/reader/scans/中華";
  sample.editions[0].missing[3] = true;
  sample.editions[2].folder = u"/home/reader/scans/磧砂";
  sample.editions[2].start_pages[1] = 17;
  // The book list counts only together with a collection folder: the edition settings target
  // expects the list to be gone after a round trip when the folder is empty. Without this line the
  // names below would be lost.
  sample.collection_folder = sample.editions[2].folder;
  sample.book_files = {u"", u"甲.pdf", u""};
  sample.kept_values = {7, -1, 300};
  seeds.add("edition_settings", corvel::encode_edition_settings(sample));
  // These are written field by field because encode_edition_settings produces the current version.
  // The order of the writes is the format. The three differ in two places: 10002 alone has the
  // counted list of book names, and 10000 alone has the extra string "old"; 10001 has neither.
  for (int32_t version : {10000, 10001, 10002}) {
    corvel::ArchiveWriter w;
    w.write_i32(version);
    w.write_string(u"/scans");
    if (version > 10001) {
      w.write_i32(1);
      w.write_string(u"甲.pdf");
    }
    w.write_i32(1);
    w.write_i32(5);
    if (version == 10000) w.write_string(u"old");
    w.write_i32(1);
    w.write_string(u"中華");
    w.write_string(u"/scans");
    w.write_i32(2);
    w.write_i32(2);
    w.write_bool(false);
    w.write_bool(true);
    w.write_i32(2);
    w.write_i32(1);
    w.write_i32(29);
    seeds.add("edition_settings", w.bytes());
  }
}

}  // namespace

// Builds the demo folder inside OUT, derives the seeds from it step by step, and deletes it at the
// end. The order matters: indexes come before the store and the index seeds, and base/ before the
// settings and author cache. Returns 2 for a missing argument and 1 when the demo data, the pair
// fixture or the store cannot be built.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvel-fuzz-seeds OUT [SAMPLE_DATA]\n");
    return 2;
  }
  const fs::path out = argv[1];
  // Everything already in OUT is deleted, including inputs a fuzzer may have added there, so OUT
  // must be a folder that holds nothing else of value.
  fs::remove_all(out);
  const fs::path demo = out / "demo-data";
  std::string error;
  if (!corvel::fixture::write_demo_data(demo.string(), &error)) {
    std::fprintf(stderr, "corvel-fuzz-seeds: %s\n", error.c_str());
    return 1;
  }
  Seeds seeds(out);
  for (const char* name : {"Veltar.sdc", "VeltarAuthor.sdd"}) {
    corvel::DDir catalogue;
    if (catalogue.open((demo / name).string())) {
      // The indexes are built before add_catalogue below, which would otherwise find no word files
      // and add no index seeds.
      corvel::build_catalogue_indexes(catalogue, nullptr, nullptr);
      // The walk over base/ further down uses an iterator that throws when the folder is missing.
      fs::create_directories(demo / "base");
      if (std::string(name) == "VeltarAuthor.sdd") catalogue.load_or_build();
    }
    add_catalogue((demo / name).string(), seeds);
  }
  add_books_and_stores(demo, seeds, 100);
  // The pair file target's index, and a pair file built for it.
  {
    const fs::path folder = out / "pair-fixture";
    fs::create_directories(folder);
    corvel::TextIndex index;
    std::vector<uint8_t> pairs;
    // Each step needs the one before it, and the chain stops at the first failure. The fixture
    // texts come from a generator with a fixed start value, so the target builds the same index
    // and this pair file fits it. The limits must be the shared ones too.
    if (!corvel::fuzz::write_pair_fixture((folder / "x.wdx").string(), (folder / "x.ndx").string()) ||
        index.open((folder / "x.wdx").string(), (folder / "x.ndx").string()) != corvel::IndexStatus::Ok ||
        !corvel::build_pair_file(index, pairs, nullptr, corvel::fuzz::pair_fixture_limits()) || pairs.empty()) {
      std::fprintf(stderr, "corvel-fuzz-seeds: cannot build the pair file fixture\n");
      return 1;
    }
    seeds.add("pair_file", Bytes(pairs.begin(), pairs.end()));
  }
  // The store target's data folder is the demo data too: its store is the seed.
  {
    // The store's path is derived from the posting file with the empty suffix, which the catalogue
    // loop has already built.
    const std::string store = corvel::searchable_text_store_beside(corvel::index_posting_file((demo / "Veltar.sdc").string(), ""));
    if (!corvel::build_searchable_text_store((demo / "Veltar.sdc").string(), store)) {
      std::fprintf(stderr, "corvel-fuzz-seeds: cannot build the searchable-text store\n");
      return 1;
    }
    seeds.add("searchable_text_store", read_all(store));
  }
  add_edition_settings(demo, seeds);
  // The base readings of the demo catalogue's variant sites
  // (base_readings_fuzz.cpp reads them for this fingerprint).
  {
    corvel::DDir catalogue;
    if (catalogue.open((demo / "Veltar.sdc").string())) {
      const std::vector<uint8_t> readings = corvel::BaseReadings::build(catalogue)->file_bytes(0x5EEDF00DULL);
      seeds.add("base_readings", Bytes(readings.begin(), readings.end()));
    }
  }
  // The demo folder's manifest as the builder writes it, and the earlier
  // paths-only form.
  {
    corvel::FolderManifest manifest;
    if (corvel::make_folder_manifest(demo.string(), "corvel-mkdata seeds", manifest))
      seeds.add("folder_manifest", to_bytes(corvel::format_folder_manifest(manifest)));
    // Folders end in a slash, and the paths stand in byte order, as the target requires of parsed
    // entries: "V" (0x56) sorts before "b" (0x62).
    seeds.add("folder_manifest", to_bytes("Veltar.sdc\nVeltarAuthor.sdd\nbase/\nindex/\nindex/Veltar.wdx\n"));
  }
  for (const auto& entry : fs::directory_iterator(demo / "base")) {
    if (entry.path().extension() == ".ide") seeds.add("author_cache", read_all(entry.path()));
  }
  // A second argument that is not a folder is ignored without a message.
  if (argc > 2 && fs::is_directory(argv[2])) {
    add_books_and_stores(argv[2], seeds, 40);
    const fs::path sample_settings = fs::path(argv[2]) / "base" / "Veltar.sds";
    if (fs::is_regular_file(sample_settings)) seeds.add("edition_settings", read_all(sample_settings));
  }

  // Text files in each encoding the text-mode reader knows, and one it refuses.
  const std::u16string lines = u"T01\t長阿含經\r\nT02\t中阿含經\n\rT03\t雜阿含\n";
  // The same three lines are sent as UTF-8, UTF-16LE and UTF-16BE, each behind its byte order
  // mark. They end in \r\n, \n\r within the text, and \n, so mixed line ends are covered in all
  // three.
  Bytes utf8{0xEF, 0xBB, 0xBF};
  const std::string u8 = corvel::to_utf8(lines);
  utf8.insert(utf8.end(), u8.begin(), u8.end());
  // The size cache (text_size_cache_fuzz.cpp reads it for these).
  {
    std::vector<uint32_t> sizes(300);
    // Gives varied sizes from 0 to 130 that are the same on each run: entry 19 is 133 % 131 = 2,
    // and entries 0, 131 and 262 are zero.
    for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = static_cast<uint32_t>(i * 7 % 131);
    const fs::path cache = out / "scratch-sizes.tsz";
    if (corvel::write_text_size_cache(cache.string(), 0x5EEDF00DULL, sizes)) seeds.add("text_size_cache", read_all(cache));
    // The cache writer needs a path, so the file lies in OUT only until it is read. Removing it is
    // harmless when the write failed and there is no file.
    fs::remove(cache);
  }
  seeds.add("text_reader", utf8);
  Bytes le{0xFF, 0xFE};
  const Bytes body = utf16le(lines);
  le.insert(le.end(), body.begin(), body.end());
  seeds.add("text_reader", le);
  Bytes be{0xFE, 0xFF};
  // Swaps each pair of bytes to get big-endian units: "T" goes from 54 00 to 00 54.
  for (size_t i = 0; i + 1 < body.size(); i += 2) {
    be.push_back(body[i + 1]);
    be.push_back(body[i]);
  }
  seeds.add("text_reader", be);
  // No byte order mark here, so nothing at the start announces the encoding.
  seeds.add("text_reader", Bytes{'T', '0', '1', 0xB3, 0xA4, 0xB0, 0xA2, '\r', '\n', 0xA4, 0x40});
  seeds.add("text_reader", Bytes{0x00, 0x00, 0xFE, 0xFF, 'x'});
  // A settings file as the window writes it, with a layout the window saved
  // (catalogue bar left, list bar below, tool bar hidden), and one of a
  // first start.
  const std::string layout_hex = "000000ff00000000fd0000000200000000000001220000020efc0200000001fb0000001800430043006f006f006c004200610072003200320030003101000000170000020e000000c400ffffff00000003000002d000000096fc0100000001fb0000001800430043006f006f006c00420061007200320032003000350100000000000002d00000007f00ffffff000001a80000020e00000004000000040000000800000008fc0000000100000002000000010000000e0074006f006f006c0042006100720000000000ffffffff0000000000000000";
  corvel::SettingsRecords settings;
  // Two hex digits make one byte, so "fd" becomes 253. std::stoi throws when a pair does not start
  // with a hex digit.
  for (size_t i = 0; i + 1 < layout_hex.size(); i += 2) {
    settings.docking_layout.push_back(static_cast<uint8_t>(std::stoi(layout_hex.substr(i, 2), nullptr, 16)));
  }
  settings.window_rectangle = corvel::WindowRectangle{800, 40, 60, 1200};
  settings.body_font.face = u"Noto Serif CJK TC";
  settings.reader.default_paths[0] = "/usr/bin/evince";
  settings.reader.reader_lists[2] = {{"/opt/viewer", "0.9"}};
  settings.result_widths = {std::vector<int32_t>{48, 300, 60}, std::vector<int32_t>{48, 380}, std::vector<int32_t>{48, 200, 160}};
  settings.title_author_widths = {48, 220, 130};
  seeds.add("settings", corvel::write_settings(settings));
  seeds.add("settings", corvel::write_settings(corvel::SettingsRecords{}));
  // The bare layout bytes, without the settings around them, are a further input for the same
  // target.
  seeds.add("settings", settings.docking_layout);

  // Queries of every operator, dialect form and refusal.
  for (const char16_t* query :
       {u"明月 故鄉", u"明月 & 故鄉|故園 -思", u"春風 !\"楊柳\"", u"白日 NEAR/10 黃河", u"江 BEFORE/5 月", u"江 * 月",
        u"江 LINE 月", u"江 LINES/2 -月", u"江 STANZA 月", u"(明月 故鄉) WITHIN(line)", u"江?月 | 江*月", u"[土*夕]月",
        u"（明月｜故鄉）－思", u"明月 NEAR/0 故鄉", u"(明月", u"-明月"})
    seeds.add("query_parse", utf16le(query));

  // Removed last, because the steps above read from it; the seeds are copies and do not depend on
  // it.
  fs::remove_all(demo);
  std::printf("corvel-fuzz-seeds: %d seeds in %s\n", seeds.count(), out.c_str());
  return 0;
}
