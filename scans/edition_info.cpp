/*
 * Builds the default editions and derives from an edition what the menu and volume displays need.
 * The per-volume lists run parallel, indexed from 0, and normalising them after a load keeps them
 * as long as the volume count.
 */
#include "scans/edition_info.h"

#include <cstdio>

namespace corvel {

namespace {

EditionInfo make_edition(std::u16string name, int volumes, int first_start, int other_start) {
  EditionInfo e;
  e.name = std::move(name);
  e.volume_count = volumes;
  e.missing.assign(static_cast<size_t>(volumes), false);
  e.start_pages.assign(static_cast<size_t>(volumes), other_start);
  // Without volumes the list is empty and has no first element to set.
  if (volumes > 0) e.start_pages[0] = first_start;
  return e;
}

// The captions belong to the commands, not to the (editable) names.
constexpr const char16_t* kMenuCaptions[kEditionCount] = {u"打開中華Veltar", u"打開BrindleVeltar",
                                                          u"打開Ashgrove版Veltar"};

}  // namespace

std::vector<EditionInfo> default_editions() {
  // The first volume of each printing opens with its front matter: page 1
  // of the text is scan page 29 (edition 0) or 44 (edition 2).
  std::vector<EditionInfo> editions;
  editions.push_back(make_edition(u"中華Veltar", 48, 29, 4));
  editions.push_back(make_edition(u"Brindle", 1120, 1, 1));
  editions.push_back(make_edition(u"Ashgrove版", 36, 44, 4));
  return editions;
}

void normalise_volume_lists(EditionInfo& edition) {
  if (edition.volume_count < 0) edition.volume_count = 0;
  const size_t n = static_cast<size_t>(edition.volume_count);
  // Surplus entries are cut off; added volumes count as present and start at page 1.
  edition.missing.resize(n, false);
  edition.start_pages.resize(n, 1);
}

std::vector<EditionMenuEntry> editions_menu(const std::vector<EditionInfo>& editions) {
  std::vector<EditionMenuEntry> entries;
  for (int e = 0; e < kEditionCount && e < static_cast<int>(editions.size()); ++e) {
    if (editions[static_cast<size_t>(e)].folder.empty()) continue;
    // The command keeps the edition's own index when others are skipped: if only edition 2 has a
    // folder, the single entry is kFirstEditionCommand + 2.
    entries.push_back({kFirstEditionCommand + e, e, kMenuCaptions[e]});
  }
  return entries;
}

VolumeCounts volume_counts(const EditionInfo& edition) {
  VolumeCounts c;
  c.total = static_cast<int>(edition.missing.size());
  for (bool m : edition.missing) c.missing += m ? 1 : 0;
  c.present = c.total - c.missing;
  return c;
}

std::u16string volume_label(const EditionInfo& edition, int volume) {
  char buf[24];
  // The width is a minimum: volume 7 reads "0007" among 1120 volumes and "07" among 48.
  std::snprintf(buf, sizeof buf, edition.volume_count > 1000 ? "%04d" : "%02d", volume);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace corvel
