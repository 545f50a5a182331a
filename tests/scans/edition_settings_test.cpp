// The scanned-edition settings file: its encoding, damaged copies, and a
// writer killed while it saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "scans/catalogue_editions.h"
#include "scans/edition_settings.h"
#include "scan_fixture.h"
#include "text/archive.h"

namespace corvel {
namespace {

using namespace scan_test;

// Writes a catalogue with a single book whose one line is entry 0 of the line list, and returns
// the path that DDir::open takes. keep_settings is passed straight into the fixture; when it is
// true, CatalogueEditions::close() leaves no settings file behind.
std::string one_line_catalogue(const std::string& folder, bool keep_settings) {
  FixtureBook book;
  book.name = u"甲";
  book.lines = {0};
  FixtureLine line;
  line.title = u"一";
  line.references = u"1/2";
  return write_fixture_catalogue(folder, {book}, {line}, keep_settings);
}

// Covers the values an encoding could lose: an empty string inside a list, a negative number, 300,
// which does not fit in one byte, and one changed flag and page inside otherwise default editions.
// The indexes rely on default_editions() giving at least three editions with their lists already
// filled.
EditionSettings sample_settings() {
  EditionSettings s;
  s.collection_folder = u"/scans/中華";
  s.book_files = {u"a.pdf", u""};
  s.kept_values = {7, -1, 300};
  s.editions = default_editions();
  s.editions[0].folder = u"/scans/中華";
  s.editions[0].missing[2] = true;
  s.editions[2].start_pages[5] = 17;
  return s;
}

TEST(EditionSettings, RoundTrip_KeepsEveryField) {
  const EditionSettings s = sample_settings();
  EditionSettings back;
  // Decoding goes into a fresh object, so a field the encoder left out would keep its default and
  // show up in the comparison.
  ASSERT_TRUE(decode_edition_settings(encode_edition_settings(s), back));
  EXPECT_EQ(back, s);
}

// Every cut fails, except the one that takes the check away whole: that
// is a file as written before the check was kept, every field intact.
TEST(EditionSettings, EveryTruncation_FailsWithoutChangingTheOutput) {
  const std::vector<uint8_t> bytes = encode_edition_settings(sample_settings());
  // Starts at n = 0, so empty input must fail too, and stops one byte short of the whole file.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // The check is the last 12 bytes. A cut at size - 12 ends exactly after the fields; one byte
    // less cuts into a field, one byte more leaves a piece of the check, and both must be refused.
    if (n == bytes.size() - 12) {
      EditionSettings out;
      ASSERT_TRUE(decode_edition_settings(std::span(bytes).first(n), out));
      EXPECT_EQ(out, sample_settings());
      continue;
    }
    EditionSettings out;
    // 42 is not among the sample's kept values, so it survives only if a failed decode leaves the
    // output alone.
    out.kept_values = {42};
    std::string error;
    EXPECT_FALSE(decode_edition_settings(std::span(bytes).first(n), out, &error)) << n;
    EXPECT_EQ(out.kept_values, std::vector<int32_t>{42});
    EXPECT_FALSE(error.empty());
  }
}

TEST(EditionSettings, OlderVersions_ReadTheirFields) {
  // 10000: no book list, an extra string after the kept values.
  ArchiveWriter w;
  w.write_i32(10000);
  w.write_string(u"/c");
  w.write_i32(1);
  w.write_i32(5);
  w.write_string(u"old");
  // One edition follows: its name, its folder, the volume count 2, then two lists that each carry
  // their own count, the missing flags and the start pages.
  w.write_i32(1);
  w.write_string(u"甲");
  w.write_string(u"/f");
  w.write_i32(2);
  w.write_i32(2);
  w.write_bool(false);
  w.write_bool(true);
  w.write_i32(2);
  w.write_i32(29);
  w.write_i32(4);
  EditionSettings s;
  // The bytes stop right after the last start page with no check behind them, and decoding still
  // has to succeed.
  ASSERT_TRUE(decode_edition_settings(w.bytes(), s));
  EXPECT_EQ(s.collection_folder, u"/c");
  EXPECT_TRUE(s.book_files.empty());
  EXPECT_EQ(s.kept_values, std::vector<int32_t>{5});
  ASSERT_EQ(s.editions.size(), 1u);
  EXPECT_EQ(s.editions[0].missing, (std::vector<bool>{false, true}));
  EXPECT_EQ(s.editions[0].start_pages, (std::vector<int>{29, 4}));
}

// A byte changed anywhere is refused, even where the fields still parse
// (a folder name, a start page).
TEST(EditionSettings, EveryChangedByte_IsRefused) {
  const std::vector<uint8_t> good = encode_edition_settings(sample_settings());
  // The loop runs over the 12 check bytes as well, so damage to the check itself is refused just
  // like damage to a field.
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> bad = good;
    // Flipping the lowest bit makes each byte differ from the original whatever its value, which
    // writing a fixed byte would not.
    bad[at] ^= 0x01;
    EditionSettings out;
    EXPECT_FALSE(decode_edition_settings(bad, out)) << "byte " << at;
  }
}

