/*
 * Turns SettingsRecords into the settings file's bytes and back. Nothing in the bytes marks which
 * records are present: the version and the minimised and maximised values decide it, so writer and
 * reader must test the same conditions in the same places. Reading passes one archive through a
 * RecordReader from record to record, and the first record that does not read whole ends it. A
 * whole record with an unusable value is only noted, and reading goes on behind it.
 */
#include "shell/settings/settings_archive.h"

#include <algorithm>

#include "shell/settings/reader_config_archive.h"
#include "shell/settings/settings_location.h"
#include "text/archive.h"
#include "text/file_bytes.h"

namespace corvel {
namespace {

void write_bar(ArchiveWriter& a, const BarSizes& s) {
  for (int32_t v : {s.horizontal_width, s.horizontal_height, s.vertical_width, s.vertical_height, s.floating_width,
                    s.floating_height}) {
    a.write_i32(v);
  }
}

// Reads into a local so that a record cut short leaves out alone, then brings the sizes into
// range: a stored horizontal width of 50 comes back as 120, one of 20000 as 16384.
bool read_bar(ArchiveReader& a, BarSizes& out) {
  BarSizes s;
  if (!(a.read_i32(s.horizontal_width) && a.read_i32(s.horizontal_height) && a.read_i32(s.vertical_width) &&
        a.read_i32(s.vertical_height) && a.read_i32(s.floating_width) && a.read_i32(s.floating_height))) {
    return false;
  }
  out = raise_to_minimum(s);
  return true;
}

void write_font(ArchiveWriter& a, const FontSetting& f) {
  a.write_u32(f.text_colour);
  a.write_u32(f.back_colour);
  a.write_byte(f.charset);
  a.write_string(f.face);
  a.write_i32(f.size);
  a.write_i32(f.style);
}

// Checks no values and may leave f half filled on failure, so the caller reads into a temporary
// and asks is_storable_font before using it.
bool read_font(ArchiveReader& a, FontSetting& f) {
  return a.read_u32(f.text_colour) && a.read_u32(f.back_colour) && a.read_byte(f.charset) && a.read_string(f.face) &&
         a.read_i32(f.size) && a.read_i32(f.style);
}

void write_widths(ArchiveWriter& a, const std::vector<int32_t>& widths) { a.write_int_list(widths); }

// Replaces out only once the whole list has been read; a stored -40 becomes 0.
bool read_widths(ArchiveReader& a, std::vector<int32_t>& out) {
  std::vector<int32_t> widths;
  if (!a.read_int_list(widths)) return false;
  // A negative width would give the columns after it more room than the
  // grid has; it is measured again instead, as a column never measured is.
  for (int32_t& w : widths) w = std::max(w, 0);
  out = std::move(widths);
  return true;
}

// Walks the records in file order, counting them as they are taken.
class RecordReader {
 public:
  // Keeps a reference to result, which must outlive the reader.
  RecordReader(std::span<const uint8_t> bytes, SettingsReadResult& result) : archive_(bytes), result_(result) {}

  // Runs read for record number; false (with the problem noted) when it
  // did not read whole.
  template <typename Read>
  bool take(int number, const char* what, Read read) {
    // A failed record replaces any earlier note, because it ends the reading; last_record stays at
    // the record taken before it.
    if (!read(archive_)) {
      result_.problem = "record " + std::to_string(number) + " (" + what + ") is cut short or malformed at byte " +
                        std::to_string(archive_.position()) + "; it and the records after it keep their defaults";
      return false;
    }
    result_.last_record = number;
    return true;
  }

  // Keeps the first note only. Any note, even about a single value, also keeps the result from
  // being complete.
  void note(const std::string& problem) {
    if (result_.problem.empty()) result_.problem = problem;
  }

  size_t bytes_remaining() const { return archive_.bytes_remaining(); }
  size_t position() const { return archive_.position(); }

