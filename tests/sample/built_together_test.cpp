// Files of two builds in one data folder: the sample subset with a file of
// the demo folder put in, with its manifest, without one, with a manifest
// of another folder and with a damaged one. Each mix is named and the
// searches it would answer wrongly are refused; sound folders pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/data_folder/built_together.h"
#include "corpus/index/catalogue_search.h"
#include "text/search_alphabet.h"
#include "fixture/demo_data.h"
#include "index_build.h"

namespace corvel {
namespace {
namespace fs = std::filesystem;

const fs::path kSample = CORVEL_SAMPLE_DATA;

class FolderMix : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kSample / "Veltar.sdc")) return;
    other_ = new fs::path(fs::temp_directory_path() / ("corvel-other-" + std::to_string(::getpid())));
    fs::remove_all(*other_);
    std::string error;
    ASSERT_TRUE(fixture::write_demo_data(other_->string(), &error)) << error;
    for (const char* name : {"Veltar.sdc", "VeltarAuthor.sdd"}) {
      DDir catalogue;
      ASSERT_TRUE(catalogue.open((*other_ / name).string()));
      ASSERT_TRUE(build_catalogue_indexes(catalogue, nullptr, &error)) << error;
    }
  }
  static void TearDownTestSuite() {
    if (other_) fs::remove_all(*other_);
    delete other_;
    other_ = nullptr;
  }
  void SetUp() override {
    if (!other_) GTEST_SKIP() << "no sample folder at " << kSample << " (./test.sh builds it)";
    data_ = fs::temp_directory_path() / ("corvel-mix-" + std::to_string(::getpid()));
    fs::remove_all(data_);
    fs::copy(kSample, data_, fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!data_.empty()) fs::remove_all(data_);
  }

  void take_from_other(const std::string& name) {
    fs::copy_file(*other_ / name, data_ / name, fs::copy_options::overwrite_existing);
  }
  // Opens both catalogues and checks the folder, as start-up does.
  FolderAgreement check() {
    corpus_.open((data_ / "Veltar.sdc").string());
    authors_.open((data_ / "VeltarAuthor.sdd").string());
    return check_built_together(corpus_, authors_.line_count() > 0 ? &authors_ : nullptr);
  }
  static std::string problems_of(const FolderAgreement& a) {
    std::string s;
    for (const DataProblem& p : a.problems) s += fs::path(p.file).filename().string() + ": " + p.what + "\n";
    return s;
  }

  static inline fs::path* other_ = nullptr;
  fs::path data_;
  DDir corpus_, authors_;
};

TEST_F(FolderMix, SoundFolder_WithOrWithoutItsManifest_PassesWhole) {
  for (bool manifest : {true, false}) {
    SCOPED_TRACE(manifest ? "with its manifest" : "without a manifest");
    if (!manifest) fs::remove(data_ / kFolderManifestName);
    const FolderAgreement a = check();
    EXPECT_EQ(a.manifest_trusted, manifest);
    EXPECT_TRUE(a.problems.empty()) << problems_of(a);
    EXPECT_TRUE(a.full_text_refusal.empty() && a.title_refusal.empty() && a.author_refusal.empty());
    EXPECT_TRUE(a.authors_foreign.empty());
    CatalogueSearchResult result;
    EXPECT_EQ(full_text_search(corpus_, normalise_query(u"明月"), result), IndexStatus::Ok);
    EXPECT_GT(result.text_count, 0);
  }
}

// An author catalogue that does not belong with the corpus catalogue
// takes its searches with its lists: their entries open corpus lines.
struct MixCase {
  const char* name;
  std::vector<const char*> from_other;  // files put in from another folder
  bool remove_manifest;
  const char* named;     // the file the problem names
  const char* what;      // part of what is said of it
  bool full_text, title, author, authors_lists;  // refused
};

class FolderMixes : public FolderMix, public ::testing::WithParamInterface<MixCase> {};

