/*
 * Decodes the picture path from UTF-8 and passes on AddPicture's result.
 */
#include "render/rtf_run_sink.h"

#include "text/utf16.h"

namespace corvel {

bool RtfRunSink::add_picture(const std::string& path, int scale_x, int scale_y) {
  return doc_.AddPicture(from_utf8(path), scale_x, scale_y);
}

}  // namespace corvel
