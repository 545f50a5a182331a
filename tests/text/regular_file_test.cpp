// Data files that are not files: a FIFO, a folder, a dangling link. Each
// must be refused at once (a blocking open of a FIFO waits for a writer that
// never comes), by every way the program opens a data file.
#include "text/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "text/file_bytes.h"
#include "text/file_reader.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

class NotAFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvel-notafile-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder");
    fifo_ = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `open` on another thread; if it is still waiting after two seconds,
  // opens the FIFO for writing so that it returns, and reports the hang.
  bool returns_promptly(const std::function<bool()>& open, bool& opened) {
    auto result = std::async(std::launch::async, open);
    if (result.wait_for(std::chrono::seconds(2)) == std::future_status::ready) {
      opened = result.get();
      return true;
    }
    const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    opened = result.get();
    return false;
  }

  fs::path dir_;
  std::string fifo_;
};

TEST_F(NotAFileTest, EveryOpeningPath_RefusesAFifoAtOnce) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> open;
  };
  const Case cases[] = {
      {"open_regular_file", [](const std::string& p) {
         const int fd = open_regular_file(p);
         if (fd >= 0) ::close(fd);
         return fd >= 0;
       }},
      {"binary reader", [](const std::string& p) { return BufferedFileReader().open_binary(p); }},
      {"block reader", [](const std::string& p) { return BufferedFileReader().open_for_blocks(p); }},
      {"text reader", [](const std::string& p) { return BufferedFileReader().open_text(p); }},
      {"whole file", [](const std::string& p) {
         std::vector<uint8_t> bytes;
         return read_file_bytes(p, bytes);
       }},
  };
  for (const Case& c : cases) {
    bool opened = true;
    EXPECT_TRUE(returns_promptly([&] { return c.open(fifo_); }, opened)) << c.what << " waited on the FIFO";
    EXPECT_FALSE(opened) << c.what;
  }
}

TEST_F(NotAFileTest, Failures_NameWhatIsThere) {
  struct Case {
    std::string path;
    FileOpenFailure failure;
  };
  std::ofstream((dir_ / "plain").string()) << "x";
  for (const Case& c : {Case{fifo_, FileOpenFailure::kNotRegular},
                        Case{(dir_ / "folder").string(), FileOpenFailure::kNotRegular},
                        Case{(dir_ / "dangling").string(), FileOpenFailure::kMissing},
                        Case{(dir_ / "absent").string(), FileOpenFailure::kMissing},
                        Case{(dir_ / "plain" / "below").string(), FileOpenFailure::kMissing},
                        Case{"/dev/null", FileOpenFailure::kNotRegular},
                        Case{(dir_ / "plain").string(), FileOpenFailure::kNone}}) {
    FileOpenFailure failure = FileOpenFailure::kUnreadable;
    const int fd = open_regular_file(c.path, &failure);
    EXPECT_EQ(failure, c.failure) << c.path;
    EXPECT_EQ(fd >= 0, c.failure == FileOpenFailure::kNone) << c.path;
    if (fd >= 0) {
      // Back in blocking mode for the readers that follow.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      ::close(fd);
    }
  }
  BufferedFileReader reader;
  EXPECT_FALSE(reader.open_binary((dir_ / "folder").string()));
  EXPECT_STREQ(reader.open_failure_text(), "不是普通檔案（資料夾、管道或裝置）");
}

// A save killed between writing its temporary and the rename leaves the
// temporary behind; the next save of that file removes it, but not a live
// process's, another file's, or a folder of that name.
TEST_F(NotAFileTest, AtomicWrite_RemovesStaleTemporariesOfThatFile) {
  const std::string target = (dir_ / "Veltar.ide").string();
  const std::string dead = target + ".999999999.tmp";  // above any pid the kernel hands out
  const std::string own_earlier = target + "." + std::to_string(::getpid()) + ".tmp";
  const std::string live = target + "." + std::to_string(::getppid()) + ".tmp";
  const std::string other = (dir_ / "Veltar.sds.999999999.tmp").string();
  const std::string not_ours = target + ".12x.tmp";
  for (const std::string& f : {dead, own_earlier, live, other, not_ours}) std::ofstream(f) << "half";
  fs::create_directory(target + ".999999998.tmp");
  const std::vector<uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(write_file_atomically(target, bytes));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(own_earlier));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(not_ours));
  EXPECT_TRUE(fs::is_directory(target + ".999999998.tmp"));
  std::vector<uint8_t> back;
  ASSERT_TRUE(read_file_bytes(target, back));
  EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace corvel