 private:
  ArchiveReader archive_;
  SettingsReadResult& result_;
};

}  // namespace

// Writes the form that r.version names: 10000 stops after record 19, 10001 after 22, 10002 after
// 24. Bar sizes, fonts and choices go out as they stand, since their ranges are checked on
// reading.
std::vector<uint8_t> write_settings(const SettingsRecords& r) {
  ArchiveWriter a;
  a.write_u32(r.version);
  write_bar(a, r.catalogue_bar);
  write_bar(a, r.list_bar);
  a.write_u32(static_cast<uint32_t>(r.docking_layout.size()));
  for (uint8_t b : r.docking_layout) a.write_byte(b);
  a.write_i32(r.minimised);
  a.write_i32(r.maximised);
  // read_settings tests the same two values to know whether a rectangle follows. If the conditions
  // differed, every later record would be read four integers out of place.
  if (r.minimised == 0 && r.maximised == 0) {
    // A frame that is neither has a rectangle; one that was never placed
    // writes an empty one, which the next start leaves at the default place.
    const WindowRectangle rect = r.window_rectangle.value_or(WindowRectangle{});
    for (int32_t v : {rect.bottom, rect.top, rect.left, rect.right}) a.write_i32(v);
  }
  for (const FontSetting* f : {&r.catalogue_font, &r.title_font, &r.body_font, &r.note_font}) write_font(a, *f);
  write_reader_config(a, r.reader);
  a.write_bool(r.note_default);
  a.write_bool(r.reserved_option_one);
  a.write_bool(r.reserved_option_two);
  for (const std::vector<int32_t>& widths : r.result_widths) write_widths(a, widths);
  write_widths(a, r.title_author_widths);
  if (r.version >= kSettingsVersionWithDisplay) {
    a.write_i32(r.display_script);
    a.write_i32(r.variant_choice);
    // The history is newest first, so cutting at the limit drops the oldest terms: of 130 terms
    // the first 100 are written.
    const size_t kept = std::min(r.search_history.size(), kStoredHistoryLimit);
    a.write_u32(static_cast<uint32_t>(kept));
    for (size_t k = 0; k < kept; ++k) a.write_string(r.search_history[k]);
  }
  if (r.version >= kSettingsVersionWithPlaces) {
    a.write_i32(r.concordance_place);
    a.write_i32(r.scan_split);
  }
  // Record 25 is tied to the current version, now 10003. When a later version is added, this test
  // and its twin in read_settings need a constant that stays at 10003, or files of that version
  // would no longer have their record 25 read.
  if (r.version >= kSettingsVersion) a.write_bool(r.body_hits_only);
  return a.bytes();
}

// The folder comes first; when it cannot be made, nothing is encoded or written.
bool save_settings_file(const std::string& path, const SettingsRecords& records) {
  return make_settings_folder(path) && write_file_atomically(path, write_settings(records));
}

// Takes the records strictly in file order, each under its number. Every early return leaves
// complete false, with the problem set by take. Afterwards r.version is the file's version, so
// writing r back without raising it produces the older form again.
SettingsReadResult read_settings(std::span<const uint8_t> bytes, SettingsRecords& r) {
  SettingsReadResult result;
  RecordReader in(bytes, result);

  // The version is read and kept: it says whether records 20 to 22 follow
  // record 19.
  if (!in.take(1, "version", [&](ArchiveReader& a) { return a.read_u32(r.version); })) return result;
  if (!in.take(2, "catalogue bar sizes", [&](ArchiveReader& a) { return read_bar(a, r.catalogue_bar); })) return result;
  if (!in.take(3, "list bar sizes", [&](ArchiveReader& a) { return read_bar(a, r.list_bar); })) return result;
  if (!in.take(4, "docking layout", [&](ArchiveReader& a) {
        uint32_t count = 0;
        // The check comes before the vector is sized, so a damaged count of billions is refused
        // instead of being allocated.
        if (!a.read_u32(count) || !a.check_count(count, 1)) return false;
        std::vector<uint8_t> layout(count);
        for (uint8_t& b : layout) a.read_byte(b);  // cannot fail: the count was checked
        r.docking_layout = std::move(layout);
        return a.ok();
      })) {
    return result;
  }
  int32_t minimised = 0;
  if (!in.take(5, "minimised", [&](ArchiveReader& a) { return a.read_i32(minimised); })) return result;
  r.minimised = minimised;
  if (!in.take(6, "maximised", [&](ArchiveReader& a) { return a.read_i32(r.maximised); })) return result;
  // When either value is nonzero the file holds no record 7, and last_record goes from 6 straight
  // to 8.
  if (r.minimised == 0 && r.maximised == 0) {
    WindowRectangle rect;
    if (!in.take(7, "window rectangle", [&](ArchiveReader& a) {
          return a.read_i32(rect.bottom) && a.read_i32(rect.top) && a.read_i32(rect.left) && a.read_i32(rect.right);
        })) {
      return result;
    }
    // A window that was never placed was written as four zeros and comes back as an empty
    // rectangle, not as no value.
    r.window_rectangle = rect;
  } else {
    r.window_rectangle.reset();
  }
  static constexpr const char* kFontNames[] = {"catalogue font", "title font", "body font", "note font"};
  // Runs parallel to kFontNames: index 2 is the body font, record 10.
  FontSetting* fonts[] = {&r.catalogue_font, &r.title_font, &r.body_font, &r.note_font};
  for (int i = 0; i < 4; ++i) {
    FontSetting read;
    if (!in.take(8 + i, kFontNames[i], [&](ArchiveReader& a) { return read_font(a, read); })) return result;
    // The record's bytes are consumed either way, so the next record starts at the right place and
    // last_record counts this one even when its values are refused.
    if (is_storable_font(read)) {
      *fonts[i] = std::move(read);
    } else {
      in.note(std::string("record ") + std::to_string(8 + i) + " (" + kFontNames[i] + ") holds size " +
              std::to_string(read.size) + ", style " + std::to_string(read.style) +
              " or an empty face, which no font can have; that font keeps its default");
    }
  }
  if (!in.take(12, "reader configuration", [&](ArchiveReader& a) { return read_reader_config(a, r.reader); })) {
    return result;
  }
  if (!in.take(13, "note default", [&](ArchiveReader& a) { return a.read_bool(r.note_default); })) return result;
  if (!in.take(14, "reserved option", [&](ArchiveReader& a) { return a.read_bool(r.reserved_option_one); })) {
    return result;
  }
  if (!in.take(15, "reserved option", [&](ArchiveReader& a) { return a.read_bool(r.reserved_option_two); })) {
    return result;
  }
  static constexpr const char* kWidthNames[] = {"full-text result widths", "title result widths",
                                                "author result widths"};
  // Index 1 is record 17, the title result widths.
  for (int i = 0; i < 3; ++i) {
    if (!in.take(16 + i, kWidthNames[i], [&](ArchiveReader& a) { return read_widths(a, r.result_widths[i]); })) {
      return result;
    }
  }
  if (!in.take(19, "title-author widths", [&](ArchiveReader& a) { return read_widths(a, r.title_author_widths); })) {
    return result;
  }
  // A file of the first version ends here.
  if (r.version >= kSettingsVersionWithDisplay) {
    static constexpr const char* kChoiceNames[] = {"display script", "variant choice"};
    int32_t* choices[] = {&r.display_script, &r.variant_choice};
    for (int i = 0; i < 2; ++i) {
      int32_t read = 0;
      if (!in.take(20 + i, kChoiceNames[i], [&](ArchiveReader& a) { return a.read_i32(read); })) return result;
      // Both choices run from 0 to 2; a stored 3 is noted and the caller's value stays.
      if (read >= 0 && read <= 2) {
        *choices[i] = read;
      } else {
        in.note(std::string("record ") + std::to_string(20 + i) + " (" + kChoiceNames[i] + ") holds " +
                std::to_string(read) + ", which is no choice; it keeps its default");
      }
    }
    if (!in.take(22, "search history", [&](ArchiveReader& a) {
          uint32_t count = 0;
          // A string is at least its four-byte head.
          if (!a.read_u32(count) || !a.check_count(count, 4)) return false;
          std::vector<std::u16string> history;
          // Reads every string even past the limit, because record 23 starts behind the last one:
          // of 150 terms the first 100 are kept and the other 50 only read over.
          for (uint32_t k = 0; k < count; ++k) {
            std::u16string term;
            if (!a.read_string(term)) return false;
            if (history.size() < kStoredHistoryLimit) history.push_back(std::move(term));
          }
          r.search_history = std::move(history);
          return true;
        })) {
      return result;
    }
  }
  // A file of the second version ends here.
  if (r.version >= kSettingsVersionWithPlaces) {
    static constexpr const char* kPlaceNames[] = {"hits-in-context place", "scan split"};
    int32_t* places[] = {&r.concordance_place, &r.scan_split};
    for (int i = 0; i < 2; ++i) {
      int32_t read = 0;
      if (!in.take(23 + i, kPlaceNames[i], [&](ArchiveReader& a) { return a.read_i32(read); })) return result;
      // Both places have just the values 0 and 1, unlike the three-way choices above.
      if (read == 0 || read == 1) {
        *places[i] = read;
      } else {
        in.note(std::string("record ") + std::to_string(23 + i) + " (" + kPlaceNames[i] + ") holds " +
                std::to_string(read) + ", which is no choice; it keeps its default");
      }
    }
  }
  // A file of the third version ends here.
  if (r.version >= kSettingsVersion) {
    if (!in.take(25, "body hits only", [&](ArchiveReader& a) { return a.read_bool(r.body_hits_only); })) return result;
  }
  // A version above 10003 passes every test above, so whatever its file holds beyond record 25
  // ends up here, and the result is not complete.
  if (in.bytes_remaining() > 0) {
    in.note(std::to_string(in.bytes_remaining()) + " bytes after the last record were ignored");
  }
  // A file of version 10000 with nothing left over is complete with last_record at 19.
  result.complete = result.problem.empty();
  return result;
}

}  // namespace corvel
