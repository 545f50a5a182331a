// The walk of an edition folder as large as the largest edition: 1,120
// volumes in nested folders (112 cases of ten volumes, every tenth volume a
// folder of page images, a few files that are not scans), timed with the
// matching of the files to the volumes.
//
// usage: walk_bench [FOLDER]   (a temporary folder by default; the tree is
// built there first and removed afterwards)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scans/edition_info.h"
#include "scans/folder_walk.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
  if (fd >= 0) ::close(fd);
}

void build_tree(const fs::path& root, int volumes) {
  for (int v = 1; v <= volumes; ++v) {
    const fs::path box = root / ("第" + std::to_string((v - 1) / 10 + 1) + "函");
    if ((v - 1) % 10 == 0) {
      fs::create_directories(box);
      touch(box / "說明.txt");
    }
    const std::string name = "第" + std::to_string(v) + "册";
    if (v % 10 == 0) {
      fs::create_directories(box / name);
      for (int page = 1; page <= 20; ++page) {
        char file[16];
        std::snprintf(file, sizeof file, "%06d.pdg", page);
        touch(box / name / file);
      }
    } else {
      touch(box / (name + (v % 3 ? ".pdf" : ".djvu")));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kVolumes = 1120;
  constexpr int kRuns = 30;
  const bool own = argc < 2;
  fs::path root = own ? fs::temp_directory_path() / ("corvel-walk-bench-" + std::to_string(::getpid())) : fs::path(argv[1]);
  if (own || !fs::exists(root)) build_tree(root, kVolumes);

  corvel::EditionInfo edition = corvel::default_editions()[1];
  std::vector<double> ms;
  size_t files = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const corvel::FolderWalk walk = corvel::walk_edition_folder(root.string());
    corvel::match_volumes(edition, walk.files);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    files = walk.files.size();
  }
  std::sort(ms.begin(), ms.end());
  const bool matched = !edition.volume_files.back().empty();
  std::printf("edition folder walk: %d volumes in %d folders, %zu scan files listed, last volume %s\n", kVolumes,
              kVolumes / 10, files, matched ? "matched" : "NOT matched");
  std::printf("  %d warm runs: min %.2f ms, median %.2f ms, max %.2f ms (target < 200 ms)\n", kRuns, ms.front(),
              ms[ms.size() / 2], ms.back());
  if (own) fs::remove_all(root);
  return matched ? 0 : 1;
}
