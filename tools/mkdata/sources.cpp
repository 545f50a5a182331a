/*
 * Reads the poetry package's JSON files and builds one tree of parts, books, lines and texts from
 * them. A loader runs one reader per collection on its own thread. Each reader parses its files,
 * passes their strings through the cleaning helpers, and returns a part that is joined to the root
 * in a fixed order. The threads share the file count behind a lock, while the Tang figures are
 * written by one reader and copied out after all have finished. The Song books hold a callback
 * that parses their shard again later, so they depend on the files staying in place.
 */
#include "tools/mkdata/sources.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "corpus/base/run_tasks.h"
#include "text/file_bytes.h"
#include "text/markup_vocabulary.h"
#include "text/utf16.h"
#include "tools/mkdata/tang_collation.h"
#include "tools/mkdata/worker_count.h"

namespace corvel::mkdata {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One group of four digits (1 to 9999). `leading`: the group opens the
// number, so 10 to 19 are written 十…; after a higher group they are 一十….
std::u16string chinese_group(int n, bool leading) {
  // The array is indexed by the digit itself, so 零 stands at 0 to keep 一 at 1.
  static constexpr char16_t kDigits[] = u"零一二三四五六七八九";
  std::u16string out;
  const int thousands = n / 1000, hundreds = n / 100 % 10, tens = n / 10 % 10, ones = n % 10;
  // A zero inside the group is remembered here and written when a lower digit follows. So 1005
  // gives 一千零五, with one 零 for two empty places, and 1500 gives 一千五百 with none.
  bool zero_pending = false;
  if (thousands) out += std::u16string{kDigits[thousands], u'千'};
  if (hundreds) {
    out += std::u16string{kDigits[hundreds], u'百'};
  } else if (thousands && (tens || ones)) {
    // Set when the hundreds are empty and something follows: 1050 becomes 一千零五十. For 1000 the flag
    // stays off, as there is nothing left to write.
    zero_pending = true;
  }
  if (tens) {
    if (zero_pending) out += u'零';
    zero_pending = false;
    // The 一 is dropped when the whole group is 10 to 19 and opens the number: 12 gives 十二. In 112
    // the group is not below 20, so it gives 一百一十二.
    if (!(tens == 1 && n < 20 && leading)) out += kDigits[tens];
    out += u'十';
  } else if ((thousands || hundreds) && ones) {
    // Needs a digit above the empty tens, so a plain 5 stays 五 while 105 becomes 一百零五. A flag
    // already set for empty hundreds stays set through here, which is how 1005 gets its 零.
    zero_pending = true;
  }
  if (ones) {
    if (zero_pending) out += u'零';
    out += kDigits[ones];
  }
  return out;
}

}  // namespace

// Zero and negative numbers both give 零. The largest 32-bit int has 21 as its 億 group, so each
// group handed to chinese_group stays within four digits.
std::u16string chinese_number(int n) {
  if (n <= 0) return u"零";
  // Groups of four digits under 億 and 萬; a group below 1000 after a
  // higher one is opened by 零 (一萬零五), an empty one is left out.
  struct Unit {
    int value;
    char16_t name;
  };
  std::u16string out;
  int rest = n;
  bool zero_pending = false;
  // Works from the highest unit down, dividing off one group and keeping the remainder for the
  // next. 120005 splits into 0, 12 and 5 and comes out as 十二萬零五. The last unit has value 1 and a
  // null name, which is why the name is tested before it is appended.
  for (const Unit unit : {Unit{100000000, u'億'}, Unit{10000, u'萬'}, Unit{1, 0}}) {
    const int group = rest / unit.value;
    rest %= unit.value;
    if (group == 0) {
      // An empty group is remembered only after something has been written, so small numbers do
      // not start with 零. In 100000005 the empty 萬 group sets the flag, and the result is 一億零五.
      if (!out.empty()) zero_pending = true;
      continue;
    }
    // Both reasons for a 零 meet in one test, so an empty group followed by a short one still gives
    // a single 零. 11000 has a full lower group and becomes 一萬一千 without it.
    if (!out.empty() && (zero_pending || group < 1000)) out += u'零';
    zero_pending = false;
    // The emptiness of the output tells chinese_group whether this group opens the number. It must
    // be read before the group's digits are appended: 100010 gives 十萬零一十, with the bare 十 used in
    // the first group alone.
    out += chinese_group(group, out.empty());
    if (unit.name) out += unit.name;
  }
  return out;
}

// Each replacement is one code unit for one, so the length changes only in the trimming at the
// end. Line breaks and tabs become spaces before that, so those at either end are trimmed too.
// Text made only of blanks comes back empty, which callers use to drop it.
std::u16string clean_source_text(std::u16string s) {
  for (char16_t& c : s) {
    // The stored markup and the index use these as delimiters.
    if (c == kMarkerOpen) c = u'\uFFE4';
    else if (c == kMarkerClose) c = u'\uFF06';
    else if (c == u'\\') c = u'\uFF3C';
    // A bracketed group is how the stored text writes a composed character;
    // the source's own brackets (the corpus holds none that compose one)
    // become full-width, so that no group, and no line break inside one,
    // is read as a character.
    else if (c == u'[') c = u'\uFF3B';
    else if (c == u']') c = u'\uFF3D';
    else if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
  }
  // Leading and trailing blanks carry nothing in a printed line.
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\u3000')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\u3000')) --b;
  return s.substr(a, b - a);
}

