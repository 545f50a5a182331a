// Prints the time to feed a long text into the RTF document character by
// character (as the formatter does while hits are shown), to write the
// document, to turn a large bitmap into a picture group, and to read both
// documents back with the RTF reader the reading pane loads them with (the
// best of five reads each).
// Usage: rtf_bench [character count] [bitmap side in pixels]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/rtf_document.h"
#include "render/rtf_reader.h"
#include "render/style_set.h"

using namespace corvel;

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}

// An uncompressed 24-bit BMP with a gradient.
std::string make_bmp(int side) {
  const uint32_t stride = (static_cast<uint32_t>(side) * 3 + 3) & ~3u;
  const uint32_t pixels = stride * static_cast<uint32_t>(side);
  std::string b = "BM";
  put32(b, 54 + pixels);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, static_cast<uint32_t>(side));
  put32(b, static_cast<uint32_t>(side));
  b += '\x01';
  b += '\x00';
  b += '\x18';
  b += '\x00';
  for (int i = 0; i < 6; ++i) put32(b, 0);
  for (int y = 0; y < side; ++y) {
    std::string row(stride, '\0');
    for (int x = 0; x < side; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<char>(x);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(y);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(x ^ y);
    }
    b += row;
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const int side = argc > 2 ? std::atoi(argv[2]) : 2048;

  TRichEditFont title, body, note;
  for (TRichEditFont* f : {&title, &body, &note}) f->ChooseDefaultFace(936);
  TRtfDocument doc;
  BuildStyleSet(doc, title, body, note);

  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < count; ++i) {
    const char16_t ch = i % 31 == 30 ? u'\n' : static_cast<char16_t>(0x4E00 + (i * 7919) % 20000);
    if (i % 97 < 2) {
      doc.AddColoredChar(ch, kStyleIdBody, 0xC000FF, 0x0000FF);  // a hit
    } else if (i % 400 < 20) {
      doc.AddChar(ch, kStyleIdNote);
    } else {
      doc.AddChar(ch, kStyleIdBody);
    }
  }
  doc.flush();
  const double feed_ms = ms_since(start);
  const size_t runs = doc.objects().size();

  start = std::chrono::steady_clock::now();
  const std::string rtf = doc.GetRtf();
  const double write_ms = ms_since(start);

  const std::filesystem::path file = std::filesystem::temp_directory_path() / "rtf_bench.bmp";
  const std::string bmp = make_bmp(side);
  std::ofstream(file, std::ios::binary).write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
  doc.ClearObjects();
  start = std::chrono::steady_clock::now();
  const bool loaded = doc.AddPicture(file.u16string(), 60, 60);
  const double picture_ms = ms_since(start);
  const std::string with_picture = doc.GetRtf();
  std::filesystem::remove(file);

  // The best of a few reads: the reader's own cost, not the first touch of
  // the pages it allocates.
  auto best_read_ms = [](const std::string& document, RtfReadResult& result) {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
      const auto read_start = std::chrono::steady_clock::now();
      result = read_rtf(document);
      const double ms = ms_since(read_start);
      if (i == 0 || ms < best) best = ms;
    }
    return best;
  };
  RtfReadResult text_read, picture_read;
  const double read_ms = best_read_ms(rtf, text_read);
  const double picture_read_ms = best_read_ms(with_picture, picture_read);

  std::printf("characters        %zu\n", count);
  std::printf("runs              %zu\n", runs);
  std::printf("feed              %.1f ms (%.1f M characters/s)\n", feed_ms, count / feed_ms / 1000.0);
  std::printf("GetRtf            %.1f ms, %zu bytes\n", write_ms, rtf.size());
  std::printf("picture %dx%d   %s in %.1f ms, RTF %zu bytes\n", side, side, loaded ? "loaded" : "REFUSED",
              picture_ms, with_picture.size());
  std::printf("read_rtf          %.1f ms (%.1f MB/s), %zu pieces%s\n", read_ms, rtf.size() / read_ms / 1000.0,
              text_read.content.pieces.size(), text_read.ok ? "" : " FAILED");
  std::printf("read_rtf picture  %.1f ms (%.1f MB/s), %zu pictures%s\n", picture_read_ms,
              with_picture.size() / picture_read_ms / 1000.0, picture_read.content.pictures.size(),
              picture_read.ok ? "" : " FAILED");
  return loaded && text_read.ok && picture_read.ok ? 0 : 1;
}
