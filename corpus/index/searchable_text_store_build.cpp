/*
 * Builds a store in memory from the catalogue's texts, proves it against the posting file, and
 * only then writes it. gather turns texts into codes on several threads and appends them in
 * catalogue order, so a text's id is its line index. cross_check looks up the posting file's
 * positions in that content, and write_store cuts the content into hashed blocks. Trouble on the
 * way is thrown as BuildFailure, and the public function turns it into false and a message. The
 * catalogue and the index must stay open throughout.
 */
#include "corpus/index/searchable_text_store_build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "corpus/base/catalogue_paths.h"
#include "corpus/base/checked_blocks.h"
#include "corpus/base/run_tasks.h"
#include "corpus/base/usable_cpus.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/searchable_text_store_layout.h"
#include "corpus/index/text_index.h"
#include "corpus/index/word_file_walk.h"
#include "corpus/texts/book_text.h"
#include "text/decimal.h"
#include "text/element.h"
#include "text/file_bytes.h"
#include "text/fold.h"
#include "text/searchable_text.h"

namespace corvel {
namespace {

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A build that cannot go on; its message is the one the caller reports.
struct BuildFailure {
  std::string message;
};

// The word file's units by code: one code unit through a table, longer
// units (surrogate pairs, composition groups) through a map.
class CodeTable {
 public:
  // One slot for each possible 16-bit value, so a lookup needs no bounds check. Slots are int64_t
  // so that -1 can mean absent while any 32-bit code still fits.
  explicit CodeTable(const TextIndex& index) : single_(65536, -1) {
    const std::span<const char16_t> words = index.word_file_units();
    const std::vector<TextIndex::ListExtent> extents = index.list_extents();
    // The code is the entry's place in the list of extents, the same numbering the store uses when
    // it takes its units from the index.
    for (uint32_t code = 0; code < extents.size(); ++code) {
      const std::u16string_view unit(words.data() + extents[code].unit_at,
                                     word_key_length(words.data(), extents[code].unit_at));
      if (unit.size() == 1) single_[unit[0]] = static_cast<int64_t>(code);
      else longer_.emplace(std::u16string(unit), code);
    }
  }
  // The code of unit p of the text, none when the word file lacks it.
  std::optional<uint32_t> code_of(const SearchableText& text, size_t p) const {
    // The text's unit is folded before the lookup because the word file holds folded units;
    // unfolded, a unit the index knows could seem to be missing.
    if (text.unit_length(p) == 1) {
      const int64_t c = single_[fold_unit(text.text()[text.unit_begin(p)])];
      return c < 0 ? std::nullopt : std::optional<uint32_t>(static_cast<uint32_t>(c));
    }
    const auto it = longer_.find(text.folded_unit(p));
    return it == longer_.end() ? std::nullopt : std::optional<uint32_t>(it->second);
  }

