// The names of a catalogue's files, and where the data folder is.
#include <gtest/gtest.h>

#include <filesystem>

#include "corpus/base/catalogue_paths.h"
#include "corpus/data_folder/data_folder.h"
#include "test_files.h"

namespace corvel {
namespace {

// One path with the three pieces expected from it. The folder carries no trailing slash unless it
// is the root itself, and without_extension keeps the folder while stem drops it.
struct NameCase {
  const char* path;
  const char* folder;
  const char* stem;
  const char* without_extension;
};

class CataloguePathNames : public ::testing::TestWithParam<NameCase> {};

// The three functions are checked on the same path so that they agree on where the name starts and
// which dot ends it.
TEST_P(CataloguePathNames, SplitsFolderStemAndExtension) {
  const NameCase& k = GetParam();
  EXPECT_EQ(folder_of(k.path), k.folder);
  EXPECT_EQ(stem_of(k.path), k.stem);
  EXPECT_EQ(without_extension(k.path), k.without_extension);
}

// Only the last dot of the file name counts: "/d/a.b.sdc" gives the stem "a.b". A name that is all
// extension, "/d/.sdc", gives an empty stem, unlike std::filesystem, which would keep ".sdc" as
// the stem. Cases are named by index because gtest does not accept slashes and dots in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, CataloguePathNames,
    ::testing::Values(NameCase{"/opt/corvel/data/Veltar.sdc", "/opt/corvel/data", "Veltar", "/opt/corvel/data/Veltar"},
                      NameCase{"/d/a.b.sdc", "/d", "a.b", "/d/a.b"},
                      NameCase{"/d/Veltar", "/d", "Veltar", "/d/Veltar"},
                      // a dot in a folder name is no extension
                      NameCase{"/corvel-1.0/data/Veltar", "/corvel-1.0/data", "Veltar", "/corvel-1.0/data/Veltar"},
                      NameCase{"Veltar.sdc", "", "Veltar", "Veltar"},
                      NameCase{"/Veltar.sdc", "/", "Veltar", "/Veltar"},
                      NameCase{"/d/.sdc", "/d", "", "/d/"},
                      NameCase{"/d/目錄.sdc", "/d", "目錄", "/d/目錄"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(CataloguePaths, EveryFileOfTheCorpusCatalogue) {
  const std::string p = "/x/data/Veltar.sdc";
  EXPECT_EQ(index_word_file(p, "Title"), "/x/data/index/VeltarTitle.wdx");
  EXPECT_EQ(index_posting_file(p, "Title"), "/x/data/index/VeltarTitle.ndx");
  EXPECT_EQ(index_word_file(p, "Author"), "/x/data/index/VeltarAuthor.wdx");
  EXPECT_EQ(index_posting_file(p, "Author"), "/x/data/index/VeltarAuthor.ndx");
  // With an empty index name the stem alone names the files.
  EXPECT_EQ(index_word_file(p, ""), "/x/data/index/Veltar.wdx");
  EXPECT_EQ(index_posting_file(p, ""), "/x/data/index/Veltar.ndx");
  EXPECT_EQ(text_store_file(p), "/x/data/Veltar.sdt");
  EXPECT_EQ(second_text_store_file(p), "/x/data/VeltarTO.sdt");
  EXPECT_EQ(edition_settings_file(p), "/x/data/base/Veltar.sds");
  EXPECT_EQ(author_cache_file(p), "/x/data/base/Veltar.ide");
  EXPECT_EQ(author_catalogue_file(p), "/x/data/VeltarAuthor.sdd");
  // The author catalogue's path goes through the same rule as any catalogue's: its stem is
  // VeltarAuthor, so its cache does not collide with Veltar.ide.
  EXPECT_EQ(author_cache_file(author_catalogue_file(p)), "/x/data/base/VeltarAuthor.ide");
  // Takes the data folder, not a catalogue path as the others do.
  EXPECT_EQ(volume_list_file("/x/data"), "/x/data/BrindleVeltar目錄.txt");
}

TEST(DataFolder, BesideTheExecutable) {
  const std::string exe = executable_path();
  ASSERT_FALSE(exe.empty());
  // Compares file identity rather than spelling, since /proc/self/exe is a link to the running
  // program.
  EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe"));
  EXPECT_EQ(corpus_catalogue_path(), executable_folder() + "/data/Veltar.sdc");
}

TEST(DataFolder, BaseFolderCreatedWhenMissing) {
  testing::TempDir dir;
  // A data folder that is not there is not made: only base/ inside one.
  EXPECT_FALSE(ensure_base_folder(dir.file("data")));
  // The refused call must leave nothing behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("data")));
  std::filesystem::create_directory(dir.file("data"));
  ASSERT_TRUE(ensure_base_folder(dir.file("data")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("data/base")));
  // True means the folder is there afterwards, not that this call made it, so repeating the call
  // is harmless.
  EXPECT_TRUE(ensure_base_folder(dir.file("data")));  // already there
  EXPECT_FALSE(ensure_base_folder(""));
  // A file where the folder belongs cannot be made into one.
  testing::write_bytes(dir.file("plain"), {1});
  EXPECT_FALSE(ensure_base_folder(dir.file("plain")));
}

}  // namespace
}  // namespace corvel
