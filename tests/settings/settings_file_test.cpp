// The settings file's bytes: the layout record by record, the round trip,
// the defaults, and what damaged and hostile files do.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "allocation_probe.h"
#include "shell/settings/settings_archive.h"

namespace corvel {
namespace {

// The file laid out by hand from the table of records, independent of the
// archive writer: each field in its documented width, and the offset where
// each record ends.
class HandLaid {
 public:
  std::vector<uint8_t> bytes;
  // Indexed by record number, counting from 1. Slot 0 stays 0, so record n begins at record_end[n
  // - 1] for every n, the first included; the damage cases below find their targets that way.
  std::vector<size_t> record_end = std::vector<size_t>(kSettingsRecordCount + 1, 0);

  void u8(uint8_t v) { bytes.push_back(v); }
  // Low byte first, whatever the byte order of the machine: 0xFFFE goes out as FE FF.
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  // A string is the byte FF, the mark FFFE, a length in UTF-16 units and then the units. The
  // length takes the shortest of three forms: 16 units give the single byte 10 (hex), 255 units
  // give FF FF 00, and from 0xFFFE units on FF FFFF comes before a 32-bit length.
  void str(std::u16string_view s) {
    u8(0xFF);
    u16(0xFFFE);
    if (s.size() < 255) {
      u8(static_cast<uint8_t>(s.size()));
    } else if (s.size() < 0xFFFE) {
      u8(0xFF);
      u16(static_cast<uint16_t>(s.size()));
    } else {
      u8(0xFF);
      u16(0xFFFF);
      u32(static_cast<uint32_t>(s.size()));
    }
    for (char16_t c : s) u16(c);
  }
  // Widens byte by byte with no decoding, so a text beyond ASCII would be laid out differently
  // from what the archive writes. The test with such a path therefore relies on the round trip
  // instead of this class.
  void utf8(const std::string& s) {
    std::u16string wide;
    for (unsigned char c : s) wide += static_cast<char16_t>(c);  // the tests' texts are ASCII
    str(wide);
  }
  void ints(const std::vector<int32_t>& list) {
    u32(static_cast<uint32_t>(list.size()));
    for (int32_t v : list) i32(v);
  }
  // Call it right after the last byte of a record, and also for a record that takes no bytes, or
  // its slot stays 0 and the offsets taken from it are wrong.
  void end(int record) { record_end[static_cast<size_t>(record)] = bytes.size(); }
};

ReaderConfig sample_reader() {
  ReaderConfig c;
  c.pdf_embedded = true;
  // The first two templates belong to the PDF and DjVu groups. The third has no place in the file,
  // and as_read_back clears it before comparing.
  c.embedded_templates = {"pdf <file>#<page>", "djvu <file> <page>", "spare"};
  // The indexes -1 and 7 point at no entry of their lists, and the round trip expects them back
  // unchanged: reading does not check an index against its list.
  c.selected_indexes = {1, -1, 0, 7};
  c.default_paths = {"/usr/bin/evince", "/usr/bin/djview", "", "/opt/caj/cajviewer"};
  c.default_templates = {"-p <page> <file>", "", "", "<file>page=<page>"};
  // List 1 stays empty so that a count of 0 is laid out and read between filled lists.
  c.reader_lists[0] = {{"/usr/bin/okular", "-p <page> <file>"}, {"/usr/bin/zathura", "-P <page> <file>"}};
  c.reader_lists[2] = {{"/opt/unicorn/viewer", "0.9"}};
  c.reader_lists[3] = {{"/opt/caj/other", "<file>"}};
  return c;
}

// Every field off its default, so that a record read into the wrong place
// or not read at all shows.
SettingsRecords sample_records() {
  SettingsRecords r;
  r.catalogue_bar = {300, 140, 250, 600, 320, 410};
  r.list_bar = {500, 180, 280, 700, 240, 380};
  // The cast keeps the low byte, so the pattern wraps: i = 37 gives 259, stored as 3. With 300
  // entries the count needs more than one of its four bytes.
  for (int i = 0; i < 300; ++i) r.docking_layout.push_back(static_cast<uint8_t>(i * 7));
  r.window_rectangle = WindowRectangle{820, 40, 60, 1260};
  r.catalogue_font = {0x102030, 0xF0F0E0, 134, u"Noto Sans CJK SC", 11, 0};
  r.title_font = {0x0000FF, 0xFFFFFF, 136, u"Noto Serif CJK TC", 18, 2};
  r.body_font = {0x000000, 0xEEFFFF, 134, u"Noto Serif CJK SC", 14, 1};
  r.note_font = {0x008000, 0xFFFFFF, 1, u"DejaVu Serif", 10, 3};
  r.reader = sample_reader();
  r.note_default = true;
  r.reserved_option_one = false;
  r.reserved_option_two = true;
  r.result_widths = {std::vector<int32_t>{40, 310, 60}, std::vector<int32_t>{52, 400}, std::vector<int32_t>{44, 200, 120}};
  r.title_author_widths = {48, 220, 130, 90};
  r.display_script = 2;
  r.variant_choice = 1;
  r.search_history = {u"明月", u"峯", u"關雎"};
  r.concordance_place = kConcordanceInCentre;
  r.scan_split = kScanUnderText;
  r.body_hits_only = true;
  return r;
}

// Lays out the records as write_settings should, stopping where the version in r ends. Any change
// to the format has to be made here by hand as well; calling the archive's own code would let a
// mistake agree with itself.
HandLaid lay_out(const SettingsRecords& r) {
  HandLaid f;
  f.u32(r.version);
  f.end(1);
  for (const BarSizes* b : {&r.catalogue_bar, &r.list_bar}) {
    for (int32_t v : {b->horizontal_width, b->horizontal_height, b->vertical_width, b->vertical_height,
                      b->floating_width, b->floating_height}) {
      f.i32(v);
    }
    // The loop runs over the addresses of the two members, so comparing addresses tells which
    // record has just ended.
    f.end(b == &r.catalogue_bar ? 2 : 3);
  }
  f.u32(static_cast<uint32_t>(r.docking_layout.size()));
  for (uint8_t b : r.docking_layout) f.u8(b);
  f.end(4);
  f.i32(r.minimised);
  f.end(5);
  f.i32(r.maximised);
  f.end(6);
  // The rectangle must be set when both flags are 0, since the optional is read without a check.
  // Its order in the file is bottom, top, left, right.
  if (r.minimised == 0 && r.maximised == 0) {
    f.i32(r.window_rectangle->bottom);
    f.i32(r.window_rectangle->top);
    f.i32(r.window_rectangle->left);
    f.i32(r.window_rectangle->right);
  }
  // Marked even when no rectangle was written. Record 7 is then empty and ends where record 6
  // does, and record 8 still begins at record_end[7].
  f.end(7);
  int record = 8;
  for (const FontSetting* font : {&r.catalogue_font, &r.title_font, &r.body_font, &r.note_font}) {
    f.u32(font->text_colour);
    f.u32(font->back_colour);
    f.u8(font->charset);
    f.str(font->face);
    f.i32(font->size);
    f.i32(font->style);
    f.end(record++);
  }
  const ReaderConfig& c = r.reader;
  // The four reader groups form one record, so damage in any of them loses all four. Only groups 0
  // and 1 open with a flag and an embedded template; the other two start at the selected index.
  for (size_t family = 0; family < 4; ++family) {
    if (family == 0) f.u8(c.pdf_embedded);
    if (family == 1) f.u8(c.djvu_embedded);
    if (family < 2) f.utf8(c.embedded_templates[family]);
    f.i32(c.selected_indexes[family]);
    f.utf8(c.default_paths[family]);
    f.utf8(c.default_templates[family]);
    f.u32(static_cast<uint32_t>(c.reader_lists[family].size()));
    for (const ReaderEntry& e : c.reader_lists[family]) {
      f.utf8(e.path);
      f.utf8(e.second_field);
    }
  }
  f.end(12);
  f.u8(r.note_default);
  f.end(13);
  f.u8(r.reserved_option_one);
  f.end(14);
  f.u8(r.reserved_option_two);
  f.end(15);
  for (int kind = 0; kind < 3; ++kind) {
    f.ints(r.result_widths[static_cast<size_t>(kind)]);
    f.end(16 + kind);
  }
  f.ints(r.title_author_widths);
  f.end(19);
  // Each later version only adds records at the end: 10000 stops after record 19, 10001 after 22,
  // 10002 after 24 and 10003 after 25. The ends of records left out stay 0 and must not be used as
  // offsets.
  if (r.version < 10001) return f;
  f.i32(r.display_script);
  f.end(20);
  f.i32(r.variant_choice);
  f.end(21);
  f.u32(static_cast<uint32_t>(r.search_history.size()));
  for (const std::u16string& term : r.search_history) f.str(term);
  f.end(22);
  if (r.version < 10002) return f;
  f.i32(r.concordance_place);
  f.end(23);
  f.i32(r.scan_split);
  f.end(24);
  if (r.version < 10003) return f;
  f.u8(r.body_hits_only);
  f.end(25);
  return f;
}

// Each record of got equals want's up to record `last` and the default
// after it.
void expect_records_up_to(const SettingsRecords& got, const SettingsRecords& want, int last) {
  const SettingsRecords defaults;
  // With last = 0 every field is compared with its default; with last = 7 the window rectangle
  // must be the wanted one and the catalogue font, record 8, the default.
  auto pick = [&](int record) -> const SettingsRecords& { return record <= last ? want : defaults; };
  EXPECT_EQ(got.version, pick(1).version);
  EXPECT_EQ(got.catalogue_bar, pick(2).catalogue_bar);
  EXPECT_EQ(got.list_bar, pick(3).list_bar);
  EXPECT_EQ(got.docking_layout, pick(4).docking_layout);
  EXPECT_EQ(got.minimised, pick(5).minimised);
  EXPECT_EQ(got.maximised, pick(6).maximised);
  EXPECT_EQ(got.window_rectangle, pick(7).window_rectangle);
  EXPECT_EQ(got.catalogue_font, pick(8).catalogue_font);
  EXPECT_EQ(got.title_font, pick(9).title_font);
  EXPECT_EQ(got.body_font, pick(10).body_font);
  EXPECT_EQ(got.note_font, pick(11).note_font);
  EXPECT_EQ(got.reader, pick(12).reader);
  EXPECT_EQ(got.note_default, pick(13).note_default);
  EXPECT_EQ(got.reserved_option_one, pick(14).reserved_option_one);
  EXPECT_EQ(got.reserved_option_two, pick(15).reserved_option_two);
  for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(got.result_widths[kind], pick(16 + kind).result_widths[kind]) << kind;
  EXPECT_EQ(got.title_author_widths, pick(19).title_author_widths);
  EXPECT_EQ(got.display_script, pick(20).display_script);
  EXPECT_EQ(got.variant_choice, pick(21).variant_choice);
  EXPECT_EQ(got.search_history, pick(22).search_history);
  EXPECT_EQ(got.concordance_place, pick(23).concordance_place);
  EXPECT_EQ(got.scan_split, pick(24).scan_split);
  EXPECT_EQ(got.body_hits_only, pick(25).body_hits_only);
}

// What reading gives back: the spare template is not stored.
SettingsRecords as_read_back(SettingsRecords r) {
  r.reader.embedded_templates[2].clear();
  return r;
}

TEST(SettingsFile, Write_LaysOutEveryRecordInFileOrder) {
  const SettingsRecords records = sample_records();
  // Bytes are compared, not values read back, because a writer and a reader that share the same
  // mistake would still pass a round trip.
  EXPECT_EQ(write_settings(records), lay_out(records).bytes);
  // Neither minimised nor maximised is the only case with a rectangle.
  for (auto [minimised, maximised] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
    SettingsRecords r = records;
    r.minimised = minimised;
    r.maximised = maximised;
    r.window_rectangle.reset();
    EXPECT_EQ(write_settings(r), lay_out(r).bytes) << minimised << maximised;
    // The missing rectangle is four 32-bit numbers, 16 bytes, and nothing else may change in size.
    EXPECT_EQ(write_settings(r).size(), write_settings(records).size() - 16);
  }
}

TEST(SettingsFile, RoundTrip_EveryRecordReadsBackEqual) {
  for (auto [minimised, maximised] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
    SettingsRecords written = sample_records();
    written.minimised = minimised;
    written.maximised = maximised;
    // The file has no room for a rectangle in these states, so one left here could not come back
    // and the comparison would fail.
    if (minimised || maximised) written.window_rectangle.reset();
    SettingsRecords read;
    const SettingsReadResult result = read_settings(write_settings(written), read);
    EXPECT_TRUE(result.complete) << result.problem;
    EXPECT_EQ(result.last_record, kSettingsRecordCount);
    EXPECT_EQ(read, as_read_back(written));
  }
}

TEST(SettingsFile, Defaults_AreThoseOfAFirstStart) {
  const SettingsRecords d;
  // This version also decides what a fresh set of records writes, so it has to be the newest one,
  // with all 25 records.
  EXPECT_EQ(d.version, 10003u);
  EXPECT_FALSE(d.body_hits_only);
  EXPECT_EQ(d.concordance_place, kConcordanceAtBottom);
  EXPECT_EQ(d.scan_split, kScanBesideText);
  EXPECT_EQ(d.display_script, 0);
  EXPECT_EQ(d.variant_choice, 0);
  EXPECT_TRUE(d.search_history.empty());
  for (const BarSizes& bar : {d.catalogue_bar, d.list_bar}) EXPECT_EQ(bar, (BarSizes{230, 260, 230, 260, 230, 260}));
  EXPECT_TRUE(d.docking_layout.empty());
  EXPECT_EQ(d.minimised, 0);
  EXPECT_EQ(d.maximised, 0);
  EXPECT_FALSE(d.note_default);
  EXPECT_TRUE(d.reserved_option_one);
  EXPECT_TRUE(d.reserved_option_two);
  EXPECT_EQ(d.reader, ReaderConfig{});
  for (const auto& widths : d.result_widths) EXPECT_TRUE(widths.empty());
  EXPECT_TRUE(d.title_author_widths.empty());

  // Saved with no searches made: three empty result lists, counts of 0.
  SettingsRecords searched_nothing = sample_records();
  for (auto& widths : searched_nothing.result_widths) widths.clear();
  searched_nothing.search_history.clear();
  const std::vector<uint8_t> bytes = write_settings(searched_nothing);
  // Counts back from the end of the file to the first result list: three counts (12), the title
  // and author widths with their count (4 + 16), then script, variant, history count, concordance
  // place and scan split (20) and the last flag (1), 53 bytes in all. A record added to the end of
  // the format has to be added to this sum.
  const size_t tail = 3 * 4 + 4 + 4 * searched_nothing.title_author_widths.size() + 4 + 4 + 4 + 4 + 4 + 1;
  ASSERT_GT(bytes.size(), tail);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(tail), bytes.end() - static_cast<long>(tail) + 12),
            std::vector<uint8_t>(12, 0));