// The steps depend on their order: the source's number has to go first, because the parentheses
// are removed only when they are the first and last characters. "1.詞--解釋" becomes "詞：解釋".
std::u16string clean_note(std::u16string s) {
  auto digit = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'\uFF10' && c <= u'\uFF19'); };
  // The source's own number: "1.", "2、", "３．", "[4]", "5)".
  size_t i = 0;
  // Both bracket forms are accepted because clean_source_text has already turned "[" into "［" in
  // notes that come through paragraphs().
  const bool bracketed = !s.empty() && (s[0] == u'[' || s[0] == u'［');
  if (bracketed) ++i;
  const size_t digits_from = i;
  while (i < s.size() && digit(s[i])) ++i;
  // At least one digit and one character after the digits are required. A note that is just "12",
  // or one that opens with a bracketed word, keeps its text.
  if (i > digits_from && i < s.size()) {
    const char16_t after = s[i];
    // The closing mark must suit the opening: "［4］" counts as a number, while "［4." does not and
    // is left whole.
    const bool closes = bracketed ? (after == u']' || after == u'］')
                                  : (after == u'.' || after == u'．' || after == u'、' || after == u')' || after == u'）');
    if (closes) {
      ++i;
      while (i < s.size() && (s[i] == u' ' || s[i] == u'\u3000')) ++i;
      s.erase(0, i);
    }
  }
  // "詞--解釋": the source's separator between the word and its gloss.
  for (size_t at = s.find(u"--"); at != std::u16string::npos; at = s.find(u"--", at)) {
    // The whole run of hyphens is taken, so "---" also becomes a single "：" with no stray hyphen
    // behind it. The search then goes on from the same place, which now holds the colon.
    size_t end = at;
    while (end < s.size() && s[end] == u'-') ++end;
    s.replace(at, end - at, 1, u'：');
  }
  // A note wholly in parentheses ("（見《摭言》）") reads without them.
  if (s.size() > 2 && s.front() == u'（' && s.back() == u'）') {
    int depth = 0;
    bool closes_early = false;
    // The scan stops before the last character. If the depth returns to zero by then, the opening
    // parenthesis was closed inside the note, as in "（甲）乙（丙）", and removing the outer pair would
    // leave unmatched ones.
    for (size_t k = 0; k + 1 < s.size(); ++k) {
      if (s[k] == u'（') ++depth;
      if (s[k] == u'）' && --depth == 0) closes_early = true;
    }
    // A depth of exactly 1 before the final "）" means that this last character closes the first
    // one. "（甲（乙）" stands at 2 there and is kept as it is.
    if (!closes_early && depth == 1) s = s.substr(1, s.size() - 2);
  }
  return s;
}

// "【唐】李白". A name field that holds several people ("道鏡　善導") gives
// each their own tag; a trailing "撰" or a poem count ("六首") is no name.
// The catalogues file dynasties by the author table's simple order (周, 秦,
// 漢 … 清), whose aliases fold 戰國 into 周 and 西漢 and 東漢 into 漢. The
// few names the sources use that the table does not know are written as the
// dynasty the table files them under, so that the author browser lists
// every dynasty in historical order.
std::u16string known_dynasty_tag(const std::u16string& dynasty) {
  // The last pair changes only the form of the second character, so that 後晋 as used in the 花間集
  // table below matches the spelling 後晉.
  static const std::pair<std::u16string_view, std::u16string_view> kUnknownTags[] = {
      {u"先秦", u"周"}, {u"兩漢", u"漢"}, {u"魏晉", u"晉"},
      {u"南北朝", u"南朝"}, {u"荊南", u"十國"}, {u"後晋", u"後\u6649"}};
  for (const auto& [from, to] : kUnknownTags)
    if (dynasty == from) return std::u16string(to);
  // Any other name, including an empty one, passes through unchanged.
  return dynasty;
}

std::u16string attribution(const std::u16string& source_dynasty, const std::u16string& author) {
  const std::u16string dynasty = known_dynasty_tag(source_dynasty);
  std::u16string out;
  size_t i = 0;
  while (i < author.size()) {
    // With no further space find_first_of returns npos, and the minimum turns that into the end of
    // the string. Setting the position to end + 1 then ends the loop.
    const size_t end = std::min(author.find_first_of(u" \u3000", i), author.size());
    const std::u16string name = author.substr(i, end - i);
    i = end + 1;
    // Two spaces in a row produce an empty piece, which is dropped here.
    if (name.empty() || name == u"撰") continue;
    // The piece is a poem count when the first character that is not a numeral is the final 首.
    // "六首" and "二十首" are skipped, while a lone "首" is too short and stays a name.
    if (name.size() >= 2 && name.back() == u'首' &&
        name.find_first_not_of(u"一二三四五六七八九十百", 0) == name.size() - 1)
      continue;
    if (!out.empty()) out += u' ';
    out += u"【" + dynasty + u"】" + name;
  }
  return out;
}

namespace {

// Runs make(i) for every i below count on the builder's threads, a file
// each, and gives the results in order; the first failure by index is the
// one thrown, so the message is the same however the threads ran.
template <typename T, typename Make>
std::vector<T> made_in_order(size_t count, Make&& make) {
  std::vector<T> out(count);
  run_tasks(count, worker_count(), [&](size_t i) { out[i] = make(i); });
  return out;
}

// Lives only for the length of load_corpus. Anything put in the corpus that runs later must
// therefore hold its own copies and not refer to the loader; the text helpers are static, so such
// callbacks can use them without an instance.
class Loader {
 public:
  Loader(std::string package, SourceOptions options, SourceProgress progress)
      : dist_(std::move(package) + "/dist"), options_(options), progress_(std::move(progress)) {}

  Corpus load();

 private:
  // Safe to call from the collections' threads at once: each file parsed
  // is the caller's own.
  json read(const std::string& relative);

  // Text-building helpers.
  static std::u16string str(const json& j, const char* key);
  static std::vector<Paragraph> paragraphs(const json& j, const char* key);
  static Text make_text(std::u16string title, std::u16string author_field,
                        std::vector<Paragraph> paras);
  static CatLine text_line(Text t);
  static CatLine heading(std::u16string title);
  // Outside the subset everything is kept. In the subset the items 0, every, 2 × every and so on
  // are kept, so the first item of a non-empty collection is always among them.
  bool keep(size_t i, size_t every) const { return !options_.subset || i % every == 0; }

  Part shijing();
  Part sishu();
  Part chuci();
  Part tang();
  Part song_shi();
  Part song_ci();
  Part wudai();
  Part yuanqu();
  Part mengxue();
  Part bieji();

  std::vector<std::string> shard_files(const std::string& dir, const std::string& prefix);
  std::map<std::u16string, std::u16string> author_bios(const std::string& file, const char* name_key,
                                                       const char* desc_key);
  void attach_bio(Text& t, const std::u16string& author,
                  const std::map<std::u16string, std::u16string>& bios,
                  std::set<std::u16string>& given);

