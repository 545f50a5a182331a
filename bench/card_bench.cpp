// How long the character card (字卡) takes: the Unihan index opened (built
// from Debian's files, then read from the cache file), and cards made for
// characters drawn from the corpus's texts the way a reader meets them
// (a random place in a random text: frequent characters often), then for
// the most frequent characters, whose counts by dynasty walk the most texts.
//
//   card_bench [--data DIR] [--cards N] [--seed S]
//     DIR defaults to build/release/corpus-data/data. The seed is taken from
//     the clock and printed; --seed repeats a run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "chars/character_card.h"
#include "chars/script_converter.h"
#include "chars/unihan.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/results/concordance.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void print_times(const char* what, std::vector<double> times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  const auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<size_t>(q * times.size()))]; };
  std::printf("%s: %zu cards, median %.2f ms, 90th %.2f ms, slowest %.2f ms\n", what, times.size(), at(0.5), at(0.9),
              times.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "build/release/corpus-data/data";
  int cards = 300;
  uint64_t seed = static_cast<uint64_t>(Clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
    else if (!std::strcmp(argv[i], "--cards") && i + 1 < argc) cards = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: card_bench [--data DIR] [--cards N] [--seed S]\n");
      return 2;
    }
  }
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  const std::string cache = (std::filesystem::temp_directory_path() / "card_bench_unihan.idx").string();
  std::filesystem::remove(cache);
  auto t = Clock::now();
  auto built = UnihanIndex::open(UnihanSources{}, cache);
  if (!built) {
    std::fprintf(stderr, "card_bench: no Unihan data\n");
    return 1;
  }
  std::printf("Unihan index built from the Debian files: %.0f ms (%zu characters)\n", ms_since(t), built->entry_count());
  t = Clock::now();
  auto index = UnihanIndex::open(UnihanSources{}, cache);
  std::printf("Unihan index read from the cache file: %.1f ms\n", ms_since(t));

  DDir catalogue;
  if (!catalogue.open(data + "/Veltar.sdc")) {
    std::fprintf(stderr, "card_bench: cannot open %s/Veltar.sdc\n", data.c_str());
    return 1;
  }
  // Characters as a reader meets them.
  std::mt19937_64 random(seed);
  LineTextReader reader(catalogue);
  std::vector<char32_t> drawn;
  while (static_cast<int>(drawn.size()) < cards) {
    const int line = static_cast<int>(random() % static_cast<uint64_t>(catalogue.line_count()));
    const std::u16string text = reader.text(line);
    std::vector<char16_t> ideographs;
    for (char16_t c : text)
      if (is_convertible_unit(c)) ideographs.push_back(c);
    if (!ideographs.empty()) drawn.push_back(ideographs[random() % ideographs.size()]);
  }
  CorpusCharacterCounts counts(catalogue);
  t = Clock::now();
  make_character_card(U'之', index.get(), &counts);
  std::printf("the first card of the process (之, the most frequent character, every line's dynasty worked out): "
              "%.1f ms\n", ms_since(t));
  std::vector<double> times;
  for (char32_t c : drawn) {
    const auto s = Clock::now();
    const CharacterCard card = make_character_card(c, index.get(), &counts);
    times.push_back(ms_since(s));
    if (!card.count) std::printf("no count for %s\n", to_utf8(utf16_of(c)).c_str());
  }
  print_times("characters met in the texts", times);
  times.clear();
  for (char32_t c : std::u32string(U"之不人而以其一有於者天無所下中山日月雲風")) {
    const auto s = Clock::now();
    make_character_card(c, index.get(), &counts);
    times.push_back(ms_since(s));
  }
  print_times("twenty of the most frequent characters", times);
  std::filesystem::remove(cache);
  return 0;
}
