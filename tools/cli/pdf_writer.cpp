// corvel-cli-pdf: writes the PDF of a part that corvel-cli show --format pdf
// formatted, as the window's 導出 PDF writes it (render/pdf_export.h). It
// reads its request on standard input (cli/pdf_request.h) and is run by
// corvel-cli only, which links no Qt of its own.
#include <unistd.h>

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QTextDocument>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/pdf_request.h"
#include "render/pdf_export.h"
#include "text/file_bytes.h"

namespace {

// The reason goes to corvel-cli, which reports it as its own.
int refuse(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

bool read_standard_input(std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    if (out.size() + static_cast<size_t>(n) > corvel::cli::kMaxPdfRequestBytes) return false;
    out.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 1 || ::isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "corvel-cli-pdf is run by corvel-cli show --format pdf, its request on standard input\n");
    return 2;
  }
  std::string bytes, why;
  corvel::cli::PdfRequest request;
  if (!read_standard_input(bytes)) return refuse("the PDF request could not be read");
  if (!corvel::cli::decode_pdf_request(bytes, request, &why)) return refuse(why);

  // A Qt application of its own (offscreen when there is no display) for
  // the fonts, with the supplementary glyph font registered as the window
  // registers it, the RTF loaded and set as the pane does it, then the PDF.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Far above any glyph font; a larger file is not pulled into memory.
  constexpr uint64_t kMaxGlyphFontBytes = uint64_t{256} << 20;
  std::vector<uint8_t> glyphs;
  if (!request.glyph_font.empty() && corvel::read_file_bytes(request.glyph_font, glyphs, kMaxGlyphFontBytes)) {
    QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(glyphs.data()), static_cast<qsizetype>(glyphs.size())));
  }
  QTextDocument document;
  if (!corvel::load_reading_document(request.rtf, request.titles, corvel::RtfLoadOptions{}, document, &why))
    return refuse("the part's RTF does not load: " + why);
  const QByteArray pdf = corvel::document_pdf(document, QString::fromStdString(request.title));
  if (pdf.isEmpty()) return refuse("cannot make the PDF");
  if (!corvel::write_file_atomically(request.out,
                                     std::span(reinterpret_cast<const uint8_t*>(pdf.constData()), size_t(pdf.size()))))
    return refuse("cannot write " + request.out);
  return 0;
}