 private:
  std::vector<int64_t> single_;
  std::unordered_map<std::u16string, uint32_t> longer_;
};

// One text as the store keeps it.
struct TextRecord {
  // Entry p is the code of the text's unit p. A record left as made stands for a text without
  // units.
  std::vector<uint32_t> codes;
  std::vector<uint32_t> line_starts, paragraph_starts;
  uint32_t title_end = 0, body_start = 0;
};

// Where a catalogue line's text is, by the rule the index was built with.
int block_of(const TLine& line) { return decimal_int(DirBase::column_value(line, 2)); }
// The result may be null; read_texts then closes its reader and leaves the line without units.
const TBook* book_of(const DirBase& catalogue, const TLine& line) {
  if (const TBook* b = enclosing_book(&line)) return b;
  return catalogue.book(line.book_index());
}

// Reads and transforms the texts of lines [from, to) with one book reader.
void read_texts(const DirBase& catalogue, const CodeTable& codes, int from, int to, std::vector<TextRecord>& out) {
  BookText book;
  // Remembers the last book tried, even one that failed to open, so a run of lines from one book
  // opens it once or fails once.
  const TBook* open_book = nullptr;
  const std::string folder = folder_of(catalogue.path());
  for (int i = from; i < to; ++i) {
    // The record exists before anything is read, so a line skipped below still takes its place and
    // later text ids do not shift.
    TextRecord& record = out[static_cast<size_t>(i - from)];
    const TLine& line = *catalogue.line(i);
    const int block = block_of(line);
    if (block <= 0) continue;
    const TBook* b = book_of(catalogue, line);
    if (b != open_book) {
      open_book = b;
      if (!b || !book.open_book(folder, b->name())) book.close();
    }
    // A text the index could not have read either has no units there.
    if (!book.is_open() || block > book.block_count()) continue;
    // Block numbers in the catalogue count from 1, the reader's from 0.
    const SearchableText text(book.block(block - 1));
    record.codes.reserve(text.unit_count());
    for (size_t p = 0; p < text.unit_count(); ++p) {
      const std::optional<uint32_t> code = codes.code_of(text, p);
      // Leaving the unit out would shift the positions after it away from those in the posting
      // file, so the whole build stops instead.
      if (!code)
        throw BuildFailure{"text " + std::to_string(i) + " holds a unit at " + std::to_string(p) +
                           " that the word file does not"};
      record.codes.push_back(*code);
    }
    record.line_starts = text.line_starts();
    record.paragraph_starts = text.paragraph_starts();
    record.title_end = text.title_end();
    record.body_start = text.body_start();
  }
}

// The store's content in memory, in the file's layout.
struct StoreContent {
  // Set by gather before the first append; append and code_at both compute byte offsets from it,
  // so it must not change afterwards.
  uint32_t code_bytes = 2;
  std::vector<uint8_t> units;  // code_bytes per unit
  // Starts with a 0 and gains one end per text, so it is one longer than the number of texts and
  // its last entry is the unit count.
  std::vector<uint64_t> starts{0};
  std::vector<uint32_t> headings;
  // Bits are numbered by unit across all texts, with no regard to blocks; write_store does the
  // cutting.
  std::vector<uint64_t> line_bits, paragraph_bits;  // per unit, global

  uint64_t unit_count() const { return starts.back(); }
  uint32_t code_at(uint64_t g) const {
    uint32_t c = 0;
    // Copies 2 or 4 bytes into the low end of a zeroed number, which gives the code because the
    // store's header insists on a little-endian machine.
    std::memcpy(&c, units.data() + g * code_bytes, code_bytes);
    return c;
  }
  // Adds one text after the last. Calls must come in text id order and one at a time, since the
  // unit count so far decides where the new text begins.
  void append(const TextRecord& r) {
    const uint64_t first = unit_count();
    const uint64_t end = first + r.codes.size();
    units.resize(end * code_bytes);
    for (size_t p = 0; p < r.codes.size(); ++p) std::memcpy(units.data() + (first + p) * code_bytes, &r.codes[p], code_bytes);
    // Rounded up: 64 units need one word, 65 need two.
    const size_t words = static_cast<size_t>((end + 63) / 64);
    if (line_bits.size() < words) {
      line_bits.resize(words, 0);
      paragraph_bits.resize(words, 0);
    }
    // A word can hold the end of one text and the start of the next, hence the OR. With first =
    // 60, a line start at 5 sets global bit 65, which is bit 1 of word 1.
    for (uint32_t p : r.line_starts) line_bits[(first + p) / 64] |= uint64_t{1} << ((first + p) % 64);
    for (uint32_t p : r.paragraph_starts) paragraph_bits[(first + p) / 64] |= uint64_t{1} << ((first + p) % 64);
    starts.push_back(end);
    headings.push_back(r.title_end);
    headings.push_back(r.body_start);
  }
};

// Every text in catalogue order, read on the usable CPUs a wave of runs of
// lines at a time and appended in order, so that only one wave's records
// are held beside the content.
StoreContent gather(const DirBase& catalogue, const TextIndex& index) {
  const CodeTable codes(index);
  StoreContent content;
  // The same limit that opening a store checks; another choice here would make a file that is
  // refused as damaged.
  content.code_bytes = index.unit_count() <= 65536 ? 2 : 4;
  // The posting file holds a position per unit and little else: a bound.
  content.units.reserve(static_cast<size_t>(index.posting_file_size() / 4 * content.code_bytes));
  const int lines = catalogue.line_count();
  content.starts.reserve(static_cast<size_t>(lines) + 1);
  content.headings.reserve(2 * static_cast<size_t>(lines));
  constexpr int kRun = 512;
  const size_t threads = std::max(1u, usable_cpu_count());
  // Four runs for each thread: 8 threads give waves of 16384 lines in 32 runs. A larger wave evens
  // out the work but holds more records at once.
  const int wave = kRun * static_cast<int>(threads) * 4;
  for (int from = 0; from < lines; from += wave) {
    const int to = std::min(lines, from + wave);
    // Rounded up so that a short last run is kept: 1000 lines make two runs, of 512 and 488.
    const size_t runs = static_cast<size_t>((to - from + kRun - 1) / kRun);
    std::vector<std::vector<TextRecord>> records(runs);
    // Each task fills its own slot of records, so the tasks need no lock; the codes and the
    // catalogue are shared for reading.
    run_tasks(runs, threads, [&](size_t r) {
      const int a = from + static_cast<int>(r) * kRun, b = std::min(to, a + kRun);
      records[r].resize(static_cast<size_t>(b - a));
      read_texts(catalogue, codes, a, b, records[r]);
    });
    // Appending waits until the wave's tasks are done and follows the runs in order, whichever
    // finished first.
    for (const auto& run : records)
      for (const TextRecord& record : run) content.append(record);
    // The wave's values were read from the catalogue's mapping: left
    // resident, the whole file would be by the end, beside the content.
    catalogue.release_mapped_pages();
  }
  return content;
}

// The words of one posting list, read forward a piece at a time into a
// buffer of the caller's: the check's memory does not grow with the
// longest list, whatever the number of threads.
class ListPieces {
 public:
  static constexpr uint64_t kPieceWords = 64 * 1024;
  // Keeps references to the index, the extent and the buffer, so all three must outlive it. The
  // buffer can serve one list after another, as each new reader starts with an empty range.
  ListPieces(const TextIndex& index, const TextIndex::ListExtent& extent, std::vector<uint32_t>& buffer)
      : index_(index), extent_(extent), buffer_(buffer), words_(extent.bytes / 4) {}
  uint64_t words() const { return words_; }
  // Word k (below words()); false when the posting file cannot be read.
  bool get(uint64_t k, uint32_t& out) {
    // A word outside the buffered range loads a new piece starting at that very word: asking for
    // word 65536 of a list of 100000 brings in the remaining 34464. k must be below words(), or
    // the subtraction would wrap.
    if (k < begin_ || k >= end_) {
      const size_t n = static_cast<size_t>(std::min(kPieceWords, words_ - k));
      buffer_.resize(n);
      if (!index_.postings().read(extent_.offset + k * 4, n, buffer_.data())) return false;
      begin_ = k;
      end_ = k + n;
    }
    out = buffer_[static_cast<size_t>(k - begin_)];
    return true;
  }