  std::string dist_;
  SourceOptions options_;
  SourceProgress progress_;
  // This and the Tang counts below are written by tang() alone and read in load() after its future
  // has been collected, so they need no lock. A second reader that wrote them would need one.
  std::map<std::u16string, std::u16string> author_pairs_;
  size_t tang_base_ = 0, tang_collated_ = 0, tang_supplement_ = 0;
  size_t tang_restored_ = 0, tang_script_only_ = 0;
  // Guards the file count and also the progress call, so the callback is entered by one thread at
  // a time.
  std::mutex progress_lock_;
  size_t files_done_ = 0;
};

// A source file parsed whole. It is opened as the data files are, so that
// a FIFO or a folder in its place is refused at once rather than waited on.
json parse_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes)) {
    std::string why = "cannot read ";
    why += path;
    why += " (missing, not a regular file, or too large)";
    throw SourceError(why);
  }
  try {
    // Parse errors are rethrown as SourceError with the path in front, since the library's own
    // message does not say which file failed.
    return json::parse(bytes.begin(), bytes.end());
  } catch (const json::exception& e) {
    throw SourceError(path + ": " + e.what());
  }
}

json Loader::read(const std::string& relative) {
  // Parsing is done before the lock is taken, so that the collections can parse side by side. A
  // file that fails to parse throws here and is not counted.
  json parsed = parse_file(dist_ + "/" + relative);
  std::lock_guard<std::mutex> hold(progress_lock_);
  ++files_done_;
  if (progress_) progress_(files_done_, 0);
  return parsed;
}

// A missing key, a value that is not a string and a node that is not an object all give an empty
// string. Callers rely on this to try one key after another, and cannot tell an absent field from
// a blank one.
std::u16string Loader::str(const json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return clean_source_text(from_utf8(it->get<std::string>()));
}

// Accepts a list of strings or a single string. Elements that are not strings, or are empty after
// cleaning, are left out, so an index into the result can differ from the index in the source.
std::vector<Paragraph> Loader::paragraphs(const json& j, const char* key) {
  std::vector<Paragraph> out;
  if (!j.is_object()) return out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  auto add = [&](const json& v) {
    if (!v.is_string()) return;
    std::u16string s = clean_source_text(from_utf8(v.get<std::string>()));
    if (!s.empty()) out.push_back(Paragraph{std::move(s), {}});
  };
  if (it->is_array()) {
    for (const json& v : *it) add(v);
  } else {
    add(*it);
  }
  return out;
}

Text Loader::make_text(std::u16string title, std::u16string author_field,
                       std::vector<Paragraph> paras) {
  Text t;
  // Every text ends up with a title, because an empty one is replaced here. Callers that have a
  // better name to offer, such as the tune, must choose it before calling.
  t.title = title.empty() ? std::u16string(u"無題") : std::move(title);
  t.author_field = std::move(author_field);
  t.paragraphs = std::move(paras);
  return t;
}

CatLine Loader::text_line(Text t) {
  CatLine l;
  // The title is copied before the text is moved from. From then on line and text hold separate
  // copies, so a later change of title has to be made in both.
  l.title = t.title;
  l.has_text = true;
  l.text = std::move(t);
  return l;
}

CatLine Loader::heading(std::u16string title) {
  CatLine l;
  l.title = std::move(title);
  l.heading = true;
  return l;
}


// The index is compared as a number because name order would put 10000 before 2000. The order
// matters beyond reading: book numbers and the choice of each author's first poem both follow it.
std::vector<std::string> Loader::shard_files(const std::string& dir, const std::string& prefix) {
  // Shards are named prefix + first index + ".json"; sort them by that index.
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dist_ + "/" + dir, ec)) {
    const std::string name = e.path().filename().string();
    // The 5 is the length of ".json". The size test leaves at least one character for the index
    // and keeps the subtraction below from wrapping around.
    if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size() + 5) continue;
    const std::string num = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    if (num.empty() || !std::all_of(num.begin(), num.end(), ::isdigit)) continue;
    found.emplace_back(std::stol(num), dir + "/" + name);
  }
  // An unreadable folder leaves the loop with nothing to visit and the error code set, so it is
  // reported here and not as a folder without shards.
  if (ec) throw SourceError("cannot list " + dist_ + "/" + dir);
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  if (out.empty()) throw SourceError("no " + prefix + "*.json in " + dir);
  return out;
}

std::map<std::u16string, std::u16string> Loader::author_bios(const std::string& file,
                                                             const char* name_key,
                                                             const char* desc_key) {
  std::map<std::u16string, std::u16string> bios;
  const json& j = read(file);
  if (!j.is_array()) throw SourceError(file + ": not a list");
  for (const json& a : j) {
    std::u16string name = str(a, name_key), desc = str(a, desc_key);
    // Names go through the same cleaning as the author field of the poems, so the two can be
    // compared directly. When a name occurs twice the first entry stays, since emplace does not
    // overwrite.
    if (!name.empty() && !desc.empty()) bios.emplace(std::move(name), std::move(desc));
  }
  return bios;
}

void Loader::attach_bio(Text& t, const std::u16string& author,
                        const std::map<std::u16string, std::u16string>& bios,
                        std::set<std::u16string>& given) {
  auto it = bios.find(author);
  // The insertion succeeds once per author, so only the first of their texts passed in gets the
  // biography. Authors without one are not entered in the set. The caller owns the set and thereby
  // decides how far "first" reaches.
  if (it != bios.end() && given.insert(author).second) t.biography = it->second;
}

// 詩經: parts by chapter (国风 …), books by section (周南 …).
Part Loader::shijing() {
  Part p{u"詩經", {}, {}};
  const json& j = read("shijing/shijing.json");
  if (!j.is_array()) throw SourceError("shijing.json: not a list");
  std::map<std::u16string, size_t> section_count;
  for (const json& poem : j) {
    const std::u16string chapter = str(poem, "chapter"), section = str(poem, "section");
    // Counting is per section, so the subset keeps poems 0, 6, 12 and so on of each section and no
    // section is lost. The count must rise for skipped poems too.
    if (!keep(section_count[section]++, 6)) continue;
    // A new part or book is opened when the name differs from the last one, not looked up by name.
    // This relies on the poems of a chapter and section standing next to each other in the source.
    if (p.parts.empty() || p.parts.back().name != chapter) p.parts.push_back(Part{chapter, {}, {}});
    Part& c = p.parts.back();
    if (c.books.empty() || c.books.back().lines.empty() ||
        c.books.back().name != u"詩經" + chapter + section) {
      Book b;
      b.name = u"詩經" + chapter + section;
      b.entries.push_back({section, {}});
      c.books.push_back(std::move(b));
    }
    c.books.back().lines.push_back(
        text_line(make_text(str(poem, "title"), u"【周】佚名", paragraphs(poem, "content"))));
  }
  return p;
}