TEST(EditionSettings, ImpossibleCounts_FailBeforeAllocating) {
  // One count is negative and the other is the largest int32, far more entries than these few
  // bytes could hold. Reserving memory from the count before comparing it with the bytes left
  // would fail or exhaust memory here.
  for (int32_t count : {-1, 0x7FFFFFFF}) {
    ArchiveWriter w;
    w.write_i32(10003);
    w.write_string(u"");
    w.write_i32(0);
    w.write_i32(count);  // editions
    EditionSettings s;
    EXPECT_FALSE(decode_edition_settings(w.bytes(), s)) << count;
  }
  ArchiveWriter w;
  w.write_i32(10003);
  w.write_string(u"");
  w.write_i32(0);
  w.write_i32(1);
  w.write_string(u"e");
  w.write_string(u"");
  // Two billion still fits in a signed 32-bit integer, so a test for negative counts alone does
  // not catch it.
  w.write_i32(2'000'000'000);  // volumes
  w.write_i32(0);
  w.write_i32(0);
  EditionSettings s;
  EXPECT_FALSE(decode_edition_settings(w.bytes(), s));
}

TEST(EditionSettings, DamagedFile_CatalogueStillOpensWithDefaults) {
  TempFolder dir;
  const std::string path = one_line_catalogue(dir.path(), false);
  const std::vector<uint8_t> good = encode_edition_settings(sample_settings());
  // Three kinds of damage: a file cut in half, two bytes that are too few even for the 4-byte
  // version, and 200 equal bytes that read as a negative version.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), std::vector<uint8_t>{0xFF, 0xFF},
        std::vector<uint8_t>(200, 0xAB)}) {
    { std::ofstream(dir / "base/Veltar.sds", std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), long(bad.size())); }
    // The temporary stream is destroyed at the end of its statement, so the damaged bytes are
    // flushed to the file before the catalogue opens.
    DDir catalogue;
    ASSERT_TRUE(catalogue.open(path));
    CatalogueEditions editions(catalogue);
    std::string error;
    // Damage is reported through the error text while the result stays ok, so a caller that looks
    // only at ok does not notice that the settings were dropped.
    EXPECT_TRUE(editions.open_settings(&error).ok);
    EXPECT_FALSE(error.empty());
    // Nothing from the readable first half may leak through: the list stays empty until
    // ensure_default_editions() fills it.
    EXPECT_TRUE(editions.editions().empty());
    editions.ensure_default_editions();  // what the folder settings then show
    EXPECT_EQ(editions.editions(), default_editions());
  }
}

