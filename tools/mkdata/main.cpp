// corvel-mkdata --source DIR --out DATA_DIR [--subset] [--scans SCANS_DIR]
//
// Builds a complete data folder from the chinese-poetry package unpacked in
// DIR (scripts/fetch-corpus.sh prints it). The folder is built beside
// DATA_DIR and swapped in only when complete; a DATA_DIR that holds anything
// this program did not write is left alone. A run that was cut short (killed,
// or the machine went down) leaves nothing the next run does not repair
// before it builds: see publish.h.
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
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QGuiApplication>
#include <CLI/CLI.hpp>

#include "command_line/early_checks.h"
#include "corpus/data_folder/data_folder.h"
#include "corpus/data_folder/folder_manifest.h"
#include "scans/edition_settings.h"
#include "tools/mkdata/build.h"
#include "tools/mkdata/scan_volumes.h"
#include "tools/mkdata/data_writer.h"
#include "tools/mkdata/publish.h"
#include "tools/mkdata/sources.h"
#include "text/utf16.h"

#ifndef CORVEL_MKDATA_FONT_SCRIPT
#define CORVEL_MKDATA_FONT_SCRIPT "make_font.py"
#endif

namespace fs = std::filesystem;
using namespace corvel::mkdata;

namespace {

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
// swapped into place once complete (publish.h).
struct OutputFolders {
  PublishedFolder data;
  fs::path font_dir;
  std::optional<PublishedFolder> scans;  // without --scans none

  explicit OutputFolders(const MkdataOptions& o)
      : data(fs::absolute(o.out)), font_dir(data.target().parent_path() / "font") {
    if (!o.scans.empty()) scans.emplace(fs::absolute(o.scans));
  }
  bool with_scans() const { return scans.has_value(); }
};

// Whether the font beside the data folder is one this program wrote.
bool font_is_own(const fs::path& font_dir) {
  corvel::FolderManifest manifest;
  const corvel::ManifestRead read = corvel::read_folder_manifest(font_dir.string(), manifest);
  return (read == corvel::ManifestRead::kRead || read == corvel::ManifestRead::kPathsOnly) && manifest.find(kFont);
}

// Repairs what a run cut short left (a folder half swapped in is
// completed, side folders are cleared), then says why a folder of the
// build may not be written ("" when every one may).
std::string recover_and_check(OutputFolders& f) {
  std::string why;
  if (f.with_scans() && (f.scans->target() == f.data.target() || f.scans->target() == f.font_dir))
    return "the scans need a folder of their own";
  if (!f.data.recover(why)) return why;
  if (!f.data.replaceable(why)) return "will not overwrite " + f.data.target().string() + ": " + why;
  if (fs::exists(f.font_dir / kFont) && !font_is_own(f.font_dir))
    return "will not overwrite " + (f.font_dir / kFont).string() + ": this program did not write it";
  if (!f.with_scans()) return {};
  if (!f.scans->recover(why)) return why;
  if (!f.scans->replaceable(why)) return "will not overwrite " + f.scans->target().string() + ": " + why;
  return {};
}

std::string builder_version() { return std::string("corvel-mkdata ") + CORVEL_VERSION; }

// The source package read, with what the Tang collation found.
Corpus read_sources(const MkdataOptions& o, Progress& progress) {
  progress.stage("sources", 0);
  Corpus corpus = load_corpus(o.source, SourceOptions{o.subset}, [&](size_t done, size_t) { progress.tick(done); });
  stop_point("sources");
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
void write_scans(const PrintedBooks& printed, OutputFolders& f, Progress& progress) {
  f.scans->begin();
  const SampleScans plan = plan_sample_scans(printed);
  write_sample_scans(printed, plan, f.scans->staging().string(), progress);
  f.scans->seal(builder_version());
  stop_point("scans");
  const corvel::EditionSettings settings = sample_edition_settings(printed, plan, f.scans->target().string());
  const fs::path settings_file = f.data.staging() / "base" / "Veltar.sds";
  if (!corvel::write_edition_settings(settings_file.string(), settings))
    throw WriteError("cannot write " + settings_file.string());
}

// The data folder (and the scans) in place of the earlier ones, the font
// beside it. The font leaves the folder for its place beside it: staged
// next to the old one first, renamed over it once the data folder is in
// place.
void move_into_place(OutputFolders& f) {
  fs::create_directories(f.font_dir);
  const fs::path staged_font = f.font_dir / (std::string(kFont) + ".part");
  fs::rename(f.data.staging() / "font" / kFont, staged_font);
  fs::remove(f.data.staging() / "font");
  // The manifest goes last: a folder with it is complete.
  f.data.seal(builder_version());
  try {
    f.data.publish();
  } catch (...) {
    fs::remove(staged_font);
    throw;
  }
  stop_point("published");
  corvel::FolderManifest font_manifest;
  font_manifest.builder = builder_version();
  font_manifest.has_stamps = true;
  font_manifest.entries.push_back({kFont, corvel::stamp_file(staged_font.string())});
  if (!corvel::write_folder_manifest(f.font_dir.string(), font_manifest))
    throw WriteError("cannot write the manifest of " + f.font_dir.string());
  fs::rename(staged_font, f.font_dir / kFont);
  if (f.with_scans()) f.scans->publish();
}

// What a build cut short leaves is removed; the earlier output stays.
void clean_up_after_failure(OutputFolders& f) {
  std::error_code ec;
  f.data.abandon();
  fs::remove(f.font_dir / (std::string(kFont) + ".part"), ec);
  if (f.with_scans()) f.scans->abandon();
}

void print_figures(const OutputFolders& f, const BuildFigures& fig, bool quiet) {
  const fs::path& target = f.data.target();
  if (!quiet)
    std::fprintf(stderr,
                 "corvel-mkdata: %s: %zu parts, %zu books, %zu lines, %zu texts, %zu author lines, "
                 "%zu characters, %zu variant readings, %zu supplementary characters (%zu glyphs)\n",
                 target.c_str(), fig.parts, fig.books, fig.lines, fig.texts, fig.author_lines, fig.characters,
                 fig.variants, fig.supplementary, fig.glyphs_in_font);
  std::printf("texts %zu\ncharacters %zu\n", fig.texts, fig.characters);
}

// The whole build, from the sources to the folders in place.
void build(const MkdataOptions& o, OutputFolders& f) {
  Progress progress(o.quiet);
  f.data.begin();
  stop_point("staging");
  Corpus corpus = read_sources(o, progress);
  BuildOptions options;
  options.out = f.data.staging().string();
  options.font_script = font_script_path();
  options.font_sources = {"/usr/share/fonts/truetype/hanazono/HanaMinB.ttf",
                          "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf"};
  PrintedBooks printed;
  const BuildFigures figures = build_data_folder(std::move(corpus), options, progress, f.with_scans() ? &printed : nullptr);
  stop_point("built");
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

  OutputFolders folders(options);
  if (const std::string refused = recover_and_check(folders); !refused.empty()) {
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
