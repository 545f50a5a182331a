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
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <QGuiApplication>
#include <CLI/CLI.hpp>

#include "command_line/early_checks.h"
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
  // Only a folder this program marked is listed whole: a folder named by
  // mistake (the home folder, "/") is refused without walking it.
  if (fs::is_empty(dir, ec) || fs::exists(dir / kBuilding, ec)) return true;
  if (!fs::exists(dir / kManifest, ec)) {
    why = ec ? "it cannot be read" : "it holds files this program did not write";
    return false;
  }
  const auto present = files_under(dir);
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

struct MkdataOptions {
  std::string source, out, scans;
  bool subset = false, quiet = false;
};

// Every option of the command line; --help lists them in this order.
void declare_options(CLI::App& app, MkdataOptions& o) {
  app.add_option("--source", o.source, "the unpacked chinese-poetry package (the folder holding dist/)")
      ->type_name("DIR")
      ->required();
  app.add_option("--out", o.out, "the data folder to write (Veltar.sdc and its files)")
      ->type_name("DATA_DIR")
      ->required();
  app.add_flag("--subset", o.subset, "a small but complete folder, for tests")->disable_flag_override();
  app.add_option("--scans", o.scans, "also write sample scans of the printed editions to SCANS_DIR")
      ->type_name("SCANS_DIR");
  app.add_flag("--quiet", o.quiet, "print no progress")->disable_flag_override();
}

// The options, or the exit code when the line asks for help or the version
// (0) or is refused (2, with the usage on standard error).
std::optional<int> parse_command_line(int argc, char** argv, MkdataOptions& options) {
  CLI::App app("Builds a Corvel data folder (and the glyph font beside it) from the chinese-poetry package.",
               "corvel-mkdata");
  app.set_version_flag("--version", std::string("corvel-mkdata ") + CORVEL_VERSION, "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.footer("See corvel-mkdata(1).");
  app.get_formatter()->label("REQUIRED", "(required)");
  app.get_formatter()->column_width(24);
  declare_options(app, options);
  auto refuse = [&](const std::string& message) {
    std::fprintf(stderr, "corvel-mkdata: %s\n%sRun 'corvel-mkdata --help' for more.\n", message.c_str(),
                 corvel::command_line::usage_line(app, "corvel-mkdata").c_str());
    return 2;
  };
  const std::string refused =
      corvel::command_line::refused_before_parsing(app, std::vector<std::string>(argv + 1, argv + argc));
  if (!refused.empty()) return refuse(refused);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ParseError& e) {
    return refuse(e.what());
  }
  if (options.source.empty() || options.out.empty()) return refuse("--source and --out need a folder");
  while (options.out.size() > 1 && options.out.back() == '/') options.out.pop_back();
  while (options.scans.size() > 1 && options.scans.back() == '/') options.scans.pop_back();
  return std::nullopt;
}

// Qt's PDF writer emits its fonts in hash order, and Qt seeds its hashes at
// random when its libraries load, before main: the scans are painted by a
// fresh image of this program with a fixed seed, so that the volumes are
// byte-identical from run to run. Returns only when no new image is needed
// or it cannot be started (the order is then random).
void restart_with_fixed_hash_seed(char** argv) {
  const char* seed = std::getenv("QT_HASH_SEED");
  if (seed && std::strcmp(seed, "0") == 0) return;
  setenv("QT_HASH_SEED", "0", 1);
  execv("/proc/self/exe", argv);
}

// The folders one build writes: each is filled under a side name and
// renamed into place once complete.
struct OutputFolders {
  fs::path target, staging, old, font_dir;
  fs::path scans_target, scans_staging, scans_old;  // empty without --scans

  explicit OutputFolders(const MkdataOptions& o)
      : target(fs::absolute(o.out)),
        staging(target.string() + ".building"),
        old(target.string() + ".old"),
        font_dir(target.parent_path() / "font") {
    if (o.scans.empty()) return;
    scans_target = fs::absolute(o.scans);
    scans_staging = scans_target.string() + ".building";
    scans_old = scans_target.string() + ".old";
  }
  bool with_scans() const { return !scans_target.empty(); }
};

