// The settings file (every record, the reader configuration among them),
// and the check the docking layout passes before the window is given it:
// on the input as a whole file, and on the layout record the file held.
#include "shell/settings/settings_archive.h"
#include "shell/settings/window_state_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  corvel::SettingsRecords records;
  (void)corvel::read_settings(bytes, records);
  (void)corvel::is_window_state_well_formed(records.docking_layout);
  (void)corvel::is_window_state_well_formed(bytes);
  // What was read writes back and reads again to the same records (a frame
  // neither minimised nor maximised writes a rectangle, an empty one when
  // it had none).
  if (records.minimised == 0 && records.maximised == 0 && !records.window_rectangle) {
    records.window_rectangle = corvel::WindowRectangle{};
  }
  const std::vector<uint8_t> again = corvel::write_settings(records);
  corvel::SettingsRecords reread;
  const corvel::SettingsReadResult result = corvel::read_settings(again, reread);
  if (!result.complete || !(reread == records)) __builtin_trap();
  return 0;
}
