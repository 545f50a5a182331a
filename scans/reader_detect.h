#pragma once
// Default readers from the desktop's file associations.
//
// detect_defaults asks the desktop (GIO, in the corvel_scans_desktop
// library) which program opens each family; apply_detected_readers is the
// rule, kept apart so that it can be checked with any answer.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "scans/reader_config.h"

namespace corvel {

// Per family, the executable the desktop opens it with; none when no
// association is known, or the application is no reader of the family
// (is_document_reader): the family then keeps its stored values.
using DetectedReaders = std::array<std::optional<std::string>, kReaderFamilyCount>;

// What the desktop tells of the application it opens a type with.
struct DesktopApplication {
  std::string executable;               // a full path, or the name its entry gives
  std::vector<std::string> mime_types;  // the types its entry declares
  std::vector<std::string> categories;  // its entry's Categories
};

// True when the application may be offered as a family's default reader:
// its entry declares content_type, and it is a document viewer (category
// "Office", or "Viewer" without "RasterGraphics"). An image viewer set to
// open PDF files opens them as no page, or refuses them, so it is not
// offered; neither is a program associated by hand without declaring it.
bool is_document_reader(const DesktopApplication& application, const std::string& content_type);

// For each family with an answer that differs from the stored default path:
// the default path becomes the answer and the default template the one
// known for that reader ("" when none is known).
void apply_detected_readers(ReaderConfig& config, const DetectedReaders& detected);

// The template known for a reader of a family, by its path: the four
// Windows readers named by their paths (Foxit, Adobe, WinDjView, CAJViewer)
// and the Linux readers evince, atril,
// okular, zathura, qpdfview, mupdf and djview. "" when unknown.
std::string known_template(ReaderFamily family, const std::string& reader_path);

// Asks the desktop (GIO; link corvel_scans_desktop) and applies the answer.
DetectedReaders query_default_readers();
void detect_defaults(ReaderConfig& config);

}  // namespace corvel
