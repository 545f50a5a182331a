// The builder killed at each of its stages, and the run after it: that run
// repairs what the kill left (a folder half swapped in is completed, side
// folders are cleared) and finishes the build, without a hand, giving the
// same folder as a build that was never cut short.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "corpus/data_folder/folder_manifest.h"

namespace corvel {
namespace {
namespace fs = std::filesystem;

const std::string kSample = CORVEL_SAMPLE_DATA;

struct Outcome {
  int exit_code = -1;  // -1 when killed
  int signal = 0;
  std::string messages;
};

Outcome run(const std::string& command) {
  const fs::path log = fs::temp_directory_path() / ("corvel-recovery-log-" + std::to_string(::getpid()));
  const int status = std::system((command + " >/dev/null 2>'" + log.string() + "'").c_str());
  Outcome r;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  // The shell reports a child killed by a signal as 128 + the signal.
  if (WIFEXITED(status) && WEXITSTATUS(status) > 128) r.signal = WEXITSTATUS(status) - 128;
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  std::ifstream f(log);
  std::stringstream s;
  s << f.rdbuf();
  r.messages = s.str();
  fs::remove(log);
  return r;
}

Outcome build(const std::string& source, const fs::path& root, const std::string& stop_at, bool scans) {
  std::string command = stop_at.empty() ? std::string() : "CORVEL_MKDATA_STOP_AT=" + stop_at + " ";
  command += std::string("'") + CORVEL_MKDATA_EXE + "' --quiet --subset --source '" + source + "' --out '" +
             (root / "data").string() + "'";
  if (scans) command += " --scans '" + (root / "scans").string() + "'";
  return run(command);
}

// The entries of a folder's manifest, or none when it has none that reads.
std::optional<FolderManifest> manifest_of(const fs::path& folder) {
  FolderManifest m;
  if (read_folder_manifest(folder.string(), m) != ManifestRead::kRead) return std::nullopt;
  return m;
}

// Two manifests list the same files with the same stamps; the scanned-edition
// settings name the scans folder by its absolute path and are left out.
void expect_same_build(const FolderManifest& got, const FolderManifest& want) {
  auto comparable = [](const FolderManifest& m) {
    std::map<std::string, std::optional<FileStamp>> out;
    for (const ManifestEntry& e : m.entries)
      if (e.path != "base/Veltar.sds") out[e.path] = e.stamp;
    return out;
  };
  const auto a = comparable(got), b = comparable(want);
  EXPECT_EQ(a.size(), b.size());
  for (const auto& [path, stamp] : b) {
    const auto it = a.find(path);
    if (it == a.end()) {
      ADD_FAILURE() << path << " is missing";
    } else {
      EXPECT_TRUE(it->second == stamp) << path << " differs from a build that was never cut short";
    }
  }
}

struct KillCase {
  const char* stage;
  bool scans;
  // What happens between the kill and the next run: "" nothing, "reader"
  // a corvel-cli run on the folder, "base" an earlier reader's base/ made in
  // a missing data folder.
  const char* between;
};

class BuilderKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(BuilderKilled, NextRunRepairsAndFinishes) {
  const char* source = std::getenv("CORVEL_CORPUS");
  if (!source) GTEST_SKIP() << "CORVEL_CORPUS names the unpacked corpus (./test.sh sets it)";
  const std::optional<FolderManifest> sound = manifest_of(kSample);
  if (!sound) GTEST_SKIP() << "no sample folder at " << kSample << " (./test.sh builds it)";
  const KillCase c = GetParam();
  const fs::path root = fs::temp_directory_path() / ("corvel-killed-" + std::to_string(::getpid()) + "-" + c.stage);
  fs::remove_all(root);
  // An earlier output in place, as on a machine that built before: a copy
  // of the sample folder (the builder's own, manifest and all).
  fs::create_directories(root);
  fs::copy(kSample, root / "data", fs::copy_options::recursive);

  const Outcome killed = build(source, root, c.stage, c.scans);
  ASSERT_EQ(killed.signal, SIGKILL) << "the build was not stopped at " << c.stage << ": " << killed.messages;
  // Whatever the kill left, a data folder is there, old or new, except
  // between the two renames of a swap (which the next run completes).
  if (std::string(c.stage) != "renamed-away") {
    EXPECT_TRUE(manifest_of(root / "data")) << "no whole data folder";
  }

  if (std::string(c.between) == "reader") {
    const Outcome reader = run(std::string("'") + CORVEL_CLI + "' authors --data '" + (root / "data").string() + "'");
    EXPECT_NE(reader.exit_code, -1);
    // A reader never makes the data folder it did not find.
    if (std::string(c.stage) == "renamed-away") {
      EXPECT_FALSE(fs::exists(root / "data"));
    }
  } else if (std::string(c.between) == "base") {
    // What an older reader left when it found no data folder: base/ made
    // in its place, with an author cache and a save cut short.
    fs::create_directories(root / "data" / "base");
    std::ofstream(root / "data" / "base" / "VeltarAuthor.ide") << "cache";
    std::ofstream(root / "data" / "base" / "VeltarAuthor.ide.99999.tmp") << "half a cache";
  }

  const Outcome next = build(source, root, "", c.scans);
  ASSERT_EQ(next.exit_code, 0) << next.messages;
  const std::optional<FolderManifest> built = manifest_of(root / "data");
  ASSERT_TRUE(built);
  expect_same_build(*built, *sound);
  for (const char* side : {"data.building", "data.old", "scans.building", "scans.old"})
    EXPECT_FALSE(fs::exists(root / side)) << side << " was left behind";
  EXPECT_TRUE(fs::is_regular_file(root / "font" / "VTBZ.ttf"));
  EXPECT_FALSE(fs::exists(root / "font" / "VTBZ.ttf.part"));
  if (c.scans) {
    EXPECT_TRUE(manifest_of(root / "scans"));
  }
  fs::remove_all(root);
}

// Every stage the builder passes: the folder being built (just made, after
// the sources, after the data files, after the scans), sealed by its
// manifest, swapped in (by one exchange, or between the two renames of the
// fallback, with a reader run or an older reader's base/ in the gap), while
// the old output is removed, and before the font and the scans are moved.
INSTANTIATE_TEST_SUITE_P(
    EveryStage, BuilderKilled,
    ::testing::Values(KillCase{"staging", false, ""}, KillCase{"sources", false, ""}, KillCase{"built", false, ""},
                      KillCase{"scans", true, ""}, KillCase{"sealed", false, ""},
                      KillCase{"renamed-away", false, "reader"}, KillCase{"renamed-away", false, "base"},
                      KillCase{"swapped", false, "reader"},
                      KillCase{"removing", false, ""}, KillCase{"published", true, ""}),
    [](const ::testing::TestParamInfo<KillCase>& info) {
      std::string name = info.param.stage;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      if (*info.param.between) name += std::string("_then_") + info.param.between;
      return name + (info.param.scans ? "_withScans" : "");
    });

}  // namespace
}  // namespace corvel
