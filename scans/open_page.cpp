/*
 * Decides how a scan page is opened and returns the decision as an OpenPagePlan, starting nothing.
 * plan_open_page picks a family by the file's extension; choose_reader supplies that family's
 * reader, and the plan is filled with a program and arguments, embedded parameters, or a profile
 * path and bytes. Choosing a reader also writes the clamped selection back into the caller's
 * ReaderConfig, so planning can change it. write_viewer_profile is the one function here that
 * writes to disk, and it builds its bytes with the same function the plan uses.
 */
#include "scans/open_page.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "corpus/base/catalogue_paths.h"
#include "scans/reader_command.h"
#include "text/codepage.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

namespace corvel {

namespace {

constexpr int kAnsiCodePage = 936;

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters lie outside a to z and pass
// unchanged.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Searches the whole path with case ignored, so a match in a folder name counts as well.
bool is_profile_reader(const std::string& path) { return upper(path).find("UNICORNVIEWER") != std::string::npos; }

// The C library's atoi: blanks, a sign, digits; 0 without digits.
int64_t leading_integer(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    // Stopping once past INT32_MAX keeps n within ten times that limit plus nine, so int64_t
    // cannot overflow however many digits follow.
    if (n > INT32_MAX) break;
  }
  return negative ? -n : n;
}

std::string to_ansi(std::string_view utf8) {
  const std::u16string text = from_utf8(utf8);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // A surrogate pair is encoded as one character and, if the code page lacks it, yields one
    // question mark, not two.
    const size_t n = (i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 && text[i + 1] >= 0xDC00 &&
                      text[i + 1] < 0xE000)
                         ? 2
                         : 1;
    if (text[i] < 0x80) {
      out.push_back(static_cast<char>(text[i]));
    } else if (std::string bytes; encode_codepage_char(kAnsiCodePage, std::u16string_view(text).substr(i, n), bytes)) {
      out.append(bytes);
    } else {
      out.push_back('?');  // what the system's conversion puts for a character the code page lacks
    }
    i += n;
  }
  return out;
}

// The digit a front-matter marker gives the profile's page value.
int marker_digit(std::string_view marker) {
  if (marker == "-封面-") return 0;
  if (marker == "-书名-" || marker == "-書名-") return 1;
  if (marker == "-版权-" || marker == "-版權-") return 2;
  if (marker == "-前言-") return 3;
  if (marker == "-目录-" || marker == "-目錄-") return 4;
  if (marker == "-附录-") return 7;
  // Reached with no marker (an empty string) as well as with one not listed above.
  return 5;
}

// Both forms are built from the same template, values and form flag, so the text displayed
// describes what is started.
void start_with_template(OpenPagePlan& plan, const ChosenReader& reader, const std::string& file,
                         const std::string& page, bool caj_form) {
  plan.action = OpenPagePlan::Action::kStartReader;
  plan.program = reader.path;
  plan.parameters = build_parameters(reader.second_field, file, page, caj_form);
  plan.arguments = reader_arguments(reader.second_field, file, page, caj_form);
}

void profile_step(OpenPagePlan& plan, ReaderConfig& config, const std::string& reader_path, const std::string& file,
                  const std::string& page) {
  // The version text comes from the image-book family even when a PDF or DjVu reader led here,
  // since the second field of those families is a template.
  const ChosenReader image_reader = choose_reader(config, ReaderFamily::kImageBooks);
  plan.action = OpenPagePlan::Action::kProfile;
  plan.program = reader_path;
  plan.profile_path = viewer_profile_path(reader_path);
  plan.profile_bytes = viewer_profile_bytes(file, page, image_reader.second_field);
}

void pdf_or_djvu(OpenPagePlan& plan, ReaderConfig& config, ReaderFamily family, bool embedded,
                 const std::string& embedded_template, const std::string& file, const std::string& page) {
  plan.family = family;
  // The embedded pane wins before a reader is chosen: program and arguments stay empty, and the
  // selected index is not clamped.
  if (embedded) {
    plan.action = OpenPagePlan::Action::kEmbedded;
    plan.parameters = build_parameters(embedded_template, file, page, false);
    return;
  }
  const ChosenReader reader = choose_reader(config, family);
  if (is_profile_reader(reader.path)) {
    profile_step(plan, config, reader.path, file, page);
    return;
  }
  start_with_template(plan, reader, file, page, false);
}

}  // namespace

ChosenReader choose_reader(ReaderConfig& config, ReaderFamily family) {
  const size_t f = family_index(family);
  const auto& list = config.reader_lists[f];
  int& selected = config.selected_indexes[f];
  // An empty list gives the range -1 to -1 and so the default reader; with two entries, a stale
  // index of 5 becomes 1.
  selected = std::clamp(selected, -1, static_cast<int>(list.size()) - 1);
  if (selected < 0) return {config.default_paths[f], config.default_templates[f]};
  const ReaderEntry& entry = list[static_cast<size_t>(selected)];
  return {entry.path, entry.second_field};
}

