// The desktop's file associations through GIO: the default application of
// each family's content type, as the file manager would open it.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>

#include "scans/reader_detect.h"

namespace corvel {

namespace {

// The content type of a family: the registered MIME type where there is one,
// else what the shared MIME database guesses from a file name, which is how
// the desktop names the types of .pdg and .caj files.
std::string content_type_of(const char* mime_type, const char* sample_name) {
  if (mime_type) return mime_type;
  gboolean uncertain = FALSE;
  gchar* guessed = g_content_type_guess(sample_name, nullptr, 0, &uncertain);
  std::string type = guessed ? guessed : "";
  g_free(guessed);
  // Without a type of its own the file is just bytes, and the program that
  // opens any bytes is no reader of it.
  if (type.empty() || g_content_type_is_unknown(type.c_str())) return {};
  return type;
}

// The desktop's default application for the type, as is_document_reader
// weighs it.
std::optional<DesktopApplication> default_application(const std::string& content_type) {
  if (content_type.empty()) return std::nullopt;
  GAppInfo* app = g_app_info_get_default_for_type(content_type.c_str(), FALSE);
  if (!app) return std::nullopt;
  DesktopApplication found;
  if (const char* executable = g_app_info_get_executable(app)) {
    gchar* full = g_find_program_in_path(executable);
    found.executable = full ? full : executable;
    g_free(full);
  }
  if (const char** types = g_app_info_get_supported_types(app)) {
    for (const char** t = types; *t; ++t) found.mime_types.emplace_back(*t);
  }
  if (G_IS_DESKTOP_APP_INFO(app)) {
    if (const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app))) {
      std::string list(categories);
      for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find(';', at), list.size());
        if (end > at) found.categories.push_back(list.substr(at, end - at));
        at = end + 1;
      }
    }
  }
  g_object_unref(app);
  return found;
}

std::optional<std::string> default_executable(const std::string& content_type) {
  const std::optional<DesktopApplication> app = default_application(content_type);
  if (!app || !is_document_reader(*app, content_type)) return std::nullopt;
  return app->executable;
}

}  // namespace

DetectedReaders query_default_readers() {
  DetectedReaders found;
  found[family_index(ReaderFamily::kPdf)] = default_executable(content_type_of("application/pdf", nullptr));
  found[family_index(ReaderFamily::kDjvu)] = default_executable(content_type_of("image/vnd.djvu", nullptr));
  found[family_index(ReaderFamily::kImageBooks)] = default_executable(content_type_of(nullptr, "book.pdg"));
  found[family_index(ReaderFamily::kCaj)] = default_executable(content_type_of(nullptr, "book.caj"));
  return found;
}

void detect_defaults(ReaderConfig& config) { apply_detected_readers(config, query_default_readers()); }

}  // namespace corvel