  // An empty file keeps every default.
  SettingsRecords read;
  const SettingsReadResult result = read_settings({}, read);
  EXPECT_EQ(result.last_record, 0);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(read, SettingsRecords{});
}

TEST(SettingsFile, BarSizes_AreRaisedToTheirMinimumAndCut) {
  SettingsRecords written = sample_records();
  // The first four fall below their minimums, INT_MAX is cut to kMaximumBarExtent, and 50 is
  // raised to the least floating height. Reading still counts as complete, as a size out of range
  // is mended and not treated as damage.
  written.catalogue_bar = {-5, 0, 1, INT_MIN, INT_MAX, 50};
  SettingsRecords read;
  ASSERT_TRUE(read_settings(write_settings(written), read).complete);
  const BarSizes& m = kMinimumBarSizes;
  EXPECT_EQ(read.catalogue_bar, (BarSizes{m.horizontal_width, m.horizontal_height, m.vertical_width,
                                          m.vertical_height, kMaximumBarExtent, m.floating_height}));
  EXPECT_EQ(read.list_bar, written.list_bar);
}

TEST(SettingsFile, NegativeWidths_AreMeasuredAgain) {
  SettingsRecords written = sample_records();
  // A negative width becomes 0 in its own place. Dropping it instead would move 100 to the first
  // column.
  written.title_author_widths = {-40, 100, INT_MIN};
  SettingsRecords read;
  ASSERT_TRUE(read_settings(write_settings(written), read).complete);
  EXPECT_EQ(read.title_author_widths, (std::vector<int32_t>{0, 100, 0}));
}