std::string pdg_page_file(const std::string& pdg_folder_file, const std::string& page) {
  std::string padded = page.empty() ? "1" : page;
  // Page "12" becomes "000012"; a page of six or more bytes is kept whole.
  if (padded.size() < 6) padded.insert(0, 6 - padded.size(), '0');
  return without_extension(pdg_folder_file) + "/" + padded + ".pdg";
}

OpenPagePlan plan_open_page(ReaderConfig& config, const std::string& file, const std::string& page) {
  OpenPagePlan plan;
  plan.file = file;
  plan.page = page;
  const std::string ext = file_extension(file);
  if (ext.empty()) return plan;
  if (ext == "pdf") {
    pdf_or_djvu(plan, config, ReaderFamily::kPdf, config.pdf_embedded, config.embedded_templates[0], file, page);
  } else if (ext == "djvu" || ext == "djv") {
    pdf_or_djvu(plan, config, ReaderFamily::kDjvu, config.djvu_embedded, config.embedded_templates[1], file, page);
  } else if (ext == "caj") {
    plan.family = ReaderFamily::kCaj;
    start_with_template(plan, choose_reader(config, ReaderFamily::kCaj), file, page, true);
  } else if (ext == "pdg" || ext == "_pdg") {
    plan.family = ReaderFamily::kImageBooks;
    // Only the folder form is turned into a page file; a "pdg" file is opened as given, and its
    // page does not reach the reader.
    if (ext == "_pdg") plan.file = pdg_page_file(file, page);
    const ChosenReader reader = choose_reader(config, ReaderFamily::kImageBooks);
    plan.action = OpenPagePlan::Action::kStartReader;
    plan.program = reader.path;
    // The second field is version text for this family, not a template, so the file is the sole
    // argument.
    plan.parameters = "\"" + plan.file + "\"";
    plan.arguments = {plan.file};
  } else if (ext == "uvz" || ext == "zip") {
    plan.family = ReaderFamily::kImageBooks;
    const ChosenReader reader = choose_reader(config, ReaderFamily::kImageBooks);
    // With any other reader the action stays kNothing, although the family is already set.
    if (is_profile_reader(reader.path)) profile_step(plan, config, reader.path, file, page);
  }
  return plan;
}

std::string viewer_profile_path(const std::string& reader_path) { return without_extension(reader_path) + ".rld"; }

std::string viewer_profile_bytes(const std::string& file, const std::string& page, const std::string& version_text) {
  std::string_view marker, number = page;
  // A marker needs two hyphens: "-封面-3" splits into "-封面-" and "3". With fewer, the marker stays
  // empty and the whole page is read as the number.
  const size_t first = page.find('-');
  const size_t second = first == std::string::npos ? std::string::npos : page.find('-', first + 1);
  if (second != std::string::npos) {
    marker = std::string_view(page).substr(first, second - first + 1);
    number = std::string_view(page).substr(second + 1);
  }
  // Stands when the version text holds no "0."; the marker then has no effect.
  int64_t base = 5 * 16777216;
  const size_t version_at = version_text.find("0.");
  if (version_at != std::string::npos) {
    const int64_t version = leading_integer(std::string_view(version_text).substr(version_at + 2));
    // The digit is scaled by 2^24 below version 13 and by 2^16 from 13 on. For page "-目录-3",
    // "0.12" gives 4 * 16777216 + 3 = 67108867 and "0.13" gives 4 * 65536 + 3 = 262147.
    base = marker_digit(marker) * (version < 13 ? 16777216 : 65536);
  }
  const std::string ext = file_extension(file);
  // Other files drop the scaled digit and count pages from zero: page "12" gives 11, and an empty
  // page gives -1.
  if (ext != "zip" && ext != "uvz") base = -1;
  const int32_t url = static_cast<int32_t>(static_cast<uint32_t>(base + leading_integer(number)));

  std::string out;
  // The literals are wrapped in std::string because a braced list in a range-for needs a single
  // element type.
  for (const std::string& line :
       {std::string("[Wnd]"), std::string("CurWndWnd=1"), std::string("[S1]"), "Url=" + std::to_string(url),
        std::string("Layout=1"), std::string("FirstPageAlone=1"), std::string("Right2Left=0"), std::string("CropLeft=0"),
        std::string("CropTop=0"), std::string("CropRight=0"), std::string("CropBottom=0"), std::string("ZoomType=-1"),
        "ZipPath=" + to_ansi(file)}) {
    out.append(line).append("\r\n");
  }
  return out;
}

bool write_viewer_profile(const std::string& reader_path, const std::string& file, const std::string& page,
                          const std::string& version_text) {
  const std::string bytes = viewer_profile_bytes(file, page, version_text);
  return write_file_atomically(viewer_profile_path(reader_path),
                               std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace corvel
