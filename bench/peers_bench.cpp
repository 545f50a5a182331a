// Corvel's phrase search side by side with its peers on one data folder,
// on phrases drawn afresh each run (peers/phrase_draw.h gives the classes).
//
//   peers_bench --data DIR [--seed N] [--repeat R] [--per-class N]
//               [--adversarial N] [--short N] [--process N] [--jobs N]
//               [--work DIR] [--json FILE] [--cli PATH]
//
// The seed is taken from the clock unless --seed repeats a run; it is
// printed first. Every engine is given the same question: the folder's
// searchable texts (VeltarTO.sdt, the full-text index's source, folded),
// exported one text a line with every index unit one code point, and the
// phrase as the export holds it (folded); Corvel's search bar is given the
// phrase as a user types it (the traditional class in traditional forms).
// Timed, each phrase once to warm up and then --repeat times (twice when
// the warm-up took over 50 ms), the median kept:
//
//   corvel 1, corvel N  the search bar's own function on an open catalogue,
//                       the term normalised and searched (what corvel-cli
//                       search --count --repeat times), in a process of its
//                       own at one thread and at the default width;
//   fts5, xapian        in this process, every match walked with its hit
//                       count (peers/peer_engines.h);
//   rg, cli (process)   ripgrep over the export and corvel-cli search
//                       --count on the folder, each as a whole process
//                       (--process phrases a class; 0 skips them).
//
// Every engine's texts and hits are checked against plain string search
// over the export. Prints per class the geometric mean, p50 and p95 of
// every engine, each peer's ratio to Corvel at one thread with the worst
// phrase and the number of phrases the peer wins, and writes all of it,
// phrase by phrase, to a JSON file (WORK/peers-SEED.json unless --json).
// The peers' indexes are built once in WORK (DIR/../peers unless --work)
// and rebuilt when the export changes. Exit status 1 when a count differs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/catalogue/dir_base.h"
#include "text/search_alphabet.h"
#include "corpus/base/task_pool.h"
#include "corpus/base/usable_cpus.h"
#include "peers/peer_engines.h"
#include "peers/peer_indexes.h"
#include "peers/phrase_draw.h"
#include "peers/process_run.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

using namespace corvel;
using namespace corvel::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kUsage =
    "usage: peers_bench --data DIR [--seed N] [--repeat R] [--per-class N] [--adversarial N] [--short N]\n"
    "                   [--process N] [--jobs N] [--work DIR] [--json FILE] [--cli PATH]\n";

struct Timing {
  double median_us = NAN;
  double min_us = NAN;
};

// One warm-up, then `repeat` timed runs (two when the warm-up was slow).
Timing time_runs(int repeat, const std::function<void()>& run) {
  auto start = Clock::now();
  run();
  const double warm = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  const int runs = warm > 50000 ? 2 : repeat;
  std::vector<double> us;
  for (int k = 0; k < runs; ++k) {
    start = Clock::now();
    run();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  const size_t n = us.size();
  return {n % 2 ? us[n / 2] : (us[n / 2 - 1] + us[n / 2]) / 2, us.front()};
}

struct Row {
  Timing time;
  Counts counts;
};

// The Corvel half, run in a process of its own so that its task pool has
// the width asked for: reads typed phrases (UTF-8, one a line) and prints
// "median_us min_us texts hits" a phrase, after a first line with the width.
int corvel_child(const std::string& data, const std::string& phrases_file, int repeat) {
  DDir catalogue;
  const std::string catalogue_path = in_folder(data, "Veltar.sdc");
  if (!catalogue.open(catalogue_path)) {
    std::fprintf(stderr, "peers_bench: cannot read %s\n", catalogue_path.c_str());
    return 2;
  }
  std::printf("%zu\n", TaskPool::shared().width());
  std::ifstream in(phrases_file);
  for (std::string line; std::getline(in, line);) {
    const std::u16string typed = from_utf8(line);
    CatalogueSearchResult result;
    const Timing t = time_runs(repeat, [&] {
      CatalogueSearchResult r;
      const std::u16string term = normalise_query(typed);
      full_text_search(catalogue, term, r);
      result = std::move(r);
    });
    std::printf("%.3f %.3f %lld %lld\n", t.median_us, t.min_us,
                static_cast<long long>(result.lines.empty() ? 0 : result.text_count),
                static_cast<long long>(result.lines.empty() ? 0 : result.hit_count));
  }
  return 0;
}

// Runs the Corvel half at a width (1, or "" for the default) on every phrase.
bool time_corvel(const std::string& self, const std::string& data, const std::string& phrases_file, int repeat,
                 const std::string& width, size_t phrase_count, std::vector<Row>& rows, size_t& threads) {
  const ProcessRun run =
      run_process({self, "--corvel-child", phrases_file, "--data", data, "--repeat", std::to_string(repeat)},
                  {width.empty() ? "CORVEL_SEARCH_THREADS" : "CORVEL_SEARCH_THREADS=" + width});
  if (run.exit_code != 0) return false;
  std::istringstream out(run.out);
  out >> threads;
  rows.assign(phrase_count, Row{});
  for (Row& r : rows) {
    long long texts = 0, hits = 0;
    if (!(out >> r.time.median_us >> r.time.min_us >> texts >> hits)) return false;
    r.counts = {texts, hits};
  }
  return true;
}

bool self_overlapping(std::u16string_view s) {
  for (size_t k = 1; k < s.size(); ++k)
    if (s.substr(0, k) == s.substr(s.size() - k)) return true;
  return false;
}

// A number from rg --stats output: the one before `label`.
int64_t stat_before(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return 0;
  size_t begin = at;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(out[begin - 1]))) --begin;
  return begin == at ? 0 : std::stoll(out.substr(begin, at - begin));
}

