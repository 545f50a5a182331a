// The edition-folder walk: order, page-image folders, extensions and the
// folders that must not stop or hang it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scans/folder_walk.h"
#include "scan_fixture.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using namespace scan_test;

// Turns names into UTF-8 so that the expected lists can be written as ordinary string literals.
std::vector<std::string> utf8(const std::vector<std::u16string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(to_utf8(n));
  return out;
}

TEST(FolderWalk, NamesInFileManagerOrder) {
  // Plain character order would give 卷02a, 卷1, 卷10, 卷2. Digit runs have to be compared as numbers
  // instead, and 2 and 02 being equal, the text after them decides.
  std::vector<std::u16string> names = {u"卷10.pdf", u"卷2.pdf", u"卷1.pdf", u"卷02a.pdf", u"b.pdf", u"A.pdf"};
  sort_like_file_manager(names);
  // Chinese order puts Han names before Latin ones.
  EXPECT_EQ(utf8(names), (std::vector<std::string>{"卷1.pdf", "卷2.pdf", "卷02a.pdf", "卷10.pdf", "A.pdf", "b.pdf"}));
}

TEST(FolderWalk, NestedFoldersPageImagesAndExtensions) {
  TempFolder dir;
  // Folders and files are sorted together by volume number: the contents of 第1册/ come before the
  // file 第2册.DJVU, and 第10册 comes last although it is created first.
  touch(dir / "第10册.pdf");
  // An upper-case extension is recognised, and the name is listed as it is spelled on disk.
  touch(dir / "第2册.DJVU");
  touch(dir / "第1册/001.pdf");
  touch(dir / "第1册/002.djv");
  // A folder of .pdg pages is one book, so it is listed once as 第3册._pdg and not page by page.
  // plan_open_page() later turns such a name back into a page file inside the folder.
  touch(dir / "第3册/000001.pdg");
  touch(dir / "第3册/000002.pdg");
  touch(dir / "第3册/sub/ignored.pdf");  // inside a page-image book
  touch(dir / "第4册.caj");
  touch(dir / "第5册.uvz");
  touch(dir / "第6册.zip");
  touch(dir / "readme.txt");
  touch(dir / "cover.jpg");
  const FolderWalk walk = walk_edition_folder(dir.path());
  EXPECT_TRUE(walk.entered);
  EXPECT_FALSE(walk.truncated);
  EXPECT_EQ(utf8(walk.files), (std::vector<std::string>{"第1册/001.pdf", "第1册/002.djv", "第2册.DJVU", "第3册._pdg",
                                                         "第4册.caj", "第5册.uvz", "第6册.zip", "第10册.pdf"}));
}

TEST(FolderWalk, MissingFolder_IsNotEntered) {
  EXPECT_FALSE(walk_edition_folder("/nonexistent/corvel").entered);
  // An empty path must not be taken for the current folder.
  EXPECT_FALSE(walk_edition_folder("").entered);
}

TEST(FolderWalk, SymbolicLinkLoops_AreWalkedOnce) {
  TempFolder dir;
  touch(dir / "a/1.pdf");
  touch(dir / "b/2.pdf");
  fs::create_directory_symlink(dir.path(), dir / "a/back");   // to the top
  fs::create_directory_symlink(dir / "b", dir / "b/self");     // to itself
  // a/ is reached under its own name before c, so its file is listed as a/1.pdf and the link is
  // the one refused.
  fs::create_directory_symlink(dir / "a", dir / "c");          // a second name for a/
  const FolderWalk walk = walk_edition_folder(dir.path());
  EXPECT_EQ(utf8(walk.files), (std::vector<std::string>{"a/1.pdf", "b/2.pdf"}));
  // The three refused links are a/back, b/self and c. Each counts once, because a refused folder
  // is not entered again.
  EXPECT_EQ(walk.skipped_folders, 3u);
}