TEST_P(FolderMixes, AreNamedAndTheirSearchesRefused) {
  const MixCase& c = GetParam();
  for (const char* name : c.from_other) take_from_other(name);
  fs::remove(data_ / "base" / "VeltarAuthor.ide");
  if (c.remove_manifest) fs::remove(data_ / kFolderManifestName);
  const FolderAgreement a = check();
  const std::string said = problems_of(a);
  EXPECT_NE(said.find(std::string(c.named) + ": "), std::string::npos) << said;
  EXPECT_NE(said.find(c.what), std::string::npos) << said;
  EXPECT_EQ(!a.full_text_refusal.empty(), c.full_text) << said;
  EXPECT_EQ(!a.title_refusal.empty(), c.title) << said;
  EXPECT_EQ(!a.author_refusal.empty(), c.author) << said;
  EXPECT_EQ(!a.authors_foreign.empty(), c.authors_lists) << said;
  // A refused search says so instead of answering.
  CatalogueSearchResult result;
  const IndexStatus status = full_text_search(corpus_, normalise_query(u"明月"), result);
  EXPECT_EQ(status == IndexStatus::NotBuiltTogether, c.full_text);
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, FolderMixes,
    ::testing::Values(
        MixCase{"CatalogueOfAnotherFolder", {"Veltar.sdc"}, false, "Veltar.sdc", "Veltar.sdc 與索引不是同一次建立的",
                true, true, true, true},
        MixCase{"AuthorCatalogueOfAnotherFolder", {"VeltarAuthor.sdd"}, false, "VeltarAuthor.sdd",
                "VeltarAuthor.sdd 與索引不是同一次建立的", false, false, true, true},
        MixCase{"FullTextIndexOfAnotherFolder", {"index/Veltar.wdx", "index/Veltar.ndx"}, false, "Veltar.ndx",
                "Veltar.ndx 與目錄不是同一次建立的", true, false, false, false},
        MixCase{"TextStoreOfAnotherFolder", {"Veltar.sdt"}, false, "Veltar.sdt", "與目錄不是同一次建立的", false,
                false, false, false},
        MixCase{"NoManifest_CatalogueOfAnotherFolder", {"Veltar.sdc"}, true, "Veltar.sdc",
                "Veltar.sdc 與索引不是同一次建立的", true, true, true, true},
        MixCase{"NoManifest_AuthorCatalogueOfAnotherFolder", {"VeltarAuthor.sdd"}, true, "VeltarAuthor.sdd",
                "VeltarAuthor.sdd 與 Veltar.sdc 不是同一次建立的", false, false, true, true}),
    [](const ::testing::TestParamInfo<MixCase>& info) { return std::string(info.param.name); });

TEST_F(FolderMix, ManifestOfAnotherFolderOrDamaged_IsSetAsideForTheFormatChecks) {
  // Another folder's manifest matches none of the files: it is the one
  // that does not belong, and the files (which agree) are all usable.
  FolderManifest other;
  ASSERT_TRUE(make_folder_manifest(other_->string(), "corvel-mkdata 0", other));
  ASSERT_TRUE(write_folder_manifest(data_.string(), other));
  FolderAgreement a = check();
  EXPECT_FALSE(a.manifest_trusted);
  ASSERT_EQ(a.problems.size(), 1u) << problems_of(a);
  EXPECT_NE(a.problems[0].what.find("與資料夾中的檔案不是同一次建立的"), std::string::npos);
  EXPECT_TRUE(a.full_text_refusal.empty() && a.title_refusal.empty() && a.author_refusal.empty());

  // A damaged one likewise, with what is wrong with it.
  fs::copy_file(kSample / kFolderManifestName, data_ / kFolderManifestName, fs::copy_options::overwrite_existing);
  {
    std::fstream f(data_ / kFolderManifestName, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    f.put('#');
  }
  a = check();
  EXPECT_FALSE(a.manifest_trusted);
  ASSERT_EQ(a.problems.size(), 1u) << problems_of(a);
  EXPECT_NE(a.problems[0].what.find("已損壞"), std::string::npos);
  EXPECT_TRUE(a.full_text_refusal.empty() && a.title_refusal.empty() && a.author_refusal.empty());
}

TEST_F(FolderMix, BookFileReplacedByAnother_IsNamedWhenOpened) {
  const FolderAgreement a = check();
  ASSERT_TRUE(a.manifest_trusted);
  std::vector<fs::path> books;
  for (const auto& e : fs::directory_iterator(data_)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".sdt" && name != "Veltar.sdt" && name != "VeltarTO.sdt") books.push_back(e.path());
  }
  ASSERT_GE(books.size(), 2u);
  EXPECT_EQ(a.file_problem(books[0].string()), "");
  fs::copy_file(books[1], books[0], fs::copy_options::overwrite_existing);
  EXPECT_EQ(a.file_problem(books[0].string()), books[0].filename().string() + " 與目錄不是同一次建立的");
  EXPECT_EQ(a.file_problem((data_ / "nothing.sdt").string()), "");  // missing: its reader says so
}

}  // namespace
}  // namespace corvel
