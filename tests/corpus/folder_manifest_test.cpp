// The data folder's manifest: written and read back, each kind of damage
// refused with a reason, the paths-only form of earlier builders still
// read as a list.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <functional>

#include "corpus/base/checked_blocks.h"
#include "corpus/data_folder/folder_manifest.h"
#include "test_files.h"

namespace corvel {
namespace {
using testing::TempDir;

std::string sound_manifest_text() {
  FolderManifest m;
  m.builder = "corvel-mkdata 9.9";
  m.has_stamps = true;
  m.entries = {{"Veltar.sdc", FileStamp{1234, 0x0123456789abcdefULL}},
               {"index/", std::nullopt},
               {"index/Veltar.ndx", FileStamp{0, 0x2d06800538d394c2ULL}},
               {"三字經 (新版).sdt", FileStamp{77, 1}}};
  return format_folder_manifest(m);
}

TEST(FolderManifest, WrittenAndReadBack) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("index"));
  testing::write_bytes(dir.file("Veltar.sdc"), {1, 2, 3});
  testing::write_bytes(dir.file("index/Veltar.ndx"), {});
  FolderManifest made;
  ASSERT_TRUE(make_folder_manifest(dir.path(), "corvel-mkdata 9.9", made));
  ASSERT_TRUE(write_folder_manifest(dir.path(), made));
  FolderManifest read;
  ASSERT_EQ(read_folder_manifest(dir.path(), read), ManifestRead::kRead);
  EXPECT_EQ(read.builder, "corvel-mkdata 9.9");
  ASSERT_EQ(read.entries.size(), 3u);  // the manifest itself is not listed
  EXPECT_TRUE(read.find("index/") && read.find("index/")->is_folder());
  ASSERT_TRUE(read.find("Veltar.sdc"));
  EXPECT_EQ(read.find("Veltar.sdc")->stamp, stamp_file(dir.file("Veltar.sdc")));
  EXPECT_EQ(read.find("Veltar.sdc")->stamp->size, 3u);
  EXPECT_EQ(read.find("nothing"), nullptr);
}

TEST(FolderManifest, StampCoversTheHeadOnly) {
  TempDir dir;
  std::vector<uint8_t> bytes(kManifestHeadBytes + 10, 7);
  testing::write_bytes(dir.file("f"), bytes);
  const auto before = stamp_file(dir.file("f"));
  bytes.back() = 8;  // past the head: same stamp
  testing::write_bytes(dir.file("f"), bytes);
  EXPECT_EQ(stamp_file(dir.file("f")), before);
  bytes[10] = 8;  // in the head: another
  testing::write_bytes(dir.file("f"), bytes);
  EXPECT_NE(stamp_file(dir.file("f")), before);
  EXPECT_EQ(stamp_file(dir.file("missing")), std::nullopt);
}

struct ParseCase {
  const char* name;
  std::function<std::string(std::string)> damage;
  ManifestRead expected;
  const char* why;  // part of the reason, for a damaged one
};

class ManifestParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ManifestParse, Case) {
  const ParseCase& c = GetParam();
  FolderManifest m;
  std::string why;
  EXPECT_EQ(parse_folder_manifest(c.damage(sound_manifest_text()), m, &why), c.expected);
  EXPECT_NE(why.find(c.why), std::string::npos) << why;
  // Nothing of a damaged manifest is kept, not even the lines before it.
  if (c.expected == ManifestRead::kDamaged) {
    EXPECT_TRUE(m.entries.empty());
  }
}

std::string replace_first(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// The lines between the first and the end line are hashed: a change to any
// of them, even one a parser would accept, fails the end line's hash.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestParse,
    ::testing::Values(
        ParseCase{"sound", [](std::string s) { return s; }, ManifestRead::kRead, ""},
        ParseCase{"a size changed", [](std::string s) { return replace_first(s, "file 1234", "file 1235"); },
                  ManifestRead::kDamaged, "hash"},
        ParseCase{"its last line cut", [](std::string s) { return s.substr(0, s.size() - 3); }, ManifestRead::kDamaged,
                  "cut short"},
        ParseCase{"its first line damaged", [](std::string s) { return replace_first(s, "manifest 1", "manifest #"); },
                  ManifestRead::kDamaged, "first line"},
        ParseCase{"no end line", [](std::string s) { return s.substr(0, s.rfind("end ")); }, ManifestRead::kDamaged,
                  "hash"},
        ParseCase{"empty", [](std::string) { return std::string(); }, ManifestRead::kPathsOnly, ""},
        ParseCase{"paths only",
                  [](std::string) { return std::string("Veltar.sdc\nbase/\nindex/Veltar.ndx\n"); },
                  ManifestRead::kPathsOnly, ""},
        ParseCase{"a path leaving the folder", [](std::string) { return std::string("Veltar.sdc\n../etc/passwd\n"); },
                  ManifestRead::kDamaged, "no path"},
        ParseCase{"a path with an empty part", [](std::string) { return std::string("Veltar.sdc\nindex//\n"); },
                  ManifestRead::kDamaged, "no path"},
        ParseCase{"too large", [](std::string) { return std::string(kMaxManifestBytes + 1, 'a'); },
                  ManifestRead::kDamaged, "too large"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Lines that are rehashed after a change (the end line's hash matches)
// but that the parser must still refuse: another head size, a duplicate,
// an unknown kind of line.
TEST(FolderManifest, RehashedButMalformed_IsDamaged) {
  for (const char* body :
       {"corvel-mkdata manifest 1\nhead 4096\n", "corvel-mkdata manifest 1\nhead 65536\nfolder a/\nfolder a/\n",
        "corvel-mkdata manifest 1\nhead 65536\nsomething else\n", "corvel-mkdata manifest 1\nhead 65536\nfolder a//\n"}) {
    const std::string text(body);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash_bytes(text.data(), text.size())));
    FolderManifest m;
    EXPECT_EQ(parse_folder_manifest(text + "end " + hex + "\n", m), ManifestRead::kDamaged) << body;
  }
}

}  // namespace
}  // namespace corvel
