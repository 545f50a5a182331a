#pragma once
// Where the reader has been and wants to come back to: the back and forward
// history of the texts and positions opened, the bookmarks with their
// notes, and the place the last session ended at. Plain classes: the window
// records and restores places, the tests drive them alone.
//
// The file (reading_places_path()) is JSON of its own, apart from the
// settings file:
//   {"version": 1, "catalogue": name, "lines": line count,
//    "last": place or null, "bookmarks": [place + "title", "note", "created"]}
// with a place {"text", "part", "line", "position"}. It is written
// atomically; one that cannot be read as such is set aside under a new name
// and the store starts empty, so a damaged file never stops the program.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

// A text and part of the catalogue, the line it shows and the character
// position at the top of the pane.
struct ReadingPlace {
  int text = -1;
  int part = -1;
  int line = -1;
  int position = 0;
  bool same_part(const ReadingPlace& other) const { return text == other.text && part == other.part; }
  bool operator==(const ReadingPlace&) const = default;
};

// Back and forward through the parts opened, as a browser goes: opening
// another part drops the forward list; at most kLimit places are kept back.
class ReadingHistory {
 public:
  static constexpr size_t kLimit = 200;

  // The reader leaves `from` for another part.
  void leave(const ReadingPlace& from);
  bool can_back() const { return !back_.empty(); }
  bool can_forward() const { return !forward_.empty(); }
  // The place to go to; `here` goes onto the other list. None when empty.
  std::optional<ReadingPlace> back(const ReadingPlace& here);
  std::optional<ReadingPlace> forward(const ReadingPlace& here);
  size_t back_count() const { return back_.size(); }

 private:
  std::vector<ReadingPlace> back_, forward_;
};

struct Bookmark {
  ReadingPlace place;
  std::string title;    // UTF-8: the text's title when it was marked
  std::string label;    // UTF-8: the line identifier at the place, if any
  std::string note;     // UTF-8, may be empty
  std::string created;  // UTC, ISO 8601
};

class ReadingPlaces {
 public:
  // The catalogue the places belong to; a file written for another one
  // (another name or line count) is read but its places are not restored.
  void set_catalogue(std::string name, int line_count);

  // Reads the file at path. A missing file is an empty store, not an
  // error. A file that is not a store is moved to `path + ".damaged"`
  // (numbered when that exists) and the store starts empty; the returned
  // message (UTF-8, for the window) says so ("" when all went well).
  std::string load(const std::string& path);
  // Writes the store to path (creating its folder). False when it could
  // not be written; the old file is then untouched.
  bool save(const std::string& path) const;

  // The last place, only when the file was written for this catalogue.
  std::optional<ReadingPlace> last_place() const;
  void set_last_place(const ReadingPlace& place) { last_ = place; }

  const std::vector<Bookmark>& bookmarks() const { return bookmarks_; }
  void add_bookmark(Bookmark b) { bookmarks_.push_back(std::move(b)); }
  void remove_bookmark(size_t i);
  void set_note(size_t i, std::string note);

  ReadingHistory& history() { return history_; }
  const ReadingHistory& history() const { return history_; }

 private:
  std::string catalogue_;
  int line_count_ = -1;
  std::string file_catalogue_;
  int file_line_count_ = -1;
  std::optional<ReadingPlace> last_;
  std::vector<Bookmark> bookmarks_;
  ReadingHistory history_;
};

// $XDG_DATA_HOME/corvel/reading.json, or ~/.local/share/corvel/reading.json
// when XDG_DATA_HOME is unset, empty or not absolute. "" without a home.
std::string reading_places_path();

// Now, UTC, ISO 8601.
std::string utc_now();

}  // namespace corvel
