// The size cache of a full-text index (.tsz), read for the fingerprint and
// text count its seeds were written with, and for another count.
#include <vector>

#include "corpus/facets/text_size_cache.h"
#include "fuzz_file.h"

// What make_seeds writes the seeds with.
constexpr uint64_t kSeedFingerprint = 0x5EEDF00DULL;
constexpr uint32_t kSeedTexts = 300;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = corvel::fuzz::write_input("index/Veltar-5eedf00d.tsz", data, size);
  for (const uint32_t texts : {kSeedTexts, kSeedTexts + 1}) {
    const std::optional<std::vector<uint32_t>> sizes = corvel::read_text_size_cache(path, kSeedFingerprint, texts);
    if (sizes && sizes->size() != texts) __builtin_trap();
  }
  return 0;
}