std::string escape_for_regex(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (std::strchr("\\.^$|?*+()[]{}", c)) out += '\\';
    out += c;
  }
  return out;
}

// A process run timed: one warm-up, the median of three.
Row time_process(const std::vector<std::string>& argv, const std::function<Counts(const std::string&)>& parse) {
  Row row;
  std::vector<double> us;
  std::string out;
  for (int k = 0; k < 4; ++k) {
    const ProcessRun run = run_process(argv);
    if (!run.started) return Row{{NAN, NAN}, {-1, -1}};
    if (k > 0) us.push_back(run.wall_us);
    out = run.out;
  }
  std::sort(us.begin(), us.end());
  row.time = {us[1], us[0]};
  row.counts = parse(out);
  return row;
}

struct Summary {
  double geomean = NAN, p50 = NAN, p95 = NAN;
};

Summary summarise(std::vector<double> us) {
  Summary s;
  us.erase(std::remove_if(us.begin(), us.end(), [](double v) { return !(v > 0) || !std::isfinite(v); }), us.end());
  if (us.empty()) return s;
  std::sort(us.begin(), us.end());
  double logs = 0;
  for (double v : us) logs += std::log(v);
  s.geomean = std::exp(logs / us.size());
  // Nearest rank.
  auto rank = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(std::ceil(q * us.size())) - 1)]; };
  s.p50 = rank(0.5);
  s.p95 = rank(0.95);
  return s;
}

struct Versus {
  double geomean_ratio = NAN;  // peer time / Corvel time, geometric mean: above 1, Corvel ahead
  size_t peer_wins = 0;        // phrases the peer answered faster
  size_t compared = 0;
  double worst = NAN;          // the largest Corvel time / peer time
  size_t worst_phrase = SIZE_MAX;
};

Versus compare(const std::vector<size_t>& members, const std::vector<Row>& corvel, const std::vector<Row>& peer) {
  Versus v;
  double logs = 0;
  for (size_t i : members) {
    const double c = corvel[i].time.median_us, p = peer[i].time.median_us;
    if (!(c > 0) || !(p > 0)) continue;
    ++v.compared;
    logs += std::log(p / c);
    if (p < c) ++v.peer_wins;
    if (!(c / p <= v.worst)) {
      v.worst = c / p;
      v.worst_phrase = i;
    }
  }
  if (v.compared) v.geomean_ratio = std::exp(logs / v.compared);
  return v;
}

std::string fmt(const char* format, double v) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