TEST(SettingsFile, TruncatedAtEveryOffset_KeepsTheRecordsBeforeTheCut) {
  const SettingsRecords written = sample_records();
  const HandLaid laid = lay_out(written);
  // The whole file is left out, as only a shorter one must be reported incomplete. The first
  // records end at 4, 28 and 52: a cut at 27 keeps the version alone, and one at 28 keeps the
  // catalogue bar too.
  for (size_t cut = 0; cut < laid.bytes.size(); ++cut) {
    SettingsRecords read;
    const std::span<const uint8_t> prefix(laid.bytes.data(), cut);
    const SettingsReadResult result = read_settings(prefix, read);
    int whole = 0;
    // The ends never decrease, so the last record that fits is the count of whole ones. A record
    // cut in its middle, such as a docking layout short of one byte, must leave its default and
    // not the part that was read.
    for (int record = 1; record <= kSettingsRecordCount; ++record) {
      if (laid.record_end[static_cast<size_t>(record)] <= cut) whole = record;
    }
    ASSERT_EQ(result.last_record, whole) << "cut at " << cut;
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(result.problem.empty());
    expect_records_up_to(read, as_read_back(written), whole);
    // Stops at the first bad offset; otherwise a single fault would be reported again for nearly
    // every later cut.
    if (::testing::Test::HasFailure()) FAIL() << "cut at " << cut;
  }
}

