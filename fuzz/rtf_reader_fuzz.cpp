// The reading pane's RTF reader on any bytes, and the metafile decoder on
// the pictures it finds.
#include "render/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const corvel::RtfReadResult result = corvel::read_rtf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (result.ok) {
    (void)result.content.plain_text();
    for (const corvel::RtfPicture& picture : result.content.pictures) {
      if (!picture.metafile.empty()) (void)corvel::decode_dib_metafile(picture.metafile);
    }
  }
  (void)corvel::decode_dib_metafile(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