// 四書: each chapter a heading whose child lines are its paragraphs (章).
Part Loader::sishu() {
  Part p{u"四書", {}, {}};
  auto chaptered = [&](const std::string& file, const std::u16string& name,
                       const std::u16string& author_field, size_t chapters_kept) {
    const json& j = read(file);
    Book b;
    b.name = name;
    b.entries.push_back({name, {}});
    // A file that holds one chapter as a bare object is wrapped in a list of one, so both shapes
    // go through the same loop.
    const json list = j.is_array() ? j : json::array({j});
    size_t ci = 0;
    for (const json& ch : list) {
      if (options_.subset && ci >= chapters_kept) break;
      ++ci;
      const std::u16string chapter = str(ch, "chapter");
      std::vector<Paragraph> paras = paragraphs(ch, "paragraphs");
      CatLine h = heading(chapter);
      for (size_t i = 0; i < paras.size(); ++i) {
        if (options_.subset && i >= 6) break;
        // The number is the position among the paragraphs that were not empty, counted from 1: the
        // twelfth is titled with the chapter name followed by 第十二章.
        h.children.push_back(text_line(make_text(
            chapter + u"第" + chinese_number(static_cast<int>(i) + 1) + u"章", author_field, {paras[i]})));
      }
      if (!h.children.empty()) b.lines.push_back(std::move(h));
    }
    p.books.push_back(std::move(b));
  };
  chaptered("lunyu/lunyu.json", u"論語", u"【周】孔子弟子", 2);
  chaptered("sishuwujing/daxue.json", u"大學", u"【周】曾子", 1);
  chaptered("sishuwujing/zhongyong.json", u"中庸", u"【周】子思", 1);
  chaptered("sishuwujing/mengzi.json", u"孟子", u"【戰國】孟子", 2);
  return p;
}

// 楚辭: one book; a section of several pieces (九歌 …) is a heading line.
Part Loader::chuci() {
  Part p{u"楚辭", {}, {}};
  static const std::map<std::u16string, std::u16string> dynasty = {
      {u"屈原", u"戰國"}, {u"宋玉", u"戰國"}, {u"景差", u"戰國"}, {u"贾谊", u"西漢"},
      {u"东方朔", u"西漢"}, {u"庄忌", u"西漢"}, {u"淮南小山", u"西漢"}, {u"王褒", u"西漢"},
      {u"刘向", u"西漢"}, {u"王逸", u"東漢"}};
  const json& j = read("chuci/chuci.json");
  if (!j.is_array()) throw SourceError("chuci.json: not a list");
  std::map<std::u16string, size_t> in_section;
  // Sections are counted in a pass of their own, because whether a poem belongs under a heading
  // depends on how many poems its section has in the whole file, not on how many the subset keeps.
  for (const json& poem : j) in_section[str(poem, "section")]++;
  Book b;
  b.name = u"楚辭";
  b.entries.push_back({u"楚辭", {}});
  size_t i = 0;
  for (const json& poem : j) {
    const std::u16string section = str(poem, "section"), author = str(poem, "author");
    const auto d = dynasty.find(author);
    // Authors are looked up in the simplified spelling the table uses, and those not in it are
    // placed under 漢.
    Text t = make_text(str(poem, "title"), attribution(d == dynasty.end() ? u"漢" : d->second, author),
                       paragraphs(poem, "content"));
    const bool kept = keep(i++, 4);
    if (in_section[section] > 1) {
      // A heading is opened even if the current poem is not kept, since a later poem of the
      // section may be. Headings that end up without children are removed after the loop.
      if (b.lines.empty() || !b.lines.back().heading || b.lines.back().title != section)
        b.lines.push_back(heading(section));
      if (kept) b.lines.back().children.push_back(text_line(std::move(t)));
    } else if (kept) {
      b.lines.push_back(text_line(std::move(t)));
    }
  }
  std::erase_if(b.lines, [](const CatLine& l) { return l.heading && l.children.empty(); });
  p.books.push_back(std::move(b));
  return p;
}

