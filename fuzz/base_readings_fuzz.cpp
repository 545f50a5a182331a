// The base readings' side file (.bsr, the variant sites' two readings that
// the search in the base reading or in either reads), read for the
// fingerprint its seeds were written with. Whatever its bytes: it is
// refused, or what it gives holds together (every unit within its reading,
// the texts in id order), searches in it stay in bounds, and it writes a
// file that reads back the same.
#include <cstdint>
#include <vector>

#include "corpus/results/reading_search.h"

// What make_seeds writes the seeds with.
constexpr uint64_t kSeedFingerprint = 0x5EEDF00DULL;

namespace {

bool holds_together(const corvel::BaseReadings::Reading& r) {
  if (r.unit_at.size() != r.size() + 1 || r.last_source.size() != r.size()) return false;
  if (r.unit_at.front() != 0 || r.unit_at.back() != r.units.size()) return false;
  for (size_t p = 0; p < r.size(); ++p)
    if (r.unit_at[p] > r.unit_at[p + 1] || r.first_source[p] > r.last_source[p]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const std::shared_ptr<const corvel::BaseReadings> readings =
      corvel::BaseReadings::from_file(bytes, kSeedFingerprint);
  if (!readings) return 0;
  uint32_t previous = 0;
  for (size_t i = 0; i < readings->texts().size(); ++i) {
    const corvel::BaseReadings::Text& t = readings->texts()[i];
    if ((i > 0 && t.id <= previous) || !holds_together(t.base) || !holds_together(t.revised)) __builtin_trap();
    if (readings->find(t.id) != &t) __builtin_trap();
    previous = t.id;
  }
  for (const char16_t* term : {u"月", u"明月", u"不"}) (void)readings->search(term);
  // What it holds writes a file that reads back to the same texts.
  const std::shared_ptr<const corvel::BaseReadings> again =
      corvel::BaseReadings::from_file(readings->file_bytes(kSeedFingerprint), kSeedFingerprint);
  if (!again || again->texts().size() != readings->texts().size()) __builtin_trap();
  for (size_t i = 0; i < again->texts().size(); ++i)
    if (again->texts()[i].id != readings->texts()[i].id ||
        again->texts()[i].base.units != readings->texts()[i].base.units ||
        again->texts()[i].revised.unit_at != readings->texts()[i].revised.unit_at)
      __builtin_trap();
  return 0;
}
