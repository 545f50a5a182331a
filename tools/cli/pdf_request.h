#pragma once
// What `corvel-cli show --format pdf` hands the PDF writer, corvel-cli-pdf.
//
// The PDF is made by Qt's text layout, as the window's 導出 PDF makes it.
// Loading Qt's libraries costs a process several milliseconds before its
// first line runs, so corvel-cli, whose searches take less than that, links
// no Qt: the part it formats goes to a program of its own, which draws the
// PDF and writes it.
//
// The request is the writer's standard input: a first line naming the form,
// then the fields, each as "NAME LENGTH\n", LENGTH bytes and a "\n":
//
//   corvel-cli-pdf request 1
//   out N          where to write the PDF (atomically)
//   font N         the supplementary glyph font to register; may be empty
//   title N        the document's title, UTF-8
//   titles N       the title ranges of the shown text, "START END" a line
//   rtf N          the part as the reading pane's RTF
//
// The writer reads it whole before it writes anything, and exits 0 once the
// PDF is written; otherwise it exits 1 with the reason as the last line of
// its standard error.
#include <string>
#include <string_view>
#include <vector>

#include "render/reading_formatter.h"

namespace corvel::cli {

struct PdfRequest {
  std::string out;
  std::string glyph_font;
  std::string title;  // UTF-8
  std::vector<TitleRange> titles;
  std::string rtf;
};

// A request larger than this is not one (a part's RTF is a few MB at most).
inline constexpr size_t kMaxPdfRequestBytes = size_t{256} << 20;

std::string encode_pdf_request(const PdfRequest& request);
// False, with `why`, for bytes that are no request of this form.
bool decode_pdf_request(std::string_view bytes, PdfRequest& out, std::string* why);

// The writer that belongs to the running corvel-cli: beside it (a build
// tree), else where the installation puts it relative to its bin folder.
// "" when there is none.
std::string find_pdf_writer();

}  // namespace corvel::cli