// 全唐詩: the 御定 edition by 卷 with the other edition collated into it, and
// the other edition's poems that found no counterpart as a supplement.
Part Loader::tang() {
  Part p{u"全唐詩", {}, {}};
  std::vector<std::string> yd_files;
  for (int v = 1; v <= 900; ++v) {
    if (options_.subset && v > 12) break;
    char name[32];
    std::snprintf(name, sizeof name, "%03d.json", v);
    yd_files.push_back(std::string("yudingquantangshi/json/") + name);
  }
  std::vector<std::string> qt_files = shard_files("quantangshi", "poet.tang.");
  // The minimum matters: resizing to a plain 2 would pad a shorter list with empty file names.
  if (options_.subset) qt_files.resize(std::min<size_t>(qt_files.size(), 2));

  // Holds what the collation does not need. Entries are pushed together with those in base and
  // share their index, as other_notes and other_shard do with other; nothing may be inserted in or
  // dropped from one list alone.
  struct BasePoem {
    std::u16string volume, biography;
    std::vector<std::u16string> notes;
  };
  std::vector<EditionPoem> base, other;
  std::vector<BasePoem> base_info;
  std::vector<size_t> other_shard;
  for (const std::string& f : yd_files) {
    const json& j = read(f);
    if (!j.is_array()) throw SourceError(f + ": not a list");
    for (const json& poem : j) {
      EditionPoem e{str(poem, "author"), str(poem, "title"), {}};
      for (const Paragraph& para : paragraphs(poem, "paragraphs")) e.paragraphs.push_back(para.text);
      BasePoem info{str(poem, "volume"), str(poem, "biography"), {}};
      for (const Paragraph& n : paragraphs(poem, "notes")) info.notes.push_back(n.text);
      base.push_back(std::move(e));
      base_info.push_back(std::move(info));
    }
  }
  std::vector<std::vector<std::u16string>> other_notes;
  for (size_t s = 0; s < qt_files.size(); ++s) {
    const json& j = read(qt_files[s]);
    if (!j.is_array()) throw SourceError(qt_files[s] + ": not a list");
    for (const json& poem : j) {
      EditionPoem e{str(poem, "author"), str(poem, "title"), {}};
      for (const Paragraph& para : paragraphs(poem, "paragraphs")) e.paragraphs.push_back(para.text);
      std::vector<std::u16string> notes;
      for (const Paragraph& n : paragraphs(poem, "notes")) notes.push_back(n.text);
      other_notes.push_back(std::move(notes));
      other.push_back(std::move(e));
      other_shard.push_back(s);
    }
  }
  const auto other_bios = author_bios("quantangshi/authors.tang.json", "name", "desc");

  // Both editions must be read in full first. The result refers to poems by their index in the two
  // input lists, so the lists must stay in this order until the loops below are done.
  CollationResult c = collate_tang(base, other);
  author_pairs_ = c.author_pairs;
  tang_base_ = base.size();
  tang_collated_ = size_t(std::count(c.base_matched.begin(), c.base_matched.end(), true));
  tang_supplement_ = size_t(std::count(c.other_used.begin(), c.other_used.end(), false));
  tang_restored_ = c.restored_characters;
  tang_script_only_ = c.script_only_differences;


  Part yd{u"御定全唐詩", {}, {}};
  for (size_t i = 0; i < base.size(); ++i) {
    const std::u16string& volume = base_info[i].volume;
    const std::u16string book_name = u"御定全唐詩" + volume;
    if (yd.books.empty() || yd.books.back().name != book_name) {
      Book b;
      b.name = book_name;
      b.entries.push_back({volume, {}});
      yd.books.push_back(std::move(b));
    }
    Text t;
    t.title = base[i].title.empty() ? std::u16string(u"無題") : base[i].title;
    t.author_field = attribution(u"唐", base[i].author);
    t.biography = base_info[i].biography;
    // The paragraphs come from the collation result, not from the base poem, and are moved out, so
    // each entry of c.base can be used once.
    t.paragraphs = std::move(c.base[i]);
    for (const std::u16string& n : base_info[i].notes) t.notes.push_back({u"[注]", clean_note(n)});
    yd.books.back().lines.push_back(text_line(std::move(t)));
  }
  p.parts.push_back(std::move(yd));

  Part supplement{u"全唐詩補遺", {}, {}};
  std::set<std::u16string> given;
  for (size_t i = 0; i < other.size(); ++i) {
    // Poems already matched are in the main edition. The numbering follows the source shard, so a
    // shard whose poems were all matched makes no book and leaves a gap in the numbers.
    if (c.other_used[i]) continue;
    const std::u16string book_name =
        u"全唐詩補遺第" + from_utf8(std::to_string(other_shard[i] + 1)) + u"冊";
    if (supplement.books.empty() || supplement.books.back().name != book_name) {
      Book b;
      b.name = book_name;
      b.entries.push_back({book_name, {}});
      supplement.books.push_back(std::move(b));
    }
    std::vector<Paragraph> paras;
    for (const std::u16string& s : other[i].paragraphs) paras.push_back(Paragraph{s, {}});
    Text t = make_text(other[i].title, attribution(u"唐", other[i].author), std::move(paras));
    for (const std::u16string& n : other_notes[i]) t.notes.push_back({u"[注]", clean_note(n)});
    attach_bio(t, other[i].author, other_bios, given);
    supplement.books.back().lines.push_back(text_line(std::move(t)));
  }
  if (!supplement.books.empty()) p.parts.push_back(std::move(supplement));
  return p;
}

namespace {

// The poems of a shard that get their author's biography: the first poem
// of each author who has one, in shard order across the shards, as a
// reading one by one gives them. `authors_of(s)` gives the authors of
// shard s's texts in order; the result, by shard, lists (text, biography).
std::vector<std::vector<std::pair<size_t, std::u16string>>> first_poems_with_bios(
    size_t shards, const std::function<std::vector<std::u16string>(size_t)>& authors_of,
    const std::map<std::u16string, std::u16string>& bios) {
  // Per shard, read side by side: each author's first text there.
  std::vector<std::vector<std::pair<size_t, std::u16string>>> firsts(shards);
  // Each task writes only its own element of firsts, so no lock is needed. The function passed in
  // is called from several threads at once and must keep to its own shard's data in the same way.
  run_tasks(shards, worker_count(), [&](size_t s) {
    std::set<std::u16string> seen;
    const std::vector<std::u16string> authors = authors_of(s);
    for (size_t k = 0; k < authors.size(); ++k)
      if (bios.count(authors[k]) && seen.insert(authors[k]).second) firsts[s].push_back({k, authors[k]});
  });
  std::set<std::u16string> given;
  std::vector<std::vector<std::pair<size_t, std::u16string>>> out(shards);
  // This pass runs in shard order on one thread, which makes the outcome independent of thread
  // timing. An author first met at text 5 of shard 0 and text 2 of shard 3 gets the biography in
  // shard 0 alone.
  for (size_t s = 0; s < shards; ++s)
    for (auto& [k, author] : firsts[s])
      if (given.insert(author).second) out[s].push_back({k, bios.at(author)});
  return out;
}

}  // namespace

// The Song poems and lyrics are most of the corpus: their shards are read
// here for their counts and authors only, and read again, one book each,
// when the book is rendered.
Part Loader::song_shi() {
  Part p{u"全宋詩", {}, {}};
  const std::vector<std::string> files = [&] {
    std::vector<std::string> f = shard_files("quantangshi", "poet.song.");
    if (options_.subset) f.resize(std::min<size_t>(f.size(), 4));
    return f;
  }();
  const auto bios = author_bios("quantangshi/authors.song.json", "name", "desc");
  std::vector<uint32_t> counts(files.size());
  const auto bios_at = first_poems_with_bios(
      files.size(),
      [&](size_t s) {
        const json j = read(files[s]);
        if (!j.is_array()) throw SourceError(files[s] + ": not a list");
        std::vector<std::u16string> authors;
        for (const json& poem : j) authors.push_back(str(poem, "author"));
        // The count is a by-product of the author pass. It is complete before the books below use
        // it, because first_poems_with_bios returns after its tasks have run.
        counts[s] = uint32_t(authors.size());
        return authors;
      },
      bios);
  for (size_t s = 0; s < files.size(); ++s) {
    Book b;
    b.name = u"全宋詩第" + from_utf8(std::to_string(s + 1)) + u"冊";
    b.entries.push_back({b.name, {}});
    b.planned_lines = counts[s];
    // Everything is captured by value because the callback can run after the loader is gone. It
    // uses parse_file and not read(), which would touch the loader's lock and count.
    b.read_lines = [path = dist_ + "/" + files[s], file = files[s], bios = bios_at[s]] {
      const json j = parse_file(path);
      if (!j.is_array()) throw SourceError(file + ": not a list");
      std::vector<CatLine> lines;
      for (const json& poem : j)
        lines.push_back(
            text_line(make_text(str(poem, "title"), attribution(u"宋", str(poem, "author")), paragraphs(poem, "paragraphs"))));
      for (const auto& [k, bio] : bios)
        if (k < lines.size()) lines[k].text.biography = bio;
      return lines;
    };
    p.books.push_back(std::move(b));
  }
  return p;
}