// "" when every folder of the build may be written; otherwise why not.
std::string refusal_to_write(const OutputFolders& f) {
  std::string why;
  if (!replaceable(f.target, why)) return "will not overwrite " + f.target.string() + ": " + why;
  for (const fs::path& side : {f.staging, f.old})
    if (!replaceable(side, why)) return "will not reuse " + side.string() + ": " + why;
  if (fs::exists(f.font_dir / kFont) && !read_manifest(f.font_dir).count(kFont))
    return "will not overwrite " + (f.font_dir / kFont).string() + ": this program did not write it";
  if (!f.with_scans()) return {};
  for (const fs::path& side : {f.scans_target, f.scans_staging, f.scans_old})
    if (!replaceable(side, why)) return "will not overwrite " + side.string() + ": " + why;
  if (f.scans_target == f.target || f.scans_target == f.font_dir) return "the scans need a folder of their own";
  return {};
}

// An empty folder marked as being filled.
void start_folder(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / kBuilding) << "";
}

// Marks a filled folder as complete: its manifest lists every entry.
void finish_folder(const fs::path& dir, const std::string& what) {
  fs::remove(dir / kBuilding);
  std::ofstream m(dir / kManifest);
  for (const auto& p : files_under(dir))
    if (p != kManifest) m << p << "\n";
  if (!m) throw WriteError("cannot write the manifest of " + what);
}

// The source package read, with what the Tang collation found.
Corpus read_sources(const MkdataOptions& o, Progress& progress) {
  progress.stage("sources", 0);
  Corpus corpus = load_corpus(o.source, SourceOptions{o.subset}, [&](size_t done, size_t) { progress.tick(done); });
  std::string pairs;
  for (const auto& [a, b] : corpus.tang_author_pairs)
    if (pairs.size() < 200) pairs.append(" ").append(corvel::to_utf8(a)).append("=").append(corvel::to_utf8(b));
  progress.finish(std::to_string(corpus.tang_collated) + " of " + std::to_string(corpus.tang_base) +
                  " Tang poems collated, " + std::to_string(corpus.tang_supplement) + " in the supplement, " +
                  std::to_string(corpus.tang_restored) + " coded characters restored, " +
                  std::to_string(corpus.tang_script_only) + " differences in script only, " +
                  std::to_string(corpus.tang_author_pairs.size()) + " author pairs across the editions," + pairs);
  return corpus;
}

// The sample scans into their staging folder, and the edition settings
// that name their final place into the data folder's.
void write_scans(const PrintedBooks& printed, const OutputFolders& f, Progress& progress) {
  start_folder(f.scans_staging);
  const SampleScans plan = plan_sample_scans(printed);
  write_sample_scans(printed, plan, f.scans_staging.string(), progress);
  finish_folder(f.scans_staging, "the scans");
  const corvel::EditionSettings settings = sample_edition_settings(printed, plan, f.scans_target.string());
  const fs::path settings_file = f.staging / "base" / "Veltar.sds";
  if (!corvel::write_edition_settings(settings_file.string(), settings))
    throw WriteError("cannot write " + settings_file.string());
}

// The data folder (and the scans) in place of the earlier ones, the font
// beside it. The font leaves the folder for its place beside it: staged
// next to the old one first, renamed over it once the data folder is in
// place.
void move_into_place(const OutputFolders& f) {
  fs::create_directories(f.font_dir);
  const fs::path staged_font = f.font_dir / (std::string(kFont) + ".part");
  fs::rename(f.staging / "font" / kFont, staged_font);
  fs::remove(f.staging / "font");
  finish_folder(f.staging, "the data folder");

  fs::remove_all(f.old);
  const bool had_target = fs::exists(f.target);
  if (had_target) fs::rename(f.target, f.old);
  try {
    fs::rename(f.staging, f.target);
  } catch (...) {
    if (had_target) fs::rename(f.old, f.target);  // put the earlier output back
    fs::remove(staged_font);
    throw;
  }
  fs::remove_all(f.old);
  {
    std::ofstream m(f.font_dir / kManifest);
    m << kFont << "\n";
    if (!m) throw WriteError("cannot write " + (f.font_dir / kManifest).string());
  }
  fs::rename(staged_font, f.font_dir / kFont);
  if (f.with_scans()) {
    fs::remove_all(f.scans_old);
    if (fs::exists(f.scans_target)) fs::rename(f.scans_target, f.scans_old);
    fs::rename(f.scans_staging, f.scans_target);
    fs::remove_all(f.scans_old);
  }
}

