// A save killed at any moment leaves the settings file as it was before or
// as the save made it, byte for byte: never cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shell/settings/settings_archive.h"
#include "text/file_bytes.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

SettingsRecords records_filled_with(uint8_t fill) {
  SettingsRecords r;
  // Large enough that a write is caught halfway more often than not.
  r.docking_layout.assign(size_t{2} << 20, fill);
  r.title_author_widths = {fill, fill, fill};
  return r;
}

TEST(SettingsSave, KilledAtAnyMoment_LeavesTheOldOrTheNewFile) {
  constexpr int kRounds = 60;
  const fs::path folder = fs::temp_directory_path() / ("corvel-kill-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "corvel.ini").string();
  const SettingsRecords first = records_filled_with(0xA1), second = records_filled_with(0xB2);
  const std::vector<uint8_t> first_bytes = write_settings(first), second_bytes = write_settings(second);
  ASSERT_TRUE(save_settings_file(path, first));
  // The records are turned into bytes before the file is touched; what is
  // killed is the writing, so the child writes bytes made beforehand, as
  // save_settings_file writes them. One write timed, so that the kills are
  // spread over two writes' time.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(write_file_atomically(path, first_bytes));
  const auto one_save = std::chrono::steady_clock::now() - started;

  int old_seen = 0, new_seen = 0, mid_write = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves the two versions in turn until it is killed.
      for (int i = 0;; ++i) write_file_atomically(path, i % 2 == 0 ? second_bytes : first_bytes);
    }
    std::this_thread::sleep_for(one_save * 2 * round / kRounds);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::vector<uint8_t> on_disk;
    ASSERT_TRUE(read_file_bytes(path, on_disk, kMaxSettingsFileBytes)) << "round " << round;
    const bool is_old = on_disk == first_bytes, is_new = on_disk == second_bytes;
    ASSERT_TRUE(is_old || is_new) << "round " << round << ": " << on_disk.size() << " bytes on disk";
    (is_old ? old_seen : new_seen)++;
    // A temporary left beside the file: the kill came while it was written.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".tmp") {
        ++mid_write;
        fs::remove(entry.path());
      }
    }
  }
  std::printf("one write %.1f ms; after %d kills: %d times the old file, %d times the new one, %d kills while a "
              "temporary was being written\n",
              std::chrono::duration<double, std::milli>(one_save).count(), kRounds, old_seen, new_seen, mid_write);
  // The kills landed in the middle of writes, and some saves got through.
  EXPECT_GT(mid_write, 0);
  EXPECT_GT(new_seen, 0);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace corvel