Part Loader::song_ci() {
  Part p{u"全宋詞", {}, {}};
  std::vector<std::string> files = shard_files("songci", "ci.song.");
  if (options_.subset) files.resize(std::min<size_t>(files.size(), 1));
  const auto bios = author_bios("songci/author.song.json", "name", "description");
  // The subset keeps the first 300 lyrics of its shard.
  const size_t most = options_.subset ? 300 : SIZE_MAX;
  std::vector<uint32_t> counts(files.size());
  const auto bios_at = first_poems_with_bios(
      files.size(),
      [&](size_t s) {
        const json j = read(files[s]);
        if (!j.is_array()) throw SourceError(files[s] + ": not a list");
        std::vector<std::u16string> authors;
        for (const json& ci : j) {
          if (authors.size() >= most) break;
          authors.push_back(str(ci, "author"));
        }
        counts[s] = uint32_t(authors.size());
        return authors;
      },
      bios);
  for (size_t s = 0; s < files.size(); ++s) {
    Book b;
    b.name = u"全宋詞第" + from_utf8(std::to_string(s + 1)) + u"冊";
    b.entries.push_back({b.name, {}});
    b.planned_lines = counts[s];
    b.read_lines = [path = dist_ + "/" + files[s], file = files[s], bios = bios_at[s], most] {
      const json j = parse_file(path);
      if (!j.is_array()) throw SourceError(file + ": not a list");
      std::vector<CatLine> lines;
      for (const json& ci : j) {
        if (lines.size() >= most) break;
        // Lyrics are titled by their tune, the "rhythmic" field.
        Text t = make_text(str(ci, "rhythmic"), attribution(u"宋", str(ci, "author")), paragraphs(ci, "paragraphs"));
        t.prologue = str(ci, "prologue");
        lines.push_back(text_line(std::move(t)));
      }
      for (const auto& [k, bio] : bios)
        if (k < lines.size()) lines[k].text.biography = bio;
      return lines;
    };
    p.books.push_back(std::move(b));
  }
  return p;
}

// Numbered notes "1.詞--解釋" become notes labelled by their number.
std::vector<Note> numbered_notes(const std::vector<Paragraph>& notes) {
  std::vector<Note> out;
  for (size_t i = 0; i < notes.size(); ++i)
    out.push_back(Note{u"[" + from_utf8(std::to_string(i + 1)) + u"]", clean_note(notes[i].text)});
  return out;
}

// 五代詞: 花間集 (a preface, then ten 卷 as headings, one volume entry per 卷)
// and 南唐二主詞 (its introduction as the book's heading line).
Part Loader::wudai() {
  Part p{u"五代詞", {}, {}};
  static const std::map<std::u16string, std::u16string> huajian_dynasty = {
      {u"温庭筠", u"唐"}, {u"皇甫松", u"唐"}, {u"韦庄", u"前蜀"}, {u"薛昭蕴", u"前蜀"},
      {u"牛峤", u"前蜀"}, {u"牛希济", u"前蜀"}, {u"毛文锡", u"前蜀"}, {u"魏承班", u"前蜀"},
      {u"尹鹗", u"前蜀"}, {u"李珣", u"前蜀"}, {u"和凝", u"後晋"}, {u"孙光宪", u"荊南"}};
  auto huajian_line = [&](const json& ci) {
    const std::u16string author = str(ci, "author");
    const auto d = huajian_dynasty.find(author);
    std::u16string title = str(ci, "title");
    // Pieces without a title of their own are named by their tune, and only if that is missing too
    // does make_text put 無題.
    if (title.empty()) title = str(ci, "rhythmic");
    Text t = make_text(title, attribution(d == huajian_dynasty.end() ? u"後蜀" : d->second, author),
                       paragraphs(ci, "paragraphs"));
    t.notes = numbered_notes(paragraphs(ci, "notes"));
    return text_line(std::move(t));
  };
  Book hj;
  hj.name = u"花間集";
  hj.leading_heading = true;
  {
    const json& j = read("wudaishici/huajianji/huajianji-0-preface.json");
    if (!j.is_array() || j.empty()) throw SourceError("huajianji preface: empty");
    CatLine pre = huajian_line(j[0]);
    pre.heading = true;
    // Both copies of the title are set, since text_line has already copied the first one into the
    // line. The preface is a heading that carries text, and it gets no volume entry.
    pre.title = pre.text.title = u"花間集序";
    hj.lines.push_back(std::move(pre));
  }
  for (int v = 1; v <= 10; ++v) {
    // The tenth volume's file is named with an x in place of its number.
    const std::string file = v == 10 ? "wudaishici/huajianji/huajianji-x-juan.json"
                                     : "wudaishici/huajianji/huajianji-" + std::to_string(v) + "-juan.json";
    const json& j = read(file);
    if (!j.is_array()) throw SourceError(file + ": not a list");
    const std::u16string volume = u"卷" + chinese_number(v);
    hj.entries.push_back({volume, {}});
    CatLine h = heading(volume);
    for (size_t i = 0; i < j.size(); ++i)
      if (keep(i, 10)) h.children.push_back(huajian_line(j[i]));
    hj.lines.push_back(std::move(h));
  }
  p.books.push_back(std::move(hj));

  Book nt;
  nt.name = u"南唐二主詞";
  nt.leading_heading = true;
  nt.entries.push_back({nt.name, {}});
  {
    const json& intro = read("wudaishici/nantang/intro.json");
    // The introduction is a heading with a text of its own and an empty author field, where
    // heading() would make a line without text.
    CatLine h = text_line(make_text(str(intro, "title"), {}, paragraphs(intro, "desc")));
    h.heading = true;
    nt.lines.push_back(std::move(h));
  }
  const auto bios = author_bios("wudaishici/nantang/authors.json", "name", "desc");
  std::set<std::u16string> given;
  const json& j = read("wudaishici/nantang/poetrys.json");
  if (!j.is_array()) throw SourceError("nantang poetrys.json: not a list");
  for (size_t i = 0; i < j.size(); ++i) {
    if (!keep(i, 8)) continue;
    const std::u16string author = str(j[i], "author");
    std::u16string title = str(j[i], "title");
    if (title.empty()) title = str(j[i], "rhythmic");
    Text t = make_text(title, attribution(u"南唐", author), paragraphs(j[i], "paragraphs"));
    t.notes = numbered_notes(paragraphs(j[i], "notes"));
    // Runs after the subset test, so the biography goes to the author's first poem that is
    // actually kept.
    attach_bio(t, author, bios, given);
    nt.lines.push_back(text_line(std::move(t)));
  }
  p.books.push_back(std::move(nt));
  return p;
}

