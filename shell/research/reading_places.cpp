/*
 * Keeps the reader's history as two stacks and stores the bookmarks and the last place in one JSON
 * file. Recording a move clears the way forward, while going back or forward shifts one place from
 * one stack to the other. Loading replaces the bookmarks and the last place only after every field
 * has parsed. The last place is handed out by comparing the open catalogue with the one named in
 * the file, so both must be set before it is asked for.
 */
#include "shell/research/reading_places.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "text/file_bytes.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kVersion = 1;
// A store of a few thousand bookmarks is a few hundred kilobytes; a file
// far beyond that is not one.
constexpr uint64_t kMaxFileBytes = 16u << 20;

// The result is a flat object, so save() can add a bookmark's title and note beside these four
// keys and place_of() can read a place straight from a bookmark.
json place_json(const ReadingPlace& p) {
  return {{"text", p.text}, {"part", p.part}, {"line", p.line}, {"position", p.position}};
}

// Throws json::exception for a value that is not a place.
ReadingPlace place_of(const json& j) {
  ReadingPlace p;
  p.text = j.at("text").get<int>();
  p.part = j.at("part").get<int>();
  p.line = j.at("line").get<int>();
  p.position = j.at("position").get<int>();
  return p;
}

// Picks the first free name: "reading.json.damaged", then "reading.json.damaged-2", "-3" and so
// on, so an earlier file set aside keeps its name. The count bounds the search.
std::string aside_name(const std::string& path) {
  std::string aside = path + ".damaged";
  for (int n = 2; fs::exists(aside) && n < 1000; ++n) aside = path + ".damaged-" + std::to_string(n);
  return aside;
}

}  // namespace

void ReadingHistory::leave(const ReadingPlace& from) {
  // A negative text means nothing was on screen yet, which is no place to return to; the forward
  // list is then kept as well.
  if (from.text < 0) return;
  forward_.clear();
  back_.push_back(from);
  if (back_.size() > kLimit) back_.erase(back_.begin());
}

// With A and B on the back list and the reader at C, this returns B, leaves A on the back list and
// puts C on the forward list. forward() from B then undoes exactly that.
std::optional<ReadingPlace> ReadingHistory::back(const ReadingPlace& here) {
  if (back_.empty()) return std::nullopt;
  const ReadingPlace to = back_.back();
  back_.pop_back();
  if (here.text >= 0) forward_.push_back(here);
  return to;
}

std::optional<ReadingPlace> ReadingHistory::forward(const ReadingPlace& here) {
  if (forward_.empty()) return std::nullopt;
  const ReadingPlace to = forward_.back();
  forward_.pop_back();
  // No limit check is needed: the forward list grows only when back() has taken an entry off this
  // one, so the list cannot pass kLimit here.
  if (here.text >= 0) back_.push_back(here);
  return to;
}

void ReadingPlaces::set_catalogue(std::string name, int line_count) {
  catalogue_ = std::move(name);
  line_count_ = line_count;
}

std::string ReadingPlaces::load(const std::string& path) {
  last_.reset();
  bookmarks_.clear();
  file_catalogue_.clear();
  file_line_count_ = -1;
  std::error_code error;
  if (path.empty() || !fs::exists(path, error)) return {};
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!read_file_bytes(path, bytes, kMaxFileBytes)) {
    problem = "讀不出或過大";
  } else {
    try {
      const json j = json::parse(bytes.begin(), bytes.end());
      if (!j.is_object() || j.at("version").get<int>() != kVersion) throw std::runtime_error("unknown version");
      // Collected in a local list, so a bad entry halfway through leaves the store empty rather
      // than half filled.
      std::vector<Bookmark> marks;
      for (const json& b : j.at("bookmarks")) {
        Bookmark m;
        m.place = place_of(b);
        m.title = b.at("title").get<std::string>();
        // The label may be missing; a missing title, note or date throws and the whole file is set
        // aside.
        m.label = b.value("label", std::string());
        m.note = b.at("note").get<std::string>();
        m.created = b.at("created").get<std::string>();
        marks.push_back(std::move(m));
      }
      std::optional<ReadingPlace> last;
      if (!j.at("last").is_null()) last = place_of(j.at("last"));
      file_catalogue_ = j.at("catalogue").get<std::string>();
      file_line_count_ = j.at("lines").get<int>();
      bookmarks_ = std::move(marks);
      last_ = last;
      return {};
    } catch (const std::exception& e) {
      problem = e.what();
    }
  }
  // Kept for the reader to look at; the store starts afresh.
  const std::string aside = aside_name(path);
  fs::rename(path, aside, error);
  return "書籤文件 " + path + " 已損壞，無法讀取（" + problem + "）。" +
         (error ? "它留在原處，下次保存時將被替換；書籤從空白開始。" : "它已改名為 " + aside + "；書籤從空白開始。");
}

bool ReadingPlaces::save(const std::string& path) const {
  if (path.empty()) return false;
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  json marks = json::array();
  for (const Bookmark& b : bookmarks_) {
    json m = place_json(b.place);
    m["title"] = b.title;
    m["label"] = b.label;
    m["note"] = b.note;
    m["created"] = b.created;
    marks.push_back(std::move(m));
  }
  json j = {{"version", kVersion}, {"catalogue", catalogue_}, {"lines", line_count_},
            {"last", last_ ? place_json(*last_) : json(nullptr)}, {"bookmarks", marks}};
  // Invalid UTF-8 in a note is replaced rather than failing the write.
  const std::string text = j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  return write_file_atomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<ReadingPlace> ReadingPlaces::last_place() const {
  // A file written for 500 lines gives no last place in a catalogue of 501, since its line numbers
  // may point elsewhere. The bookmarks are still listed.
  if (!last_ || file_catalogue_ != catalogue_ || file_line_count_ != line_count_) return std::nullopt;
  return last_;
}

void ReadingPlaces::remove_bookmark(size_t i) {
  if (i < bookmarks_.size()) bookmarks_.erase(bookmarks_.begin() + static_cast<std::ptrdiff_t>(i));
}

void ReadingPlaces::set_note(size_t i, std::string note) {
  if (i < bookmarks_.size()) bookmarks_[i].note = std::move(note);
}

std::string reading_places_path() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    base = fs::path(home) / ".local" / "share";
  }
  return (base / "corvel" / "reading.json").string();
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

}  // namespace corvel
