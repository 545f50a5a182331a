#include "scans/reader_detect.h"

#include <string_view>

namespace corvel {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// The program's own name, upper-cased: the Linux readers are matched by it
// alone, so that a folder named after one does not decide.
std::string upper_program_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return upper(slash == std::string::npos ? path : path.substr(slash + 1));
}

struct LinuxReader {
  std::string_view name;  // upper-cased program name, as a prefix
  std::string_view template_text;
};

// Page options from each program's own help (--help or its manual page):
//   evince, atril           -i, --page-index=NUMBER   page by its index
//   okular                  -p, --page <number>
//   zathura                 -P, --page=number
//   qpdfview                qpdfview [options] [--] [file[#page]]
//   mupdf                   mupdf [options] file [page]
//   djview (djview4)        -page=PAGE
constexpr LinuxReader kLinuxReaders[] = {
    {"EVINCE", "--page-index=<page> <file>"}, {"ATRIL", "--page-index=<page> <file>"},
    {"OKULAR", "-p <page> <file>"},
    {"ZATHURA", "--page=<page> <file>"},        {"QPDFVIEW", "<file>#<page>"},
    {"MUPDF", "<file> <page>"},                 {"DJVIEW", "-page=<page> <file>"},
};

}  // namespace

std::string known_template(ReaderFamily family, const std::string& reader_path) {
  const std::string path = upper(reader_path);
  switch (family) {
    case ReaderFamily::kPdf:
      if (path.find("FOXIT") != std::string::npos) return "-NoRegister <file> -n <page>";
      if (path.find("ADOBE") != std::string::npos) return "/A page=<page>=OpenActions <file>";
      break;
    case ReaderFamily::kDjvu:
      if (path.find("WINDJVIEW") != std::string::npos) return "<file>#<page>";
      break;
    case ReaderFamily::kImageBooks:
      return {};
    case ReaderFamily::kCaj:
      if (path.find("CAJVIEWER") != std::string::npos) return "<file>page=<page>";
      return {};
  }
  const std::string program = upper_program_name(reader_path);
  for (const LinuxReader& r : kLinuxReaders)
    if (program.rfind(r.name, 0) == 0) return std::string(r.template_text);
  return {};
}

bool is_document_reader(const DesktopApplication& application, const std::string& content_type) {
  auto has = [](const std::vector<std::string>& list, std::string_view wanted) {
    for (const std::string& item : list)
      if (item == wanted) return true;
    return false;
  };
  if (application.executable.empty() || content_type.empty() || !has(application.mime_types, content_type)) return false;
  const std::vector<std::string>& c = application.categories;
  return has(c, "Office") || (has(c, "Viewer") && !has(c, "RasterGraphics"));
}

void apply_detected_readers(ReaderConfig& config, const DetectedReaders& detected) {
  for (size_t f = 0; f < kReaderFamilyCount; ++f) {
    if (!detected[f] || detected[f]->empty() || *detected[f] == config.default_paths[f]) continue;
    config.default_paths[f] = *detected[f];
    config.default_templates[f] = known_template(static_cast<ReaderFamily>(f), *detected[f]);
  }
}

}  // namespace corvel