nlohmann::ordered_json summary_json(const Summary& s) {
  return {{"geomean_us", s.geomean}, {"p50_us", s.p50}, {"p95_us", s.p95}};
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, work, json_path, cli, phrases_for_child;
  int repeat = 9;
  size_t process_per_class = 10;
  size_t jobs = std::min<size_t>(6, std::max(1u, usable_cpu_count()));
  DrawCounts draw_counts;
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  auto number = [&](int& i) -> unsigned long long {
    if (i + 1 >= argc) throw std::invalid_argument("missing value");
    return std::stoull(argv[++i]);
  };
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--data" && i + 1 < argc) data = argv[++i];
      else if (a == "--work" && i + 1 < argc) work = argv[++i];
      else if (a == "--json" && i + 1 < argc) json_path = argv[++i];
      else if (a == "--cli" && i + 1 < argc) cli = argv[++i];
      else if (a == "--corvel-child" && i + 1 < argc) phrases_for_child = argv[++i];
      else if (a == "--seed") seed = number(i);
      else if (a == "--repeat") repeat = std::max(1, static_cast<int>(number(i)));
      else if (a == "--per-class") draw_counts.per_length = number(i);
      else if (a == "--adversarial") draw_counts.per_adversarial = number(i);
      else if (a == "--short") draw_counts.per_short = number(i);
      else if (a == "--process") process_per_class = number(i);
      else if (a == "--jobs") jobs = std::max<size_t>(1, number(i));
      else throw std::invalid_argument(a);
    }
  } catch (const std::exception&) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (data.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  data = fs::absolute(data).lexically_normal().string();
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  if (!phrases_for_child.empty()) return corvel_child(data, phrases_for_child, repeat);

  const std::string self = fs::canonical("/proc/self/exe").string();
  if (work.empty()) work = (fs::path(data).parent_path() / "peers").string();
  if (cli.empty()) cli = (fs::path(self).parent_path().parent_path() / "tools" / "corvel-cli").string();
  fs::create_directories(work);
  std::printf("seed %llu (--seed %llu repeats this run)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  std::fflush(stdout);

  // The export, and the peers' indexes made from it.
  SearchableExport texts;
  std::string error;
  if (!texts.read(second_text_store_file(in_folder(data, "Veltar.sdc")), &error)) {
    std::fprintf(stderr, "peers_bench: %s\n", error.c_str());
    return 2;
  }
  std::printf("corpus: %s, %zu texts, %llu units, %zu distinct\n", data.c_str(), texts.text_count(),
              static_cast<unsigned long long>(texts.unit_total()), texts.frequencies().size());
  const PeerIndexes peer_files = peer_indexes_in(work);
  const std::string &export_path = peer_files.export_path, &fts_path = peer_files.fts_path,
                    &xapian_path = peer_files.xapian_path;
  if (!keep_peer_indexes(texts, peer_files, &error)) {
    std::fprintf(stderr, "peers_bench: %s\n", error.c_str());
    return 2;
  }

  // The phrases.
  const auto draw_start = Clock::now();
  const std::vector<Phrase> phrases = draw_phrases(texts, seed, draw_counts, jobs);
  std::vector<std::string> groups;
  std::map<std::string, std::vector<size_t>> members;
  for (size_t i = 0; i < phrases.size(); ++i) {
    if (!members.count(phrases[i].group)) groups.push_back(phrases[i].group);
    members[phrases[i].group].push_back(i);
  }
  std::printf("%zu phrases drawn in %zu classes, ground truth counted, in %.1f s\n", phrases.size(), groups.size(),
              std::chrono::duration<double>(Clock::now() - draw_start).count());
  std::fflush(stdout);
  const std::string phrases_file = work + "/phrases-" + std::to_string(seed) + ".txt";
  {
    std::string lines;
    for (const Phrase& p : phrases) lines += to_utf8(p.typed) + "\n";
    write_file_atomically(phrases_file, std::span(reinterpret_cast<const uint8_t*>(lines.data()), lines.size()));
  }

  // Corvel at one thread and at the default width.
  std::vector<Row> corvel_one, corvel_wide;
  size_t one_width = 0, wide_width = 0;
  if (!time_corvel(self, data, phrases_file, repeat, "1", phrases.size(), corvel_one, one_width) ||
      !time_corvel(self, data, phrases_file, repeat, "", phrases.size(), corvel_wide, wide_width)) {
    std::fprintf(stderr, "peers_bench: the Corvel runs failed\n");
    return 2;
  }
  fs::remove(phrases_file);

  // The peers in process.
  Fts5Peer fts;
  XapianPeer xapian;
  if (!fts.open(fts_path, &error) || !xapian.open(xapian_path, &error)) {
    std::fprintf(stderr, "peers_bench: %s\n", error.c_str());
    return 2;
  }
  std::vector<Row> fts_rows(phrases.size()), xapian_rows(phrases.size());
  for (size_t i = 0; i < phrases.size(); ++i) {
    fts_rows[i].time = time_runs(repeat, [&] { fts_rows[i].counts = fts.search(phrases[i].units); });
    xapian_rows[i].time = time_runs(repeat, [&] { xapian_rows[i].counts = xapian.search(phrases[i].units); });
  }

  // Whole processes, on the first phrases of every class.
  std::vector<Row> rg_rows(phrases.size(), Row{{NAN, NAN}, {-1, -1}}), cli_rows = rg_rows;
  std::vector<bool> in_process_sample(phrases.size(), false);
  const ProcessRun rg_probe = run_process({"rg", "--version"});
  const std::string rg_version_line = rg_probe.out.substr(0, rg_probe.out.find('\n'));
  const bool have_rg = process_per_class > 0 && rg_probe.exit_code == 0;
  const bool have_cli = process_per_class > 0 && fs::exists(cli);
  for (const std::string& g : groups) {
    for (size_t k = 0; k < members[g].size() && k < process_per_class; ++k) {
      const size_t i = members[g][k];
      in_process_sample[i] = true;
      const std::string phrase = to_utf8(phrases[i].units);
      if (have_rg) {
        // rg counts matches that do not overlap: a phrase that can overlap
        // itself is matched by its first unit with the rest looked ahead.
        std::vector<std::string> args = {"rg", "--stats", "--count-matches"};
        if (self_overlapping(phrases[i].units)) {
          const std::u32string cs = code_points(phrases[i].units);
          std::u16string first, rest;
          append_code_point(first, cs[0]);
          for (size_t c = 1; c < cs.size(); ++c) append_code_point(rest, cs[c]);
          args.push_back("-P");
          args.push_back(escape_for_regex(to_utf8(first)) + "(?=" + escape_for_regex(to_utf8(rest)) + ")");
        } else {
          args.push_back("-F");
          args.push_back(phrase);
        }
        args.push_back(export_path);
        rg_rows[i] = time_process(args, [](const std::string& out) {
          return Counts{stat_before(out, " matched lines"), stat_before(out, " matches")};
        });
      }
      if (have_cli) {
        cli_rows[i] = time_process({cli, "search", "--data", data, "--count", to_utf8(phrases[i].typed)},
                                   [](const std::string& out) {
                                     try {
                                       const auto j = nlohmann::json::parse(out);
                                       return Counts{j.at("texts").get<int64_t>(), j.at("hits").get<int64_t>()};
                                     } catch (const std::exception&) {
                                       return Counts{-1, -1};
                                     }
                                   });
      }
    }
  }

  // The counts against the ground truth.
  const std::pair<const char*, const std::vector<Row>*> engines[] = {
      {"corvel 1", &corvel_one}, {"corvel N", &corvel_wide}, {"fts5", &fts_rows},
      {"xapian", &xapian_rows},  {"rg", &rg_rows},           {"cli", &cli_rows}};
  std::vector<std::string> mismatches;
  for (size_t i = 0; i < phrases.size(); ++i) {
    for (const auto& [name, rows] : engines) {
      const bool process = name == std::string("rg") || name == std::string("cli");
      if (process && (!in_process_sample[i] || !(name == std::string("rg") ? have_rg : have_cli))) continue;
      if ((*rows)[i].counts == phrases[i].truth) continue;
      char buf[512];
      std::snprintf(buf, sizeof buf, "%s %s: %s gives %lld texts %lld hits, the texts hold %lld texts %lld hits",
                    phrases[i].group.c_str(), to_utf8(phrases[i].typed).c_str(), name,
                    static_cast<long long>((*rows)[i].counts.texts), static_cast<long long>((*rows)[i].counts.hits),
                    static_cast<long long>(phrases[i].truth.texts), static_cast<long long>(phrases[i].truth.hits));
      mismatches.push_back(buf);
    }
  }

  // The report.
  const std::string rg_version = have_rg ? rg_version_line : "no rg";
  std::printf("%s, %s, %s; Corvel at 1 and %zu threads; medians of %d warm runs; processes: %s\n",
              Fts5Peer::version().c_str(), XapianPeer::version().c_str(), rg_version.c_str(), wide_width, repeat,
              process_per_class == 0 ? "skipped" : (std::to_string(process_per_class) + " phrases a class").c_str());
  std::printf("\ntimes in µs: geometric mean / p50 / p95\n");
  std::printf("%-13s %4s | %-24s | %-24s | %-24s | %-24s\n", "class", "n", "corvel 1 thread", "corvel default",
              "fts5", "xapian");
  nlohmann::ordered_json classes = nlohmann::ordered_json::array();
  auto triple = [](const Summary& s) {
    return fmt("%.0f", s.geomean) + " / " + fmt("%.0f", s.p50) + " / " + fmt("%.0f", s.p95);
  };
  auto times_of = [&](const std::vector<Row>& rows, const std::vector<size_t>& ids) {
    std::vector<double> us;
    for (size_t i : ids) us.push_back(rows[i].time.median_us);
    return us;
  };
  for (const std::string& g : groups) {
    const auto& ids = members[g];
    std::printf("%-13s %4zu | %-24s | %-24s | %-24s | %-24s\n", g.c_str(), ids.size(),
                triple(summarise(times_of(corvel_one, ids))).c_str(), triple(summarise(times_of(corvel_wide, ids))).c_str(),
                triple(summarise(times_of(fts_rows, ids))).c_str(), triple(summarise(times_of(xapian_rows, ids))).c_str());
  }
  std::printf("\npeer / Corvel at 1 thread (geometric mean; above 1: Corvel ahead), phrases the peer wins, and the\n"
              "worst phrase (Corvel / peer)\n");
  for (const std::string& g : groups) {
    const auto& ids = members[g];
    nlohmann::ordered_json c;
    c["class"] = g;
    c["phrases"] = ids.size();
    c["corvel_1"] = summary_json(summarise(times_of(corvel_one, ids)));
    c["corvel_default"] = summary_json(summarise(times_of(corvel_wide, ids)));
    c["fts5"] = summary_json(summarise(times_of(fts_rows, ids)));
    c["xapian"] = summary_json(summarise(times_of(xapian_rows, ids)));
    std::string line;
    for (const auto& [name, rows] : {std::pair{"fts5", &fts_rows}, std::pair{"xapian", &xapian_rows}}) {
      const Versus v = compare(ids, corvel_one, *rows);
      std::string worst = "-";
      if (v.worst_phrase != SIZE_MAX) {
        const size_t w = v.worst_phrase;
        worst = fmt("%.1f×", v.worst) + " " + to_utf8(phrases[w].typed) + " (" + fmt("%.0f", corvel_one[w].time.median_us) +
                " vs " + fmt("%.0f", (*rows)[w].time.median_us) + " µs)";
      }
      char buf[512];
      std::snprintf(buf, sizeof buf, "  %-6s %7s  wins %3zu/%-3zu  worst %s\n", name, fmt("%.2f", v.geomean_ratio).c_str(),
                    v.peer_wins, v.compared, worst.c_str());
      line += buf;
      c["vs_" + std::string(name)] = {{"geomean_ratio", v.geomean_ratio},
                                      {"peer_wins", v.peer_wins},
                                      {"compared", v.compared},
                                      {"worst_ratio", v.worst},
                                      {"worst_phrase", v.worst_phrase == SIZE_MAX ? "" : to_utf8(phrases[v.worst_phrase].typed)}};
    }
    std::printf("%s\n%s", g.c_str(), line.c_str());
    classes.push_back(std::move(c));
  }
  if (process_per_class > 0) {
    std::printf("\nwhole processes, ms (geometric mean): rg over the export, corvel-cli search --count on the folder\n");
    std::printf("%-13s %4s %9s %9s %8s %8s\n", "class", "n", "rg", "cli", "rg/cli", "rg wins");
    for (size_t c = 0; c < groups.size(); ++c) {
      std::vector<size_t> ids;
      for (size_t i : members[groups[c]])
        if (in_process_sample[i]) ids.push_back(i);
      const Summary rg = summarise(times_of(rg_rows, ids)), cl = summarise(times_of(cli_rows, ids));
      const Versus v = compare(ids, cli_rows, rg_rows);
      std::printf("%-13s %4zu %9s %9s %8s %4zu/%-3zu\n", groups[c].c_str(), ids.size(), fmt("%.1f", rg.geomean / 1000).c_str(),
                  fmt("%.1f", cl.geomean / 1000).c_str(), fmt("%.2f", v.geomean_ratio).c_str(), v.peer_wins, v.compared);
      classes[c]["process"] = {{"phrases", ids.size()},
                               {"rg_geomean_us", rg.geomean},
                               {"cli_geomean_us", cl.geomean},
                               {"rg_wins", v.peer_wins}};
    }
  }

  // The targets, printed (never asserted): at one thread, ahead of both
  // peers on 99 % of every class, the worst phrase within 1.5× FTS5 and
  // every class's geometric mean at least 2× ahead of it.
  std::vector<std::string> missed;
  for (const std::string& g : groups) {
    const Versus f = compare(members[g], corvel_one, fts_rows), x = compare(members[g], corvel_one, xapian_rows);
    if (f.compared && f.peer_wins > f.compared / 100) missed.push_back(g + ": FTS5 wins " + std::to_string(f.peer_wins));
    if (x.compared && x.peer_wins > x.compared / 100) missed.push_back(g + ": Xapian wins " + std::to_string(x.peer_wins));
    if (f.worst > 1.5) missed.push_back(g + ": worst " + fmt("%.1f", f.worst) + "× FTS5");
    if (f.geomean_ratio < 2) missed.push_back(g + ": " + fmt("%.2f", f.geomean_ratio) + "× FTS5 (geometric mean)");
  }
  std::printf("\ntargets (1 thread: ahead of both peers on 99%% of each class, worst within 1.5× FTS5, mean 2× ahead): %s\n",
              missed.empty() ? "all met" : ("missed " + std::to_string(missed.size())).c_str());
  for (const std::string& m : missed) std::printf("  %s\n", m.c_str());
  std::printf("counts: %s\n", mismatches.empty()
                                  ? ("every engine agrees with the ground truth on all " + std::to_string(phrases.size()) +
                                     " phrases (texts and hits)").c_str()
                                  : (std::to_string(mismatches.size()) + " differ").c_str());
  for (size_t k = 0; k < mismatches.size() && k < 40; ++k) std::printf("  %s\n", mismatches[k].c_str());

  nlohmann::ordered_json out;
  out["seed"] = seed;
  out["data"] = data;
  out["corpus"] = {{"texts", texts.text_count()}, {"units", texts.unit_total()}, {"distinct", texts.frequencies().size()}};
  out["engines"] = {{"fts5", Fts5Peer::version()}, {"xapian", XapianPeer::version()}, {"corvel_default_threads", wide_width}};
  out["repeat"] = repeat;
  out["classes"] = classes;
  out["targets_missed"] = missed;
  out["mismatches"] = mismatches;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (size_t i = 0; i < phrases.size(); ++i) {
    nlohmann::ordered_json p = {{"class", phrases[i].group},
                                {"phrase", to_utf8(phrases[i].units)},
                                {"typed", to_utf8(phrases[i].typed)},
                                {"texts", phrases[i].truth.texts},
                                {"hits", phrases[i].truth.hits},
                                {"corvel_1_us", corvel_one[i].time.median_us},
                                {"corvel_default_us", corvel_wide[i].time.median_us},
                                {"fts5_us", fts_rows[i].time.median_us},
                                {"xapian_us", xapian_rows[i].time.median_us}};
    if (in_process_sample[i]) {
      p["rg_us"] = rg_rows[i].time.median_us;
      p["cli_us"] = cli_rows[i].time.median_us;
    }
    list.push_back(std::move(p));
  }
  out["phrases"] = list;
  if (json_path.empty()) json_path = work + "/peers-" + std::to_string(seed) + ".json";
  const std::string text = out.dump(1);
  if (!write_file_atomically(json_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
    std::fprintf(stderr, "peers_bench: cannot write %s\n", json_path.c_str());
  else
    std::printf("summary: %s\n", json_path.c_str());
  return mismatches.empty() ? 0 : 1;
}
