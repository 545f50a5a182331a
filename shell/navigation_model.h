#pragma once
// Which text and part are on screen, how a catalogue line becomes a book
// file and a part, stepping through the corpus and through the hits of the
// last full-text search. The window drives it and draws what it asks for
// through NavigationView; tests drive it without a window.
//
// Ownership: the model owns the open book file and the process-wide hit
// state; it points at the catalogues (owned by the main frame), which must
// outlive it or be unset first.
#include <functional>
#include <string>
#include <vector>

#include "corpus/texts/book_text.h"
#include "text/hit_state.h"
#include "text/searchable_text.h"

namespace corvel {

class DirBase;

// What the model asks of the window.
class NavigationView {
 public:
  // The part on screen is about to change: forget the remembered line label,
  // so the part opens at its start.
  virtual void reset_start_line() {}
  // Empty the formatter's per-text lists (the note list among them), format
  // the part text with the model's hits() and show it. Returns the display
  // position of each of those hits as the formatting pass placed it (-1 for
  // a hit it did not show; none when no hits are drawn): the model keeps
  // them in its hit records.
  virtual std::vector<int32_t> render_part(const std::u16string& part_text) = 0;
  // Scroll so that the line holding this character position becomes the
  // first visible one; -1 scrolls back to the top.
  virtual void scroll_to_position(int position) = 0;
  // Select the tree item of this element without treating it as a click.
  virtual void select_tree_element(int kind, int index) = 0;
  // The part asked for cannot be shown (its book file is missing, damaged
  // or of another build, or has no such part): say why, where the text
  // would be.
  virtual void show_unreadable(const std::u16string& /*why*/) {}

 protected:
  ~NavigationView() = default;
};

class NavigationModel {
 public:
  // Where a displayed line was selected from.
  enum ListKind { kFromTitleAuthorList = 0, kFromFullTextResults = 1, kFromOtherResults = 2 };

  explicit NavigationModel(NavigationView& view);

  void set_catalogue(DirBase* catalogue);
  // Asked of each book file once it is open: "" when it may be shown,
  // otherwise why not (a file that belongs to another build). Unset, every
  // file that opens is shown.
  using BookCheck = std::function<std::string(const std::string& path)>;
  void set_book_check(BookCheck check) { book_check_ = std::move(check); }
  void set_author_directory(DirBase* directory);
  DirBase* catalogue() const { return catalogue_; }
  DirBase* author_directory() const { return author_directory_; }

  HitState& hits() { return hits_; }
  const HitState& hits() const { return hits_; }
  // Keeps the display positions a formatting pass returned for the hits on
  // screen (position i for hit i; a hit without one gets -1). The window
  // calls it when the pane formats the part again by itself (a note opened
  // in place, another script); render_part's answer is kept the same way.
  void store_hit_positions(const std::vector<int32_t>& positions);
  BookText& book() { return book_; }
  int current_text() const { return current_text_; }
  int current_part() const { return current_part_; }
  int part_count() const { return book_.is_open() ? book_.block_count() : 0; }
  int target_line() const { return target_line_; }
  int last_synchronised_line() const { return last_synchronised_line_; }
  const std::u16string& part_text() const { return part_text_; }
  // Book name + "pic": the folder of the open book's picture glyphs.
  const std::u16string& picture_folder() const { return picture_folder_; }
  // The folder of the catalogue, where its books' files are; "" without one.
  std::string data_folder() const;

  // Opens text t's book file when it is not the open one and shows part k;
  // a negative k is the book's last part.
  void show_part(int t, int k);
  // Descends through first children to the first line that carries a part
  // number, then shows that part of its book.
  void open_catalogue_line(int line);
  // A click in a grid (directory 0 the catalogue, 1 the author directory)
  // or in the tree.
  void select_line(ListKind kind, int directory, int line);
  // Opens a catalogue line (a text) with these units drawn as its hits (an
  // aligned passage, with its differing units) in place of the last
  // search's; they stay its hits until another line is selected.
  void open_line_with_spans(int line, std::vector<FoundSpan> spans);
  void display_part(int k);
  // The tree asks for the next display; it then is not synchronised back.
  void set_requested_by_tree() { requested_by_tree_ = true; }
  bool requested_through_author_directory() const { return through_author_directory_; }

  bool can_first() const;
  bool can_previous() const { return can_first(); }
  bool can_next() const;
  bool can_last() const { return can_next(); }
  void first();
  void previous();
  void next();
  void last();

  bool can_next_hit() const;
  bool can_previous_hit() const;
  void next_hit();
  void previous_hit();
  // Makes hit `index` of the part on screen current and shows it; nothing
  // when hits are not active or there is no such hit.
  void go_to_hit(uint32_t index);

 private:
  bool open_text(int t);
  // Why part k of the book asked for is not on screen.
  std::u16string why_not_shown(int k) const;
  void render();
  void synchronise_tree();

  NavigationView& view_;
  DirBase* catalogue_ = nullptr;
  DirBase* author_directory_ = nullptr;
  BookText book_;
  HitState hits_;
  int current_text_ = -1;
  int current_part_ = -1;
  int target_line_ = -1;
  int last_synchronised_line_ = -1;
  std::u16string part_text_;
  std::u16string picture_folder_;
  BookCheck book_check_;
  std::u16string book_problem_;  // why the book asked for last did not open
  std::vector<FoundSpan> given_spans_;  // open_line_with_spans's, for given_line_
  int given_line_ = -1;
  bool requested_by_tree_ = false;
  bool through_author_directory_ = false;
};

}  // namespace corvel