TEST(FolderWalk, UnreadableSubfolder_IsSkipped) {
  TempFolder dir;
  touch(dir / "a/1.pdf");
  touch(dir / "b/2.pdf");
  // A readable folder after the locked b/ shows that the walk goes on past it.
  touch(dir / "c/3.pdf");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / "b").c_str(), 0);
  // Root reads every folder: walk as an ordinary user in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only the child gives up root, so the parent can still unlock b/ and delete the folder. Exit
    // code 3 separates a failed switch of user from a wrong walk, which gives 1.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    const FolderWalk walk = walk_edition_folder(dir.path());
    // The child reports through its exit code, since a failed expectation recorded there would not
    // reach the parent. Leaving with _exit also skips the TempFolder destructor, which would
    // otherwise remove the folder under the parent.
    const bool as_expected = utf8(walk.files) == std::vector<std::string>{"a/1.pdf", "c/3.pdf"} &&
                             walk.skipped_folders == 1 && walk.entered;
    ::_exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod((dir / "b").c_str(), 0755);
  // The exit code means something only after a normal exit; a child that crashed stops the test
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FolderWalk, DeepNesting_StopsAtTheDepthLimit) {
  TempFolder dir;
  std::string path = dir.path();
  // Ten levels more than the limit put deep.pdf out of reach whichever way the top folder is
  // counted.
  for (int i = 0; i < kMaxWalkDepth + 10; ++i) path += "/d";
  touch(path + "/deep.pdf");
  touch(dir / "top.pdf");
  const FolderWalk walk = walk_edition_folder(dir.path());
  // Reaching the limit sets a flag and is not a failure: files found above it are still returned.
  EXPECT_TRUE(walk.truncated);
  EXPECT_EQ(utf8(walk.files), std::vector<std::string>{"top.pdf"});
}

TEST(FolderWalk, HundredThousandFiles_AllListedInOrder) {
  TempFolder dir;
  fs::create_directories(dir / "v");
  // Creating the files from the highest number down keeps the order of creation from passing for a
  // sorted result.
  for (int i = 100000; i >= 1; --i) {
    const std::string name = dir / ("v/" + std::to_string(i) + ".pdf");
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  const FolderWalk walk = walk_edition_folder(dir.path());
  // The size is asserted first because front(), [9] and back() need a filled list.
  ASSERT_EQ(walk.files.size(), 100000u);
  EXPECT_EQ(to_utf8(walk.files.front()), "v/1.pdf");
  // In text order v/10.pdf would come straight after v/1.pdf, at index 1; index 9 is right only
  // when numbers are compared by value.
  EXPECT_EQ(to_utf8(walk.files[9]), "v/10.pdf");
  EXPECT_EQ(to_utf8(walk.files.back()), "v/100000.pdf");
}

TEST(MatchVolumes, MissingVolumesAreSkippedAndShortListsLeaveTheRestEmpty) {
  EditionInfo e;
  e.volume_count = 5;
  e.missing = {false, false, true};  // shorter than the count: the rest present
  // Files go in order to the volumes that are present: 1 and 2 take the first two, 3 is missing
  // and gets an empty name, 4 takes 3.pdf, and 5 finds no file left.
  match_volumes(e, {u"1.pdf", u"2.pdf", u"3.pdf"});
  EXPECT_EQ(utf8(e.volume_files), (std::vector<std::string>{"1.pdf", "2.pdf", "", "3.pdf", ""}));
  // match_volumes() also brings the short lists up to the volume count, adding false for the flags
  // and 1 for the start pages, so that later code can index them by volume.
  EXPECT_EQ(e.missing.size(), 5u);
  EXPECT_EQ(e.start_pages, (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST(EditionInfo, DefaultsAndDialogTexts) {
  const auto editions = default_editions();
  ASSERT_EQ(editions.size(), 3u);
  EXPECT_EQ(editions[0].name, u"中華Veltar");
  EXPECT_EQ(editions[1].name, u"Brindle");
  EXPECT_EQ(editions[2].name, u"Ashgrove版");
  EXPECT_EQ(editions[0].volume_count, 48);
  EXPECT_EQ(editions[1].volume_count, 1120);
  EXPECT_EQ(editions[2].volume_count, 36);
  EXPECT_EQ(editions[0].start_pages[0], 29);
  // Index 47 is the last of the 48 volumes, so this also shows that the start pages cover the
  // whole edition.
  EXPECT_EQ(editions[0].start_pages[47], 4);
  EXPECT_EQ(editions[1].start_pages[1119], 1);
  EXPECT_EQ(editions[2].start_pages[0], 44);
  EXPECT_EQ(editions[2].start_pages[1], 4);
  // In both labels the zero padding gives as many digits as the volume count has: two for 48 and
  // four for 1120.
  EXPECT_EQ(volume_label(editions[0], 7), u"07");
  EXPECT_EQ(volume_label(editions[1], 7), u"0007");
  // A copy is marked, so the defaults checked above stay as they were. Two marks out of 36 leave
  // 34 present.
  EditionInfo e = editions[2];
  e.missing[0] = e.missing[3] = true;
  const VolumeCounts c = volume_counts(e);
  EXPECT_EQ(c.total, 36);
  EXPECT_EQ(c.present, 34);
  EXPECT_EQ(c.missing, 2);
}

}  // namespace
}  // namespace corvel
