#pragma once
// The settings file's bytes: every record of SettingsRecords in file order,
// in the archive encoding (text/archive.h).
//
//    1 version u32 | 2, 3 six i32 per bar | 4 docking layout: u32 byte count,
//    then the bytes | 5 minimised i32 | 6 maximised i32 | 7 bottom, top,
//    left, right i32, only when 5 and 6 are 0 | 8-11 font records (text and
//    back colour u32, charset byte, face string, size and style i32) |
//    12 reader record | 13-15 three bools | 16-19 four int lists |
//    20 display script i32 | 21 variant choice i32 | 22 search history:
//    u32 count, then the strings (from version 10001 on) | 23 hits-in-context
//    place i32 | 24 scan split i32 (from 10002 on) | 25 body hits only bool
//    (from 10003 on)
//
// Reading is for files from anywhere (an older run, a damaged disk, a
// hostile hand): nothing is trusted, every count is checked against the
// bytes that remain, and the records are taken one by one. A record that
// does not read whole ends the reading; it and every record after it keep
// the values the caller put in (its defaults). A font record that reads
// whole but carries values no font can have (a size of -5) leaves that font
// as it was, and reading goes on.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/settings/settings_records.h"

namespace corvel {

std::vector<uint8_t> write_settings(const SettingsRecords& records);

struct SettingsReadResult {
  // The number of the last record taken (0 when not even the version read).
  int last_record = 0;
  // Every record read whole and valid, and nothing after them.
  bool complete = false;
  // What was wrong, for the user; empty when complete.
  std::string problem;
};

// Reads bytes into records, which hold the defaults on entry. Records that
// are not taken keep what they held.
SettingsReadResult read_settings(std::span<const uint8_t> bytes, SettingsRecords& records);

// Writes the records to path atomically (settings_location.h's folder made
// first when missing): path then holds either its old content or the whole
// new file. False when it cannot be written; path is then untouched.
bool save_settings_file(const std::string& path, const SettingsRecords& records);

// A settings file larger than this is not a settings file: it is refused
// whole rather than read into memory.
inline constexpr uint64_t kMaxSettingsFileBytes = uint64_t{16} << 20;

}  // namespace corvel