TEST(SettingsFile, ByteFlips_NeverCrashNorAllocateBeyondTheFile) {
  const std::vector<uint8_t> good = write_settings(sample_records());
  size_t worst = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    for (int change = 0; change < 4; ++change) {
      std::vector<uint8_t> bad = good;
      // Setting a byte to FF or 00 may leave it as it was, and a changed byte may still be a valid
      // value. So the test cannot ask for a failure, only for bounded memory and untouched earlier
      // records.
      switch (change) {
        case 0: bad[at] ^= 0xFF; break;
        case 1: bad[at] ^= 0x80; break;
        case 2: bad[at] = 0xFF; break;
        case 3: bad[at] = 0x00; break;
      }
      SettingsRecords read;
      SettingsReadResult result;
      {
        // The probe lives only around the read, so the copy of the file above and the test
        // library's own allocations below are not counted.
        testing_support::AllocationProbe probe;
        result = read_settings(bad, read);
        worst = std::max(worst, probe.largest());
      }
      // A change before the damage leaves what was read before it alone.
      const SettingsRecords want = as_read_back(sample_records());
      // Version and catalogue bar take 4 + 24 bytes, so a change from offset 28 on cannot have
      // touched the bar.
      if (result.last_record >= 2 && at >= 4 + 24) {
        EXPECT_EQ(read.catalogue_bar, want.catalogue_bar) << at;
      }
    }
  }
  // Every allocation is bounded by what the file can describe: a record in
  // memory is at most a few times its smallest form in the file.
  EXPECT_LE(worst, 16 * good.size() + 4096);
}