Part Loader::yuanqu() {
  Part p{u"元曲", {}, {}};
  const json& j = read("yuanqu/yuanqu.json");
  if (!j.is_array()) throw SourceError("yuanqu.json: not a list");
  const size_t per_book = 1000;
  for (size_t i = 0; i < j.size(); ++i) {
    if (options_.subset && i >= 300) break;
    // Index 0 opens the first book, so back() below always has one to return. Entry 1000 opens the
    // second, and 2500 entries make three books.
    if (i % per_book == 0) {
      Book b;
      b.name = u"元曲第" + from_utf8(std::to_string(i / per_book + 1)) + u"冊";
      b.entries.push_back({b.name, {}});
      p.books.push_back(std::move(b));
    }
    p.books.back().lines.push_back(text_line(
        make_text(str(j[i], "title"), attribution(u"元", str(j[i], "author")), paragraphs(j[i], "paragraphs"))));
  }
  return p;
}

// "唐代" → "唐": the primers name some dynasties with a trailing 代.
std::u16string dynasty_name(std::u16string d) {
  d = clean_source_text(std::move(d));
  if (d.size() == 2 && d[1] == u'代') d.resize(1);
  return d;
}

// "先秦：左丘明", "（唐）孟浩然" → 【先秦】左丘明, 【唐】孟浩然.
std::u16string primer_author(std::u16string a, const std::u16string& fallback_dynasty) {
  // The full-width colon is tried before the ASCII one, and each side is cleaned after the cut to
  // remove blanks around it. The dynasty still passes through attribution, where 先秦 is written as
  // 周.
  for (const char16_t* sep : {u"：", u":"}) {
    const size_t k = a.find(sep);
    if (k != std::u16string::npos) return attribution(dynasty_name(a.substr(0, k)), clean_source_text(a.substr(k + 1)));
  }
  if (a.size() > 2 && (a[0] == u'（' || a[0] == u'(')) {
    const size_t k = a.find_first_of(u"）)");
    if (k != std::u16string::npos) return attribution(dynasty_name(a.substr(1, k - 1)), clean_source_text(a.substr(k + 1)));
  }
  // A life span after the name is not part of it.
  const size_t paren = a.find_first_of(u"（(");
  // The position must be above 0, since cutting at an opening parenthesis in first place would
  // leave no name at all.
  if (paren != std::u16string::npos && paren > 0) a = a.substr(0, paren);
  return attribution(fallback_dynasty, a);
}

// The primers: each file one book. Nested "content" groups become heading
// lines; a file's abstract or preface becomes the book's heading line.
Part Loader::mengxue() {
  Part p{u"蒙學", {}, {}};
  struct Primer {
    const char* file;
    const char16_t* dynasty;  // of the compiler named in the file
  };
  static const Primer primers[] = {
      {"sanzijing-traditional.json", u"宋"}, {"sanzijing-new.json", u"宋"}, {"baijiaxing.json", u"宋"},
      {"qianziwen.json", u"梁"}, {"dizigui.json", u"清"}, {"zhuzijiaxun.json", u"清"},
      {"zengguangxianwen.json", u"明"}, {"shenglvqimeng.json", u"清"}, {"youxueqionglin.json", u"明"},
      {"wenzimengqiu.json", u"清"}, {"qianjiashi.json", u"唐"}, {"tangshisanbaishou.json", u"唐"},
      {"guwenguanzhi.json", u"清"}};
  for (const Primer& pr : primers) {
    const json& j = read(std::string("mengxue/") + pr.file);
    if (!j.is_object()) throw SourceError(std::string(pr.file) + ": not an object");
    Book b;
    b.name = str(j, "title");
    const std::u16string tag = str(j, "tags");
    // The edition is added to the title so that two versions of the same primer get different book
    // names.
    if (tag == u"新版" || tag == u"傳統版") b.name += u"(" + tag + u")";
    // The presence test has to come first: on a const object, operator[] with a missing key is
    // undefined in this library. Without an author string the book's author is empty, and no tag
    // is made up from the table.
    const std::u16string book_author =
        j.contains("author") && j["author"].is_string() ? primer_author(str(j, "author"), pr.dynasty) : u"";
    std::vector<Paragraph> front = paragraphs(j, "abstract");
    // Abstract and preface share one heading text, in that order. If both are empty there is no
    // heading line and leading_heading is not set.
    for (Paragraph& para : paragraphs(j, "preface")) front.push_back(std::move(para));
    if (!front.empty()) {
      CatLine h = text_line(make_text(b.name + u"提要", {}, std::move(front)));
      h.heading = true;
      b.lines.push_back(std::move(h));
      b.leading_heading = true;
    }
    size_t kept = 0;
    // A group holds either texts (paragraphs) or further groups (content).
    std::function<void(const json&, std::vector<CatLine>&, int)> walk = [&](const json& node,
                                                                           std::vector<CatLine>& into,
                                                                           int depth) {
      std::u16string name = str(node, "chapter");
      if (name.empty()) name = str(node, "title");
      if (name.empty()) name = str(node, "type");
      auto content = node.find("content");
      // Only the first element decides: an object means a list of groups. Anything else falls
      // through to the paragraphs of the node itself.
      if (content != node.end() && content->is_array() && !content->empty() && (*content)[0].is_object()) {
        if (depth == 0) {
          // The file's own node makes no heading, as the book already carries its name; its groups
          // go straight into the book's lines.
          for (const json& c : *content) walk(c, into, 1);
          return;
        }
        // In these two books each top-level group becomes an entry of its own. Books that get none
        // here receive a single entry under their own name after the walk.
        if (depth == 1 && (std::u16string_view(b.name).find(u"古文觀止") == 0 ||
                           std::u16string_view(b.name).find(u"幼學瓊林") == 0))
          b.entries.push_back({name, {}});
        CatLine h = heading(name);
        for (const json& c : *content) walk(c, h.children, depth + 1);
        if (!h.children.empty()) into.push_back(std::move(h));
        return;
      }
      std::vector<Paragraph> paras = paragraphs(node, "paragraphs");
      if (paras.empty()) return;
      // The counter runs over the texts of one book that have paragraphs, so the subset keeps
      // texts 0, 8, 16 and so on, whatever group they are in.
      if (options_.subset && kept++ % 8 != 0) return;
      std::u16string author = book_author;
      // A text's own author replaces the book's. At depth 0 the node is the file itself, whose
      // author has already been read.
      if (node.contains("author") && node["author"].is_string() && depth > 0)
        author = primer_author(str(node, "author"), pr.dynasty);
      Text t = make_text(depth == 0 ? b.name : name, author, std::move(paras));
      if (const std::u16string src = str(node, "source"); !src.empty()) t.notes.push_back({u"[出處]", src});
      into.push_back(text_line(std::move(t)));
    };
    walk(j, b.lines, 0);
    if (b.entries.empty()) b.entries.push_back({b.name, {}});
    // A book needs at least one line beyond its opening heading, so a primer that yields no texts
    // is left out altogether.
    if (b.lines.size() > (b.leading_heading ? 1u : 0u)) p.books.push_back(std::move(b));
  }
  return p;
}

