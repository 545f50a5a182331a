// corvel-mkdata --source DIR --out DATA_DIR [--subset] [--scans SCANS_DIR]
//
// Builds a complete data folder from the chinese-poetry package unpacked in
// DIR (scripts/fetch-corpus.sh prints it). The folder is built beside
// DATA_DIR and swapped in only when complete; a DATA_DIR that holds anything
// this program did not write is left alone.
//
// The program finds its data as data/ beside its executable and the
// supplementary glyph font as font/VTBZ.ttf beside it too, so the font goes
// to DATA_DIR/../font/VTBZ.ttf (replaced only when this program wrote it).
//
// With --scans, sample scans of the printed editions go to SCANS_DIR (built
// beside it and swapped in the same way) and the catalogue's edition
// settings, DATA_DIR/base/Veltar.sds, name their folders.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include <QGuiApplication>
#include <memory>

#include "corpus/data_folder/data_folder.h"
#include "scans/edition_settings.h"
#include "tools/mkdata/build.h"
#include "tools/mkdata/scan_volumes.h"
#include "tools/mkdata/data_writer.h"
#include "tools/mkdata/sources.h"
#include "text/utf16.h"

#ifndef CORVEL_MKDATA_FONT_SCRIPT
#define CORVEL_MKDATA_FONT_SCRIPT "make_font.py"
#endif

namespace fs = std::filesystem;
using namespace corvel::mkdata;

namespace {

constexpr const char* kManifest = ".corvel-mkdata";
// Marks a folder this program is still filling; a build that was cut short
// leaves it behind, and the next run may clear that folder.
constexpr const char* kBuilding = ".corvel-mkdata-building";
constexpr const char* kFont = "VTBZ.ttf";

// The glyph-font script: installed beside the program's shared data
// (PREFIX/share/corvel/make_font.py for PREFIX/bin/corvel-mkdata), else the
// one in the source tree this program was built from.
std::string font_script_path() {
  const fs::path installed = fs::path(corvel::executable_folder()).parent_path() / "share" / "corvel" / "make_font.py";
  std::error_code ec;
  if (fs::is_regular_file(installed, ec)) return installed.string();
  return CORVEL_MKDATA_FONT_SCRIPT;
}

int usage() {
  std::fprintf(stderr,
               "usage: corvel-mkdata --source DIR --out DATA_DIR [--subset] [--scans SCANS_DIR] [--quiet]\n"
               "  DIR       the unpacked chinese-poetry package (the folder holding dist/)\n"
               "  DATA_DIR  the data folder to write (Veltar.sdc and its files)\n"
               "  --subset  a small but complete folder, for tests\n"
               "  --scans   also write sample scans of the printed editions to SCANS_DIR\n");
  return 2;
}

// Every file of `dir`, relative to it, sorted.
std::set<std::string> files_under(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.insert(fs::relative(e.path(), dir).generic_string() + (e.is_directory() ? "/" : ""));
  return out;
}

std::set<std::string> read_manifest(const fs::path& dir) {
  std::set<std::string> out;
  std::ifstream f(dir / kManifest);
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) out.insert(line);
  return out;
}