// One damaged file and what must survive it. The cases are filled in by position, so a new member
// belongs at the end with a default, or the existing cases shift their values.
struct HostileCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Changes the laid-out bytes of the sample file.
  std::function<void(std::vector<uint8_t>&, const HandLaid&)> damage;
  // Reaching 25 does not mean success: a refused value in a whole record lets reading go on to the
  // end, yet the result is still not complete.
  int last_record;
  bool catalogue_font_kept;
  bool display_script_kept = true;
  bool scan_split_kept = true;
};

// Overwrites four bytes in place, low byte first, and moves nothing. All four must already exist,
// as there is no bounds check.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

// Applies one kind of damage, reads the file under a probe, and checks how far reading came, what
// it asked for in memory and which values remain.
TEST_P(HostileFile, FailsCleanlyAtTheDamage) {
  const HostileCase& c = GetParam();
  const SettingsRecords written = sample_records();
  const HandLaid laid = lay_out(written);
  std::vector<uint8_t> bytes = laid.bytes;
  c.damage(bytes, laid);
  SettingsRecords read;
  SettingsReadResult result;
  size_t largest = 0;
  {
    testing_support::AllocationProbe probe;
    result = read_settings(bytes, read);
    largest = probe.largest();
  }
  EXPECT_EQ(result.last_record, c.last_record) << result.problem;
  EXPECT_FALSE(result.complete);
  EXPECT_FALSE(result.problem.empty());
  // The limit grows with the file and not with the counts written in it. Reserving room for
  // 0x80000000 widths of four bytes would ask for 8 GiB and break it at once.
  EXPECT_LE(largest, 16 * bytes.size() + 4096);
  SettingsRecords want = as_read_back(written);
  // A refused value leaves its default although its record lies before last_record, so the
  // expectation is changed before the general comparison.
  if (!c.catalogue_font_kept) want.catalogue_font = SettingsRecords{}.catalogue_font;
  if (!c.display_script_kept) want.display_script = SettingsRecords{}.display_script;
  if (!c.scan_split_kept) want.scan_split = SettingsRecords{}.scan_split;
  expect_records_up_to(read, want, c.last_record);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFile,
    ::testing::Values(
        HostileCase{"WidthListCountOf2To31",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { put_u32(b, f.record_end[15], 0x80000000u); }, 15,
                    true},
        HostileCase{"LayoutCountBeyondTheFile",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { put_u32(b, f.record_end[3], 0xFFFFFFFFu); }, 3,
                    true},
        // The face of the catalogue font: FF FFFE, then FF FFFF and a 32-bit
        // length far beyond the file.
        HostileCase{"StringLengthBeyondTheFile",
                    [](std::vector<uint8_t>& b, const HandLaid& f) {
                      // Nine bytes of the font record come before the face: two colours of four
                      // and the charset of one.
                      const size_t face = f.record_end[7] + 9;
                      std::vector<uint8_t> head{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
                      // The old head is FF, FE FF and a one-byte length, four bytes. Ten take its
                      // place, and the last four, FF FF FF 7F, claim 0x7FFFFFFF units. The letters
                      // of the old name stay behind them.
                      b.erase(b.begin() + static_cast<long>(face), b.begin() + static_cast<long>(face) + 4);
                      b.insert(b.begin() + static_cast<long>(face), head.begin(), head.end());
                    },
                    7, true},
        HostileCase{"EightBitString",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { b[f.record_end[7] + 9] = 3; }, 7, true},
        HostileCase{"ReaderListCountOf2To31",
                    [](std::vector<uint8_t>& b, const HandLaid& f) {
                      // PDF group: bool, template, index, path, template, then the count.
                      size_t at = f.record_end[11] + 1;
                      for (int field = 0; field < 4; ++field) {
                        // Field 1 is the index; the others are strings with a head of four bytes,
                        // its last the length, and two bytes a unit. The 17 letters of the PDF
                        // template thus take 38 bytes. This holds only while these texts are
                        // shorter than 255 units.
                        at += field == 1 ? 4 : 4 + 2 * size_t{b[at + 3]};
                      }
                      put_u32(b, at, 0x80000000u);
                    },
                    11, true},
        // A font size of -5 spoils that font only: the record is whole, so
        // the records after it still read.
        HostileCase{"FontSizeMinusFive",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { put_u32(b, f.record_end[8] - 8, 0xFFFFFFFBu); },
                    25, false},
        HostileCase{"FontStyleNine",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { put_u32(b, f.record_end[8] - 4, 9); }, 25, false},
        HostileCase{"BytesAfterTheLastRecord", [](std::vector<uint8_t>& b, const HandLaid&) { b.push_back(0); }, 25,
                    true},
        // A choice out of range keeps its default; the records after it read.
        HostileCase{"DisplayScriptSeven",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { put_u32(b, f.record_end[19], 7); }, 25, true,
                    false},
        HostileCase{"ScanSplitThree",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { put_u32(b, f.record_end[23], 3); }, 25, true, true,
                    false},
        HostileCase{"HistoryCountBeyondTheFile",
                    [](std::vector<uint8_t>& b, const HandLaid& f) { put_u32(b, f.record_end[21], 0x40000000u); }, 21,
                    true}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A file of the first version has no display records: it is whole after
// record 19, and the display choices and history keep their defaults. Saved
// again, it takes the new version.
TEST(SettingsFile, FirstVersionFile_IsCompleteWithoutTheDisplayRecords) {
  SettingsRecords old = sample_records();
  old.version = 10000;
  const HandLaid laid = lay_out(old);
  // The writer goes by the version held in the records, so an old number leaves records 20 to 25
  // out of the file.
  EXPECT_EQ(write_settings(old), laid.bytes);
  SettingsRecords read;
  const SettingsReadResult result = read_settings(laid.bytes, read);
  EXPECT_TRUE(result.complete) << result.problem;
  EXPECT_EQ(result.last_record, 19);
  SettingsRecords want = as_read_back(old);
  // The sample holds other values here, so these lines put back the defaults that reading must
  // leave in place.
  want.display_script = 0;
  want.variant_choice = 0;
  want.search_history.clear();
  want.concordance_place = kConcordanceAtBottom;
  want.scan_split = kScanBesideText;
  want.body_hits_only = false;
  EXPECT_EQ(read, want);
}

// A file of the second version ends after the search history: the places
// of the hits in context and of the scans keep their defaults.
TEST(SettingsFile, SecondVersionFile_IsCompleteWithoutThePlaceRecords) {
  SettingsRecords old = sample_records();
  old.version = 10001;
  const HandLaid laid = lay_out(old);
  // Version 10001 adds script, variant and history to the first layout, and nothing after them.
  EXPECT_EQ(write_settings(old), laid.bytes);
  SettingsRecords read;
  const SettingsReadResult result = read_settings(laid.bytes, read);
  EXPECT_TRUE(result.complete) << result.problem;
  EXPECT_EQ(result.last_record, 22);
  SettingsRecords want = as_read_back(old);
  want.concordance_place = kConcordanceAtBottom;
  want.scan_split = kScanBesideText;
  want.body_hits_only = false;
  EXPECT_EQ(read, want);
}

// A file of the third version ends after the scan split: 只列正文 is off.
TEST(SettingsFile, ThirdVersionFile_IsCompleteWithoutTheBodyHitsRecord) {
  SettingsRecords old = sample_records();
  old.version = 10002;
  const HandLaid laid = lay_out(old);
  // Only the last record, a single byte, is missing compared with the newest layout.
  EXPECT_EQ(write_settings(old), laid.bytes);
  SettingsRecords read;
  const SettingsReadResult result = read_settings(laid.bytes, read);
  EXPECT_TRUE(result.complete) << result.problem;
  EXPECT_EQ(result.last_record, 24);
  SettingsRecords want = as_read_back(old);
  want.body_hits_only = false;
  EXPECT_EQ(read, want);
}

// Only the newest terms are kept, on writing and on reading.
TEST(SettingsFile, SearchHistory_KeepsTheNewestHundred) {
  SettingsRecords written = sample_records();
  written.search_history.clear();
  // The newest term stands first. Letters repeat every 26 terms, yet the wrong end would still
  // show: the last hundred would begin at k = 30 with E instead of A.
  for (int k = 0; k < 130; ++k) written.search_history.push_back({u'詞', static_cast<char16_t>(u'A' + k % 26)});
  SettingsRecords read;
  ASSERT_TRUE(read_settings(write_settings(written), read).complete);
  ASSERT_EQ(read.search_history.size(), kStoredHistoryLimit);
  EXPECT_TRUE(std::equal(read.search_history.begin(), read.search_history.end(), written.search_history.begin()));
  // A file from elsewhere with more is cut to the limit as it is read.
  HandLaid laid = lay_out(sample_records());
  // Cuts the file just before the history, so the records that follow it have to be laid out again
  // below.
  laid.bytes.resize(laid.record_end[21]);
  laid.u32(130);
  for (int k = 0; k < 130; ++k) laid.str(u"詞");
  laid.i32(kConcordanceAtBottom);
  laid.i32(kScanBesideText);
  laid.u8(0);
  // All 130 terms must be read past although fewer are kept. Stopping at the limit would take the
  // next term's bytes for the concordance place, and the file would not be complete.
  ASSERT_TRUE(read_settings(laid.bytes, read).complete);
  EXPECT_EQ(read.search_history.size(), kStoredHistoryLimit);
}

TEST(SettingsFile, ReaderRecord_ConvertsItsTextsBothWays) {
  SettingsRecords written = sample_records();
  written.reader.default_paths[0] = "/opt/閱讀器/讀.bin";
  // The literal is split because b is a hexadecimal digit and would otherwise be taken into the
  // escape before it.
  written.reader.reader_lists[1] = {{"/opt/\xFF\xFE" "broken", "x"}};
  SettingsRecords read;
  ASSERT_TRUE(read_settings(write_settings(written), read).complete);
  EXPECT_EQ(read.reader.default_paths[0], "/opt/閱讀器/讀.bin");
  // Bytes that are no UTF-8 cannot be stored as UTF-16; they come back as
  // replacement characters rather than as something else.
  EXPECT_EQ(read.reader.reader_lists[1][0].path, "/opt/\xEF\xBF\xBD\xEF\xBF\xBD" "broken");
}

}  // namespace
}  // namespace corvel