// What a build cut short leaves is removed; the earlier output stays.
void clean_up_after_failure(const OutputFolders& f) {
  std::error_code ec;
  fs::remove_all(f.staging, ec);
  fs::remove(f.font_dir / (std::string(kFont) + ".part"), ec);
  if (f.with_scans()) fs::remove_all(f.scans_staging, ec);
}

void print_figures(const OutputFolders& f, const BuildFigures& fig, bool quiet) {
  if (!quiet)
    std::fprintf(stderr,
                 "corvel-mkdata: %s: %zu parts, %zu books, %zu lines, %zu texts, %zu author lines, "
                 "%zu characters, %zu variant readings, %zu supplementary characters (%zu glyphs)\n",
                 f.target.c_str(), fig.parts, fig.books, fig.lines, fig.texts, fig.author_lines, fig.characters,
                 fig.variants, fig.supplementary, fig.glyphs_in_font);
  std::printf("texts %zu\ncharacters %zu\n", fig.texts, fig.characters);
}

// The whole build, from the sources to the folders in place.
void build(const MkdataOptions& o, const OutputFolders& f) {
  Progress progress(o.quiet);
  start_folder(f.staging);
  Corpus corpus = read_sources(o, progress);
  BuildOptions options;
  options.out = f.staging.string();
  options.font_script = font_script_path();
  options.font_sources = {"/usr/share/fonts/truetype/hanazono/HanaMinB.ttf",
                          "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf"};
  PrintedBooks printed;
  const BuildFigures figures = build_data_folder(std::move(corpus), options, progress, f.with_scans() ? &printed : nullptr);
  if (f.with_scans()) write_scans(printed, f, progress);
  move_into_place(f);
  print_figures(f, figures, o.quiet);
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
  MkdataOptions options;
  if (const std::optional<int> exit_code = parse_command_line(argc, argv, options)) return *exit_code;
  if (!options.scans.empty()) restart_with_fixed_hash_seed(argv);

  const OutputFolders folders(options);
  if (const std::string refused = refusal_to_write(folders); !refused.empty()) {
    std::fprintf(stderr, "corvel-mkdata: %s\n", refused.c_str());
    return 1;
  }
  // The pages are painted with Qt's fonts, which need an application object;
  // no window is ever shown.
  std::unique_ptr<QGuiApplication> painter_app;
  std::string runtime_folder;
  if (folders.with_scans()) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder and warns without one (a build run
    // from cron or a container has none); this run's own is removed at exit.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
      std::string pattern = (fs::temp_directory_path() / "corvel-mkdata-XXXXXX").string();
      if (::mkdtemp(pattern.data())) {
        runtime_folder = pattern;
        setenv("XDG_RUNTIME_DIR", runtime_folder.c_str(), 1);
      }
    }
    painter_app = std::make_unique<QGuiApplication>(argc, argv);
  }
  struct RemoveAtExit {
    const std::string& folder;
    ~RemoveAtExit() {
      std::error_code ec;
      if (!folder.empty()) fs::remove_all(folder, ec);
    }
  } remove_runtime_folder{runtime_folder};
  if (!fs::is_directory(fs::path(options.source) / "dist")) {
    std::fprintf(stderr, "corvel-mkdata: %s has no dist/ folder (run scripts/fetch-corpus.sh)\n", options.source.c_str());
    return 1;
  }
  try {
    build(options, folders);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\ncorvel-mkdata: %s\n", e.what());
    clean_up_after_failure(folders);
    return 1;
  }
  return 0;
}
