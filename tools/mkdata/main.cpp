// corvel-mkdata --source DIR --out DATA_DIR [--subset]
//
// Builds a complete data folder from the chinese-poetry package unpacked in
// DIR (scripts/fetch-corpus.sh prints it). The folder is built beside
// DATA_DIR and swapped in only when complete; a DATA_DIR that holds anything
// this program did not write is left alone.
//
// The program finds its data as data/ beside its executable and the
// supplementary glyph font as font/VTBZ.ttf beside it too, so the font goes
// to DATA_DIR/../font/VTBZ.ttf (replaced only when this program wrote it).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "corpus/data_folder.h"
#include "tools/mkdata/build.h"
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
               "usage: corvel-mkdata --source DIR --out DATA_DIR [--subset] [--quiet]\n"
               "  DIR       the unpacked chinese-poetry package (the folder holding dist/)\n"
               "  DATA_DIR  the data folder to write (Veltar.sdc and its files)\n"
               "  --subset  a small but complete folder, for tests\n");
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
    // newer than any such cache, which the program would rebuild anyway.
    if (p.rfind("base/", 0) == 0 && p.size() > 9 && p.compare(p.size() - 4, 4, ".ide") == 0 &&
        p.find('/', 5) == std::string::npos)
      continue;
    why = "it holds " + p + ", which this program did not write";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, out;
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
    else if (a == "--quiet") quiet = true;
    else return usage();
  }
  if (source.empty() || out.empty()) return usage();
  while (out.size() > 1 && out.back() == '/') out.pop_back();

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
                    std::to_string(corpus.tang_author_pairs.size()) + " author pairs across the editions," + pairs);

    BuildOptions options;
    options.out = staging.string();
    options.font_script = font_script_path();
    options.font_sources = {"/usr/share/fonts/truetype/hanazono/HanaMinB.ttf",
                            "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf"};
    const BuildFigures fig = build_data_folder(std::move(corpus), options, progress);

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
    return 1;
  }
  return 0;
}
