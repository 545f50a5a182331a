// Formats a generated part (line markers, a note every 50 characters, some
// titles and variant readings) into RTF with the hits of a common character
// shown, and prints the time per pass and the part's size.
//
//   formatter_bench [megabytes]   (default 1; sizes are of the stored UTF-16 text)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "render/style_set.h"
#include "text/markup_formatter.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

using namespace corvel;

namespace {

// Text is added a whole line at a time and its size is tested only between lines, so the result
// can pass `units` by part of a line. The longest line is 55 units (marker 11, title 14,
// characters 17, note 13), which the 64 spare units in the reserve cover.
std::u16string generate_part(size_t units) {
  const std::u16string body = u"如是我聞一時佛在舍衛國祇樹給孤獨園與大比丘眾千二百五十人俱爾時世尊食時著衣持鉢入舍衛大城乞食於其城中次第乞已還至本處飯食訖收衣鉢洗足已敷座而坐";
  std::u16string text;
  text.reserve(units + 64);
  size_t since_note = 0, line = 0, k = 0;
  while (text.size() < units) {
    char id[16];
    std::snprintf(id, sizeof id, "%04zu%c%02zu", line / 60 % 10000 + 1, static_cast<char>('a' + line / 20 % 3),
                  line % 20 + 1);
    ++line;
    text += u"¤L" + from_utf8(id) + u"¤L";
    if (line % 40 == 1) text += u"¤@" + body.substr(k % 40, 8) + u"§@¤^";
    for (int c = 0; c < 17; ++c) {
      // Places 3 and 10 of the 17 get the searched character, which `body` itself lacks, so each
      // line adds exactly two hits.
      text += c % 7 == 3 ? u'之' : body[k++ % body.size()];
      // Counts only these characters, not markers or titles, and carries over from line to line,
      // so a note can fall in mid-line.
      if (++since_note == 50) {
        text += u"¤#注#此言佛說法處也§#";
        since_note = 0;
      }
    }
    if (line % 25 == 0) text += u"¤X爾>尔§X";
  }
  return text;
}

// Every occurrence of a one-unit term, as the hit locator finds it.
std::vector<HitRecord> locate(const std::u16string& text, char16_t term) {
  return locate_hits(text, std::u16string(1, term));
}

// Takes the runs and drops them: the formatter's own share of the time.
class NullSink final : public RunSink {
 public:
  size_t units = 0;
  void add_text(std::u16string_view text, int) override { units += text.size(); }
  void add_colored_text(std::u16string_view text, int, uint32_t, uint32_t) override { units += text.size(); }
  bool add_picture(const std::string&, int, int) override { return false; }
};

template <class F>
double median_ms(F&& f) {
  std::vector<double> times;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // With seven rounds the sorted index 7 / 2 = 3 is the true middle, so one slow round does not
  // shift the result.
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;
  // Two bytes per UTF-16 unit: 1 MB gives 524288 units.
  const size_t units = static_cast<size_t>(megabytes * 1024 * 1024 / 2);
  const std::u16string text = generate_part(units);

  HitState hits;
  hits.active = true;
  hits.term = u"之";
  hits.hits = locate(text, u'之');
  hits.current = static_cast<uint32_t>(hits.hits.size() / 2);

  TFontAndColor title, body, note;
  for (TFontAndColor* font : {&title, &body, &note}) font->ChooseDefaultFace(936u);
  TRtfDocument doc;
  BuildStyleSet(doc, title, body, note);

  MarkupFormatter formatter;
  std::vector<double> times;
  size_t rtf_bytes = 0;
  for (int round = 0; round < 7; ++round) {
    // The formatter is reused by all passes, so its notes are emptied first, here outside the
    // timed span.
    formatter.notes().clear();
    const auto start = std::chrono::steady_clock::now();
    doc.ClearObjects();
    RtfRunSink sink(doc);
    formatter.format(text, sink, &hits);
    rtf_bytes = doc.GetRtf().size();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // The note, line and position figures are those of the last pass, so they are printed before the
  // measurements below clear the notes and format again.
  std::printf("part: %zu UTF-16 units (%.2f MB stored), %zu notes, %zu line markers, %zu hits of \"之\"\n",
              text.size(), text.size() * 2 / 1048576.0, formatter.notes().size(), formatter.lines().size(),
              hits.hits.size());
  std::printf("RTF: %zu bytes, end position %d\n", rtf_bytes, formatter.end_position());
  std::printf("format + GetRtf, hits shown: median %.1f ms, best %.1f ms, worst %.1f ms (7 passes; target < 100 ms)\n",
              times[times.size() / 2], times.front(), times.back());
  const double map_ms = median_ms([&] { (void)SearchableText(text); });
  const double null_ms = median_ms([&] {
    formatter.notes().clear();
    NullSink sink;
    formatter.format(text, sink, &hits);
  });
  // Same work as the run before but with no hit state, so the difference between the two is the
  // cost of showing hits.
  const double plain_ms = median_ms([&] {
    formatter.notes().clear();
    NullSink sink;
    formatter.format(text, sink, nullptr);
  });
  std::printf("of which: formatter alone %.1f ms (%.1f ms without hits), searchable text %.1f ms\n", null_ms,
              plain_ms, map_ms);
  return 0;
}
