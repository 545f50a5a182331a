/*
 * Packs a PDF request into one block of bytes, unpacks and checks such a block, and finds the
 * corvel-cli-pdf executable. A block is a fixed first line followed by the fields out, font,
 * title, titles and rtf, in that order, each with its length in front. The encoder and decoder
 * share that first line and must keep the same field names and order. A block that departs from
 * this form is refused whole.
 */
#include "cli/pdf_request.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>

namespace corvel::cli {
namespace {

constexpr std::string_view kFirstLine = "corvel-cli-pdf request 1\n";

// The length counts bytes, so a value may itself hold newlines or spaces: "title" with the value
// "a b" becomes "title 3", a newline, "a b" and a newline.
void put_field(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}

// Reads "NAME LENGTH\n" + LENGTH bytes + "\n" from the front of `rest`.
bool take_field(std::string_view& rest, std::string_view name, std::string_view& value) {
  // The size test guards the index after it. Requiring a space after the name also keeps "title"
  // from matching the front of a "titles" field.
  if (rest.substr(0, name.size()) != name || rest.size() <= name.size() || rest[name.size()] != ' ') return false;
  rest.remove_prefix(name.size() + 1);
  const size_t newline = rest.find('\n');
  if (newline == std::string_view::npos || newline == 0) return false;
  size_t length = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + newline, length);
  // The digits must fill the whole line: "12x" stops early and is refused, and a number too large
  // for size_t sets an error.
  if (error != std::errc() || end != rest.data() + newline) return false;
  rest.remove_prefix(newline + 1);
  // One byte more than the value must remain, for its closing newline: length 3 needs at least 4
  // bytes. Comparing this way, without adding to length, also avoids overflow on a huge number.
  if (length >= rest.size() || rest[length] != '\n') return false;
  value = rest.substr(0, length);
  rest.remove_prefix(length + 1);
  return true;
}

// Each line is "START END", as in "3 7", and must end in a newline. Empty text is valid and gives
// no ranges; "7 3" and a negative start are refused. On failure, ranges already read stay in out,
// and the caller clears them.
bool parse_titles(std::string_view text, std::vector<TitleRange>& out) {
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return false;
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    TitleRange range;
    const auto [middle, e1] = std::from_chars(line.data(), line.data() + line.size(), range.start);
    // The end of the line is tested before middle is read, so a line holding only "3" is refused
    // without reading past it.
    if (e1 != std::errc() || middle == line.data() + line.size() || *middle != ' ') return false;
    const auto [end, e2] = std::from_chars(middle + 1, line.data() + line.size(), range.end);
    if (e2 != std::errc() || end != line.data() + line.size() || range.start < 0 || range.end < range.start)
      return false;
    out.push_back(range);
  }
  return true;
}

}  // namespace

std::string encode_pdf_request(const PdfRequest& request) {
  std::string titles;
  for (const TitleRange& t : request.titles) titles += std::to_string(t.start) + " " + std::to_string(t.end) + "\n";
  std::string out(kFirstLine);
  put_field(out, "out", request.out);
  put_field(out, "font", request.glyph_font);
  put_field(out, "title", request.title);
  put_field(out, "titles", titles);
  put_field(out, "rtf", request.rtf);
  return out;
}

// Resets the result first and again on failure, so a caller that gets false is left with an empty
// request and not a half-filled one. The reason goes to why only when that is not null.
bool decode_pdf_request(std::string_view bytes, PdfRequest& out, std::string* why) {
  out = PdfRequest();
  auto fail = [&](const char* what) {
    if (why) *why = what;
    out = PdfRequest();
    return false;
  };
  if (bytes.size() > kMaxPdfRequestBytes) return fail("the request is too large");
  if (bytes.substr(0, kFirstLine.size()) != kFirstLine) return fail("the request is of another form");
  std::string_view rest = bytes.substr(kFirstLine.size());
  std::string_view path, font, title, titles, rtf;
  // Fields are taken in the order encode_pdf_request writes them, and no bytes may be left over
  // after the last.
  if (!take_field(rest, "out", path) || !take_field(rest, "font", font) || !take_field(rest, "title", title) ||
      !take_field(rest, "titles", titles) || !take_field(rest, "rtf", rtf) || !rest.empty())
    return fail("the request's fields are damaged");
  if (path.empty()) return fail("the request names no file to write");
  if (!parse_titles(titles, out.titles)) return fail("the request's title ranges are damaged");
  out.out = path;
  out.glyph_font = font;
  out.title = title;
  out.rtf = rtf;
  return true;
}

// Looks beside the running executable first, then in the folder set at build time relative to it.
// Returns an empty string when the executable's own path cannot be read or neither place has a
// file this user may execute.
std::string find_pdf_writer() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // On Linux this link names the running executable itself, so the result does not depend on the
  // working directory or on argv[0].
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& candidate :
       {self.parent_path() / "corvel-cli-pdf", self.parent_path() / CORVEL_PDF_WRITER_FROM_BIN / "corvel-cli-pdf"}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
  }
  return {};
}

}  // namespace corvel::cli