 private:
  const TextIndex& index_;
  const TextIndex::ListExtent& extent_;
  std::vector<uint32_t>& buffer_;
  const uint64_t words_;
  uint64_t begin_ = 0, end_ = 0;  // the words in the buffer
};

// Every (text, position, unit) of the posting file against the content.
void cross_check(const TextIndex& index, const StoreContent& content) {
  // Looks up each recorded position in the content and expects the list's own code there. A unit
  // holds one code, so two lists cannot both claim it, and rising positions keep one entry from
  // counting it twice. The total at the end then shows whether units were left out.
  const std::vector<TextIndex::ListExtent> extents = index.list_extents();
  const uint64_t texts = content.starts.size() - 1;
  std::atomic<uint64_t> positions{0};
  // At most 256 tasks, and none for an index without lists, so the division below does not meet a
  // zero.
  const size_t pieces = std::min<size_t>(extents.size(), 256);
  run_tasks(pieces, std::max(1u, usable_cpu_count()), [&](size_t piece) {
    // Neighbouring pieces share their border, so no list is skipped or read twice: of 1000 lists,
    // piece 0 takes 0 to 2 and piece 1 takes 3 to 6.
    const size_t from = extents.size() * piece / pieces, to = extents.size() * (piece + 1) / pieces;
    std::vector<uint32_t> buffer;
    uint64_t counted = 0;
    for (size_t code = from; code < to; ++code) {
      auto fail = [&](const std::string& what) {
        throw BuildFailure{"the posting list of unit " + std::to_string(code) + " " + what};
      };
      const TextIndex::ListExtent& e = extents[code];
      // A list needs at least the word with its number of entries, and whole words throughout.
      if (e.bytes < 4 || e.bytes % 4 != 0) fail("has no readable extent");
      ListPieces list(index, e, buffer);
      auto word = [&](uint64_t k) {
        uint32_t w = 0;
        if (!list.get(k, w)) fail("cannot be read");
        return w;
      };
      const uint64_t words = list.words();
      // A list is its number of entries, then for each entry a text id, a count and that many
      // positions. The words 2, 5, 2, 0, 7, 9, 1, 3 say text 5 at 0 and 7, text 9 at 3; at moves
      // from 1 to 5 to 8, the list's end.
      const uint32_t entries = word(0);
      uint64_t at = 1;
      for (uint32_t k = 0; k < entries; ++k) {
        // at does not pass words, because it advances only over words already known to be there,
        // so this difference cannot wrap.
        if (words - at < 2) fail("is cut short");
        const uint32_t id = word(at), count = word(at + 1);
        at += 2;
        if (count > words - at) fail("is cut short");
        // Must come before the starts are read, as the id indexes them.
        if (id >= texts) fail("names text " + std::to_string(id) + ", past the catalogue");
        const uint64_t first = content.starts[id], length = content.starts[id + 1] - first;
        uint32_t before = 0;
        for (uint32_t j = 0; j < count; ++j) {
          const uint32_t p = word(at + j);
          // The first position may be 0, so it is not compared with the initial value of before.
          if (j > 0 && p <= before) fail("has positions out of order in text " + std::to_string(id));
          // The length is tested first: past the text's end, code_at would read a neighbouring
          // text or run beyond the units.
          if (p >= length || content.code_at(first + p) != code)
            fail("puts it at position " + std::to_string(p) + " of text " + std::to_string(id) +
                 ", where the text has " + (p >= length ? std::string("no unit") : "another unit"));
          before = p;
        }
        at += count;
        counted += count;
      }
      if (at != words) fail("runs on past its entries");
    }
    // Added once per piece, so the threads seldom meet at the shared counter.
    positions += counted;
  });
  // Fewer positions than units means that the texts hold units no list names, as when a text
  // changed after the index was built.
  if (positions != content.unit_count())
    throw BuildFailure{"the posting file holds " + std::to_string(positions.load()) + " positions, the texts " +
                       std::to_string(content.unit_count()) + " units"};
}

// Lays the content out as searchable_text_store.h describes and writes it.
uint64_t write_store(const StoreContent& content, uint64_t fingerprint, uint32_t code_count, const std::string& out) {
  const uint32_t texts = static_cast<uint32_t>(content.starts.size() - 1);
  const std::optional<StoreLayout> layout = StoreLayout::of(texts, content.unit_count(), content.code_bytes);
  if (!layout) throw BuildFailure{"the store would be too large"};
  AtomicFileWriter file(out);
  BlockTable table;
  auto bytes_of = [](const void* p, size_t n) { return std::span<const uint8_t>(static_cast<const uint8_t*>(p), n); };
  std::vector<uint8_t> lead(kStoreMagic, kStoreMagic + 8);
  for (uint32_t v : {kStoreVersion, 0u})
    for (int s = 0; s < 32; s += 8) lead.push_back(static_cast<uint8_t>(v >> s));
  file.write(lead);

  // The units and bits are written first but listed after the texts and headings, so their places
  // and hashes wait here until the table takes them in its own order.
  std::vector<CheckedBlock> units_blocks, bit_blocks;
  for (uint64_t b = 0; b < layout->unit_blocks; ++b) {
    const auto bytes = bytes_of(content.units.data() + b * kStoreBlockUnits * content.code_bytes,
                                static_cast<size_t>(layout->units_block_bytes(b)));
    units_blocks.push_back({layout->units_block_at(b), bytes.size(), hash_bytes(bytes)});
    file.write(bytes);
  }
  // Brings the units to the padded size in the layout, so the bit blocks begin where expected: 5
  // codes of 2 bytes are 10 bytes and get 6 zeros.
  const std::vector<uint8_t> pad(static_cast<size_t>(layout->units_bytes - content.units.size()), 0);
  file.write(pad);
  constexpr size_t kWords = kStoreBlockUnits / 64;
  // 1024 words of line bits, then 1024 of paragraph bits, so each bit block takes 16384 bytes, the
  // last one included.
  std::vector<uint64_t> block_words(2 * kWords);
  for (uint64_t b = 0; b < layout->unit_blocks; ++b) {
    // The last block may fill only part of the buffer; without clearing, it would carry bits from
    // the block before.
    std::fill(block_words.begin(), block_words.end(), 0);
    // A block's 65536 units are a whole number of words, so block b starts at word b * 1024 of the
    // global bits and no shifting is needed.
    for (size_t w = 0; w < kWords && b * kWords + w < content.line_bits.size(); ++w) {
      block_words[w] = content.line_bits[b * kWords + w];
      block_words[kWords + w] = content.paragraph_bits[b * kWords + w];
    }
    const auto bytes = bytes_of(block_words.data(), block_words.size() * 8);
    bit_blocks.push_back({layout->bits_block_at(b), bytes.size(), hash_bytes(bytes)});
    file.write(bytes);
  }
  const auto starts = bytes_of(content.starts.data(), content.starts.size() * 8);
  const auto headings = bytes_of(content.headings.data(), content.headings.size() * 4);
  table.add(layout->texts_at, starts);
  table.add(layout->headings_at, headings);
  file.write(starts);
  file.write(headings);
  for (const CheckedBlock& b : units_blocks) table.add(b);
  for (const CheckedBlock& b : bit_blocks) table.add(b);
  std::vector<uint8_t> tail;
  table.append_to(tail);
  auto put = [&](uint64_t v, int bytes) {
    for (int s = 0; s < 8 * bytes; s += 8) tail.push_back(static_cast<uint8_t>(v >> s));
  };
  // The table comes before the trailer in tail, so the hash has to start here and not at the
  // beginning.
  const size_t trailer_at = tail.size();
  put(fingerprint, 8);
  put(texts, 4);
  put(code_count, 4);
  put(content.unit_count(), 8);
  put(content.code_bytes, 4);
  put(kStoreBlockUnits, 4);
  put(layout->table_at, 8);
  put(layout->file_size, 8);
  put(0, 8);
  // Must be the last field put, since it covers the 56 bytes before it. The hash is worked out
  // before put appends, so a growing vector cannot move the bytes being read.
  put(hash_bytes(tail.data() + trailer_at, kStoreTrailerBytes - 8), 8);
  file.write(tail);
  // The outcome of the writing is asked for here, once, and a failure becomes the build's message.
  if (!file.commit()) throw BuildFailure{"cannot write " + out};
  return layout->file_size;
}

}  // namespace

bool build_searchable_text_store(const DirBase& catalogue, const TextIndex& index, const std::string& out,
                                 std::string* error, StoreBuildReport* report) {
  // Filled in along the way and copied to the caller's report only on success, so a failed build
  // leaves that report as it was.
  StoreBuildReport figures;
  try {
    if (!index.is_open()) throw BuildFailure{"the full-text index is not open"};
    const std::optional<uint64_t> fingerprint = index_fingerprint(index);
    if (!fingerprint) throw BuildFailure{"the posting file cannot be read"};
    Clock::time_point t = Clock::now();
    const StoreContent content = gather(catalogue, index);
    figures.build_ms = ms_since(t);
    t = Clock::now();
    // Stands before write_store so that content at odds with the posting file is not written out.
    cross_check(index, content);
    figures.check_ms = ms_since(t);
    t = Clock::now();
    figures.bytes = write_store(content, *fingerprint, static_cast<uint32_t>(index.unit_count()), out);
    figures.write_ms = ms_since(t);
    figures.units = content.unit_count();
    // Counts only texts that have units; catalogue lines with an empty range are left out.
    for (size_t i = 0; i + 1 < content.starts.size(); ++i) figures.texts += content.starts[i + 1] > content.starts[i];
  } catch (const BuildFailure& f) {
    if (error) *error = f.message;
    return false;
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
    return false;
  }
  if (report) *report = figures;
  return true;
}

// Opens the catalogue and its index for the length of this call and hands both to the overload
// above. If either cannot be opened, it returns before out is touched.
bool build_searchable_text_store(const std::string& catalogue_path, const std::string& out, std::string* error,
                                 StoreBuildReport* report) {
  DDir catalogue;
  if (!catalogue.open(catalogue_path)) {
    if (error) *error = "cannot read catalogue " + catalogue_path;
    return false;
  }
  TextIndex index;
  if (index.open(index_word_file(catalogue_path, ""), index_posting_file(catalogue_path, "")) != IndexStatus::Ok) {
    if (error) *error = "cannot open the full-text index of " + catalogue_path;
    return false;
  }
  return build_searchable_text_store(catalogue, index, out, error, report);
}

}  // namespace corvel