TEST(EditionSettings, Close_WritesUnlessKeepSettings) {
  for (bool keep : {false, true}) {
    TempFolder dir;
    const std::string path = one_line_catalogue(dir.path(), keep);
    DDir catalogue;
    ASSERT_TRUE(catalogue.open(path));
    CatalogueEditions editions(catalogue);
    editions.ensure_default_editions();
    editions.editions()[1].missing[7] = true;
    // The settings live in two objects, the editions in CatalogueEditions and the kept values in
    // DDir. close() must save both, and load_settings() must put both back.
    catalogue.kept_values() = {3, 4};
    // With keep_settings on, close() returns false although nothing went wrong. True does not
    // prove a write either: the test for unchanged settings gets true with the file left alone.
    EXPECT_EQ(editions.close(), !keep);
    EXPECT_EQ(fs::exists(dir / "base/Veltar.sds"), !keep);
    if (keep) continue;
    // A new DDir and a new CatalogueEditions make sure the values come from the file and not from
    // the objects that wrote it.
    DDir reopened;
    ASSERT_TRUE(reopened.open(path));
    CatalogueEditions back(reopened);
    ASSERT_TRUE(back.load_settings());
    EXPECT_TRUE(back.editions()[1].missing[7]);
    EXPECT_EQ(reopened.kept_values(), (std::vector<int>{3, 4}));
  }
}

// Closing a catalogue whose settings did not change leaves the file alone
// (a read-only data folder closes quietly).
TEST(EditionSettings, UnchangedSettings_AreNotRewritten) {
  TempFolder dir;
  const std::string path = one_line_catalogue(dir.path(), false);
  DDir catalogue;
  ASSERT_TRUE(catalogue.open(path));
  CatalogueEditions editions(catalogue);
  editions.ensure_default_editions();
  // The first save creates the file and sets the state that later closes are compared with.
  ASSERT_TRUE(editions.save_settings());
  const std::string sds = dir / "base/Veltar.sds";
  // An hour back is far beyond the resolution of file times, so any rewrite gives a visibly
  // different time.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(sds, old_time);
  ::chmod((dir / "base").c_str(), 0555);  // as on a read-only folder (root writes anyway)
  // An ordinary user cannot create a file in the folder now, so an attempted save could fail here;
  // for root the unchanged file time below is what proves that nothing was written.
  EXPECT_TRUE(editions.close());
  ::chmod((dir / "base").c_str(), 0755);
  EXPECT_EQ(fs::last_write_time(sds), old_time);
  // The same object is closed a second time after a change, so skipping a save must depend on the
  // contents and not on having been closed before.
  editions.editions()[0].start_pages[3] = 9;
  EXPECT_TRUE(editions.close());
  EXPECT_NE(fs::last_write_time(sds), old_time);
}

// A writer killed at any moment leaves the old file or the whole new one.
TEST(EditionSettings, KillDuringSave_LeavesOldOrNewFile) {
  TempFolder dir;
  const std::string path = dir / "Veltar.sds";
  EditionSettings small = sample_settings();
  EditionSettings large = sample_settings();
  // 20000 long names make one save slow enough for the kill to land in the middle of it.
  large.book_files.assign(20000, u"一個相當長的書名.pdf");
  // A complete file must exist before the first child starts, because the kill may come before
  // that child has finished any save.
  ASSERT_TRUE(write_edition_settings(path, small));
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it never returns into the test runner. It writes
      // large first (i = 0) and then alternates.
      for (int i = 0;; ++i) write_edition_settings(path, i % 2 ? small : large);
    }
    // The wait grows from 5 ms in round 0 to 62 ms in round 19, which spreads the kills over
    // different moments of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
    ::kill(child, SIGKILL);
    // Waiting for the child to end comes before the read, so no writer is still active when the
    // file is checked.
    int status = 0;
    ::waitpid(child, &status, 0);
    EditionSettings back;
    ASSERT_TRUE(read_edition_settings(path, back)) << "round " << round;
    EXPECT_TRUE(back == small || back == large);
  }
}

}  // namespace
}  // namespace corvel
