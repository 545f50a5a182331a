#pragma once
// How the builder puts a folder in place: built beside its target, sealed
// with its manifest, swapped in whole, and repaired by the next run after
// any kill.
//
// For a target T the builder uses two side folders, T.building (the folder
// being built) and T.old (the output it replaces, while the swap runs).
// Every state a kill can leave is one of:
//
//   T.building without a manifest   a build cut short: removed.
//   T.building with its manifest    complete but not swapped in: moved to T
//                                   when T is missing, otherwise removed
//                                   (the run builds again anyway).
//   T.old                           the swap did not finish: when T is
//                                   missing, a complete T.building takes its
//                                   place, or else T.old goes back; then
//                                   T.old is removed.
//
// so that T is never left missing once the next run has started, and no
// side folder wedges a later run. A folder is removed with its manifest
// and markers last, so that a removal cut short still shows whose it is.
//
// Folders this program did not write (no manifest, no marker, files of
// someone else's) are never removed: recover() and replaceable() say why.
#include <filesystem>
#include <string>

#include "corpus/data_folder/folder_manifest.h"

namespace corvel::mkdata {

// A point of a build at which a test may stop the builder dead: when the
// environment's CORVEL_MKDATA_STOP_AT names it, the process kills itself
// there with SIGKILL, as a power cut or an impatient user would.
void stop_point(const char* name);
// Whether CORVEL_MKDATA_STOP_AT names it.
bool stop_requested(const char* name);

// Marks a folder that is still being filled.
inline constexpr const char* kBuildingMarker = ".corvel-mkdata-building";

class PublishedFolder {
 public:
  explicit PublishedFolder(std::filesystem::path target);

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& staging() const { return staging_; }
  const std::filesystem::path& old() const { return old_; }

  // Repairs what an earlier run that was cut short left (see above). False,
  // with `why`, when a side folder holds files this program did not write.
  bool recover(std::string& why);
  // Whether the target may be replaced: it is missing or empty, or holds
  // exactly what an earlier run wrote (its manifest lists every entry) plus
  // the side files the program itself keeps in base/ (author caches,
  // scanned-edition settings) and the temporaries a killed save left.
  bool replaceable(std::string& why) const;

  // Clears the staging folder and makes it again, marked as being built.
  void begin();
  // Writes the manifest of what the staging folder holds (atomically, as
  // its last file), then drops the marker. Throws WriteError on failure.
  void seal(const std::string& builder);
  // Swaps the sealed staging folder in for the target and removes the
  // output it replaced. The swap is one exchange of the two names where the
  // file system can do it; otherwise two renames, which recover() completes
  // when a kill falls between them. Throws std::filesystem_error on failure,
  // leaving the target as it was.
  void publish();
  // After a failed build: removes the staging folder (never throws).
  void abandon() noexcept;

 private:
  std::filesystem::path target_, staging_, old_;
};

// Removes a folder this program wrote, its manifest and markers last.
void remove_own_folder(const std::filesystem::path& folder);

// Exchanges the names of two folders in one step, so that neither name is
// ever missing; false when the file system cannot (the names are then as
// they were).
bool exchange_names(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace corvel::mkdata