// A folder may be replaced when it does not exist, is empty, or holds exactly
// what an earlier run wrote (its manifest lists every entry).
bool replaceable(const fs::path& dir, std::string& why) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return true;
  if (!fs::is_directory(dir, ec)) {
    why = "it is not a folder";
    return false;
  }
  const auto present = files_under(dir);
  if (present.empty() || fs::exists(dir / kBuilding)) return true;
  if (!fs::exists(dir / kManifest)) {
    why = "it holds files this program did not write";
    return false;
  }
  const auto listed = read_manifest(dir);
  for (const auto& p : present) {
    if (p == kManifest || listed.count(p)) continue;
    // The program caches author tables in base/*.ide; a rebuilt catalogue is
    // newer than any such cache, which the program would rebuild anyway. It
    // also keeps its scanned-edition settings in base/*.sds.
    if (p.rfind("base/", 0) == 0 && p.size() > 9 &&
        (p.compare(p.size() - 4, 4, ".ide") == 0 || p.compare(p.size() - 4, 4, ".sds") == 0) &&
        p.find('/', 5) == std::string::npos)
      continue;
    why = "it holds " + p + ", which this program did not write";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The builder makes and frees tables of tens and hundreds of megabytes on
  // several threads. By default glibc raises its mapping threshold each time
  // such a table is freed, so later ones come from the threads' arenas,
  // which keep what is freed: at the peak, tables long gone still counted
  // (0.2 GB of the full build's 1 GB). A fixed threshold maps every block
  // from a megabyte up on its own and hands it back when it is freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Qt's PDF writer emits its fonts in hash order, and Qt seeds its hashes at
  // random when its libraries load, before main: the scans are painted by a
  // fresh image of this program with a fixed seed, so that the volumes are
  // byte-identical from run to run.
  const char* seed = std::getenv("QT_HASH_SEED");
  bool wants_scans = false;
  for (int i = 1; i < argc; ++i) wants_scans = wants_scans || std::strcmp(argv[i], "--scans") == 0;
  if (wants_scans && (!seed || std::strcmp(seed, "0") != 0)) {
    setenv("QT_HASH_SEED", "0", 1);
    execv("/proc/self/exe", argv);  // on failure, go on with a random order
  }
  std::string source, out, scans;
  bool subset = false, quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf("usage: corvel-mkdata --source DIR --out DATA_DIR [--subset] [--quiet]\n"
                  "Builds a Corvel data folder (and the glyph font beside it) from the chinese-poetry package.\n"
                  "See corvel-mkdata(1).\n");
      return 0;
    }
    if (a == "--version") {
      std::printf("corvel-mkdata %s\n", CORVEL_VERSION);
      return 0;
    }
    if (a == "--source" && i + 1 < argc) source = argv[++i];
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--subset") subset = true;
    else if (a == "--scans" && i + 1 < argc) scans = argv[++i];
    else if (a == "--quiet") quiet = true;
    else return usage();
  }
  if (source.empty() || out.empty()) return usage();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  while (scans.size() > 1 && scans.back() == '/') scans.pop_back();

  const fs::path target = fs::absolute(out);
  const fs::path staging = target.string() + ".building";
  std::string why;
  if (!replaceable(target, why)) {
    std::fprintf(stderr, "corvel-mkdata: will not overwrite %s: %s\n", target.c_str(), why.c_str());
    return 1;
  }
  const fs::path old = target.string() + ".old";
  for (const fs::path& side : {staging, old}) {
    if (!replaceable(side, why)) {
      std::fprintf(stderr, "corvel-mkdata: will not reuse %s: %s\n", side.c_str(), why.c_str());
      return 1;
    }
  }
  const fs::path font_dir = target.parent_path() / "font";
  if (fs::exists(font_dir / kFont) && !read_manifest(font_dir).count(kFont)) {
    std::fprintf(stderr, "corvel-mkdata: will not overwrite %s: this program did not write it\n",
                 (font_dir / kFont).c_str());
    return 1;
  }
  const fs::path scans_target = scans.empty() ? fs::path() : fs::absolute(scans);
  const fs::path scans_staging = scans_target.string() + ".building";
  const fs::path scans_old = scans_target.string() + ".old";
  if (!scans.empty()) {
    for (const fs::path& side : {scans_target, scans_staging, scans_old}) {
      if (!replaceable(side, why)) {
        std::fprintf(stderr, "corvel-mkdata: will not overwrite %s: %s\n", side.c_str(), why.c_str());
        return 1;
      }
    }
    if (scans_target == target || scans_target == font_dir) {
      std::fprintf(stderr, "corvel-mkdata: the scans need a folder of their own\n");
      return 1;
    }
  }
  // The pages are painted with Qt's fonts, which need an application object;
  // no window is ever shown.
  std::unique_ptr<QGuiApplication> painter_app;
  if (!scans.empty()) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    painter_app = std::make_unique<QGuiApplication>(argc, argv);
  }
  if (!fs::is_directory(fs::path(source) / "dist")) {
    std::fprintf(stderr, "corvel-mkdata: %s has no dist/ folder (run scripts/fetch-corpus.sh)\n", source.c_str());
    return 1;
  }

  try {
    Progress progress(quiet);
    fs::remove_all(staging);
    fs::create_directories(staging);
    std::ofstream(staging / kBuilding) << "";

    progress.stage("sources", 0);
    Corpus corpus = load_corpus(source, SourceOptions{subset},
                                [&](size_t done, size_t) { progress.tick(done); });
    std::string pairs;
    for (const auto& [a, b] : corpus.tang_author_pairs)
      if (pairs.size() < 200) pairs.append(" ").append(corvel::to_utf8(a)).append("=").append(corvel::to_utf8(b));
    progress.finish(std::to_string(corpus.tang_collated) + " of " + std::to_string(corpus.tang_base) +
                    " Tang poems collated, " + std::to_string(corpus.tang_supplement) + " in the supplement, " +
                    std::to_string(corpus.tang_restored) + " coded characters restored, " +
                    std::to_string(corpus.tang_script_only) + " differences in script only, " +
                    std::to_string(corpus.tang_author_pairs.size()) + " author pairs across the editions," + pairs);

    BuildOptions options;
    options.out = staging.string();
    options.font_script = font_script_path();
    options.font_sources = {"/usr/share/fonts/truetype/hanazono/HanaMinB.ttf",
                            "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf"};
    PrintedBooks printed;
    const BuildFigures fig = build_data_folder(std::move(corpus), options, progress, scans.empty() ? nullptr : &printed);
    SampleScans scan_plan;
    if (!scans.empty()) {
      fs::remove_all(scans_staging);
      fs::create_directories(scans_staging);
      std::ofstream(scans_staging / kBuilding) << "";
      scan_plan = plan_sample_scans(printed);
      write_sample_scans(printed, scan_plan, scans_staging.string(), progress);
      fs::remove(scans_staging / kBuilding);
      std::ofstream m(scans_staging / kManifest);
      for (const auto& p : files_under(scans_staging))
        if (p != kManifest) m << p << "\n";
      if (!m) throw WriteError("cannot write the manifest of the scans");
      const corvel::EditionSettings settings = sample_edition_settings(printed, scan_plan, scans_target.string());
      if (!corvel::write_edition_settings((staging / "base" / "Veltar.sds").string(), settings))
        throw WriteError("cannot write " + (staging / "base" / "Veltar.sds").string());
    }

    // The font leaves the folder for its place beside it: staged next to the
    // old one first, renamed over it once the data folder is in place.
    fs::create_directories(font_dir);
    const fs::path staged_font = font_dir / (std::string(kFont) + ".part");
    fs::rename(staging / "font" / kFont, staged_font);
    fs::remove(staging / "font");

    fs::remove(staging / kBuilding);
    {
      std::ofstream m(staging / kManifest);
      for (const auto& p : files_under(staging))
        if (p != kManifest) m << p << "\n";
      if (!m) throw WriteError("cannot write the manifest");
    }
    fs::remove_all(old);
    const bool had_target = fs::exists(target);
    if (had_target) fs::rename(target, old);
    try {
      fs::rename(staging, target);
    } catch (...) {
      if (had_target) fs::rename(old, target);  // put the earlier output back
      fs::remove(staged_font);
      throw;
    }
    fs::remove_all(old);
    {
      std::ofstream m(font_dir / kManifest);
      m << kFont << "\n";
      if (!m) throw WriteError("cannot write " + (font_dir / kManifest).string());
    }
    fs::rename(staged_font, font_dir / kFont);
    if (!scans.empty()) {
      fs::remove_all(scans_old);
      if (fs::exists(scans_target)) fs::rename(scans_target, scans_old);
      fs::rename(scans_staging, scans_target);
      fs::remove_all(scans_old);
    }

    if (!quiet)
      std::fprintf(stderr,
                   "corvel-mkdata: %s: %zu parts, %zu books, %zu lines, %zu texts, %zu author lines, "
                   "%zu characters, %zu variant readings, %zu supplementary characters (%zu glyphs)\n",
                   target.c_str(), fig.parts, fig.books, fig.lines, fig.texts, fig.author_lines, fig.characters,
                   fig.variants, fig.supplementary, fig.glyphs_in_font);
    std::printf("texts %zu\ncharacters %zu\n", fig.texts, fig.characters);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\ncorvel-mkdata: %s\n", e.what());
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::remove(target.parent_path() / "font" / (std::string(kFont) + ".part"), ec);
    if (!scans.empty()) fs::remove_all(scans_staging, ec);
    return 1;
  }
  return 0;
}
