#pragma once
// A RunSink that records what the formatter writes, in a compact notation:
// "[<style>:<text>]" for a plain run, "[<style>#<text colour>/<back colour>:<text>]"
// for a coloured one (colours in hex, Windows layout), "[pic:<path>]" for a
// picture. Line breaks are shown as "⏎".
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "text/run_sink.h"
#include "text/utf16.h"

namespace corvel {

struct RecordedRun {
  std::u16string text;
  int style = 0;
  bool coloured = false;
  uint32_t text_rgb = 0, back_rgb = 0;
  std::string picture;  // non-empty for a picture
};

class RecordingSink final : public RunSink {
 public:
  std::vector<RecordedRun> runs;
  std::set<std::string> loadable;  // picture paths that load; all others fail

  void add_text(std::u16string_view text, int style) override {
    runs.push_back({std::u16string(text), style, false, 0, 0, {}});
  }
  void add_colored_text(std::u16string_view text, int style, uint32_t text_rgb, uint32_t back_rgb) override {
    runs.push_back({std::u16string(text), style, true, text_rgb, back_rgb, {}});
  }
  bool add_picture(const std::string& path, int, int) override {
    if (!loadable.count(path)) return false;
    runs.push_back({u"", 0, false, 0, 0, path});
    return true;
  }

  std::string notation() const {
    std::string out;
    for (const RecordedRun& run : runs) {
      if (!run.picture.empty()) {
        out += "[pic:" + run.picture + "]";
        continue;
      }
      std::u16string shown;
      for (char16_t c : run.text) shown += c == u'\n' ? std::u16string(u"⏎") : std::u16string(1, c);
      char head[64];
      if (run.coloured)
        std::snprintf(head, sizeof head, "[%d#%06x/%06x:", run.style, run.text_rgb, run.back_rgb);
      else
        std::snprintf(head, sizeof head, "[%d:", run.style);
      out += head + to_utf8(shown) + "]";
    }
    return out;
  }

  // Every character as shown, runs joined; a picture as U+FFFC.
  std::u16string plain_text() const {
    std::u16string out;
    for (const RecordedRun& run : runs) out += run.picture.empty() ? run.text : u"\uFFFC";
    return out;
  }

  // The characters drawn in the given hit text colour, in order.
  std::u16string coloured_with(uint32_t text_rgb) const {
    std::u16string out;
    for (const RecordedRun& run : runs)
      if (run.coloured && run.text_rgb == text_rgb) out += run.text;
    return out;
  }
};

}  // namespace corvel