// Single-author and small collections.
Part Loader::bieji() {
  Part p{u"別集", {}, {}};
  // The parameters cover the differences between the files: the key that holds the body, and
  // either a fixed author or an empty string to read each entry's own. The last one is the
  // subset's step.
  auto simple = [&](const std::string& file, const std::u16string& name, const char* body_key,
                    const std::u16string& fixed_author, const std::u16string& dynasty, size_t every) {
    const json& j = read(file);
    if (!j.is_array()) throw SourceError(file + ": not a list");
    Book b;
    b.name = name;
    b.entries.push_back({name, {}});
    for (size_t i = 0; i < j.size(); ++i) {
      if (!keep(i, every)) continue;
      const json& t = j[i];
      std::u16string author = fixed_author.empty() ? str(t, "author") : fixed_author;
      std::vector<Paragraph> paras = paragraphs(t, body_key);
      std::u16string title = str(t, "title");
      if (title.empty() && !paras.empty()) {
        // Untitled entries (the aphorisms of 幽夢影) are named by their opening words.
        const std::u16string& s = paras[0].text;
        size_t end = s.find_first_of(u"，。；：、！？");
        // The title runs to the first punctuation mark but holds at most 12 code units: a mark at
        // 5 gives 5 units, one at 20 gives 12. It is a copy made before the paragraphs are moved
        // into the text.
        title = s.substr(0, std::min<size_t>(end == std::u16string::npos ? s.size() : end, 12));
      }
      Text text = make_text(title, attribution(dynasty, author), std::move(paras));
      text.prologue = str(t, "prologue");
      for (const Paragraph& c : paragraphs(t, "comment")) text.notes.push_back({u"[評]", c.text});
      b.lines.push_back(text_line(std::move(text)));
    }
    p.books.push_back(std::move(b));
  };
  simple("caocaoshiji/caocao.json", u"曹操詩集", "paragraphs", u"曹操", u"三國魏", 4);
  simple("nalanxingde/纳兰性德诗集.json", u"納蘭性德詩集", "para", {}, u"清", 10);
  simple("shuimotangshi/shuimotangshi.json", u"水墨唐詩", "paragraphs", {}, u"唐", 10);
  simple("youmengying/youmengying.json", u"幽夢影", "content", u"張潮", u"清", 10);
  return p;
}

Corpus Loader::load() {
  Corpus c;
  c.root.name = u"古典詩文";
  // The collections share nothing but the progress count: each is read on
  // a thread of its own and they are put together in their fixed order.
  // The Tang and Song poems are most of the time.
  using CollectionReader = Part (Loader::*)();
  // This order is the order of the collections in the finished corpus, whichever thread ends
  // first.
  const CollectionReader collections[] = {&Loader::shijing, &Loader::chuci,   &Loader::sishu,    &Loader::tang,
                                          &Loader::wudai,   &Loader::song_shi, &Loader::song_ci, &Loader::yuanqu,
                                          &Loader::mengxue, &Loader::bieji};
  std::vector<std::future<Part>> being_read;
  // The async policy forces a thread for each reader; the default could put the work off until
  // get() and run them one after another.
  for (CollectionReader reader : collections) being_read.push_back(std::async(std::launch::async, reader, this));
  // Futures are collected in list order, and get() rethrows a reader's exception, so of several
  // failures the earliest in the list is reported. The remaining futures then wait for their
  // threads as they are destroyed, so no reader outlives the loader.
  for (std::future<Part>& collection : being_read) c.root.parts.push_back(collection.get());
  c.tang_author_pairs = author_pairs_;
  c.tang_base = tang_base_;
  c.tang_collated = tang_collated_;
  c.tang_supplement = tang_supplement_;
  c.tang_restored = tang_restored_;
  c.tang_script_only = tang_script_only_;
  return c;
}

}  // namespace

Corpus load_corpus(const std::string& package, const SourceOptions& options,
                   const SourceProgress& progress) {
  // The loader is destroyed on return while the corpus lives on, which is why the Song books'
  // callbacks carry their own paths and biographies.
  Loader loader(package, options, progress);
  return loader.load();
}

}  // namespace corvel::mkdata
