// Linking the records read from a catalogue file into the element tree.
#include <cstdint>
#include <string>
#include <vector>

#include "corpus/catalogue/dir_base.h"

namespace corvel {

namespace {

// "第 3 部" and the like: how the user is told which element is meant
// (1-based, as the grids count).
std::string element_words(int kind, int64_t index) {
  const char* noun = kind == kLineKind ? "行" : kind == kBookKind ? "部" : kind == kPartKind ? "類" : "項";
  return "第 " + std::to_string(index + 1) + " " + noun;
}
std::string element_words(const TElement& e) { return element_words(e.kind(), e.index()); }

}  // namespace

void DirBase::note_link_damage(const std::string& what) {
  if (link_damage_count_++ == 0) first_link_damage_ = what;
}

std::string DirBase::link_damage() const {
  if (link_damage_count_ == 0) return {};
  std::string text = "目錄樹已損壞：" + first_link_damage_;
  if (link_damage_count_ > 1) text += "（共 " + std::to_string(link_damage_count_) + " 處）";
  return text;
}

void DirBase::link() {
  for (size_t i = 0; i < lines_.size(); ++i) lines_[i]->set_index(static_cast<int>(i));
  for (size_t i = 0; i < books_.size(); ++i) books_[i]->set_index(static_cast<int>(i));
  for (size_t i = 0; i < parts_.size(); ++i) parts_[i]->set_index(static_cast<int>(i));
  link_damage_count_ = 0;
  first_link_damage_.clear();

  // A child link that names no element, and an element that two links
  // claim, are kept as the format says (a null child; the later parent)
  // and counted: the tree then shows texts in the wrong place or not at
  // all, and the user is told.
  auto resolve = [this](TElement& owner) {
    if (owner.child_count() == 0) return;
    for (ChildRef& ref : owner.children()) {
      ref.element = element(ref.kind, ref.index);
      if (!ref.element) {
        note_link_damage(element_words(owner) + "的子項指向不存在的" + element_words(static_cast<int>(ref.kind), ref.index));
        continue;
      }
      if (ref.element->parent() && ref.element->parent() != &owner)
        note_link_damage(element_words(*ref.element) + "同時是" + element_words(*ref.element->parent()) + "和" +
                         element_words(owner) + "的子項");
      ref.element->set_parent(&owner);
    }
  };
  for (auto& p : parts_) resolve(*p);
  for (auto& b : books_) {
    resolve(*b);
    b->set_catalogue(this);
  }
  plain_book_count_ = 0;
  for (auto& b : books_) {
    if (b->heading_count() <= 0 && !b->IsMarked()) ++plain_book_count_;
  }
  for (auto& l : lines_) {
    resolve(*l);
    l->set_catalogue(this);
  }
  break_child_cycles();
  // Every line hangs in the tree, and a line that records its book (from
  // version 10002) lies under that book.
  for (TLine* l : lines_) {
    const TElement* e = l->parent();
    if (!e) {
      note_link_damage(element_words(*l) + "不在目錄樹中");
      continue;
    }
    // A negative book index records none (writers that do not keep it).
    if (version_ < 10002 || l->book_index() < 0) continue;
    for (size_t steps = 0; e && e->kind() == kLineKind && steps < lines_.size(); ++steps) e = e->parent();
    if (e && e->kind() == kBookKind && e->index() != l->book_index())
      note_link_damage(element_words(*l) + "記的所屬部（" + element_words(kBookKind, l->book_index()) + "）與目錄樹中的（" +
                       element_words(*e) + "）不同");
  }
  lines_linked_ = true;
}

// A corrupt file can make an element its own ancestor. Such links are cut
// here, once, so that no walk down the children and no climb up the parents
// has to guard against going round for ever: a depth-first walk from the
// root part (then from whatever it did not reach) nulls every child link
// that leads back to an element still on the walk's path. When that link
// had set the element's parent, the parent becomes the element the walk
// reached it from (none for where a walk began). What is left is a graph
// without cycles, and every parent holds a child link that remains.
void DirBase::break_child_cycles() {
  const size_t lines = lines_.size(), books = books_.size();
  auto id_of = [&](const TElement* e) -> size_t {
    switch (e->kind()) {
      case kLineKind: return static_cast<size_t>(e->index());
      case kBookKind: return lines + static_cast<size_t>(e->index());
      default: return lines + books + static_cast<size_t>(e->index());
    }
  };
  enum : uint8_t { kUnvisited = 0, kOnPath = 1, kDone = 2 };
  std::vector<uint8_t> state(lines + books + parts_.size(), kUnvisited);
  struct Frame {
    TElement* element;
    size_t next_child;
  };
  std::vector<Frame> path;
  std::vector<TElement*> reached_from(state.size(), nullptr);

  auto walk_from = [&](TElement* root) {
    if (state[id_of(root)] != kUnvisited) return;
    state[id_of(root)] = kOnPath;
    path.push_back({root, 0});
    while (!path.empty()) {
      Frame& f = path.back();
      const size_t child_count = static_cast<size_t>(f.element->child_count());
      if (f.next_child == child_count) {
        state[id_of(f.element)] = kDone;
        path.pop_back();
        continue;
      }
      ChildRef& ref = f.element->children()[f.next_child++];
      TElement* child = ref.element;
      if (!child) continue;
      uint8_t& s = state[id_of(child)];
      if (s == kOnPath) {
        if (child->parent() == f.element) child->set_parent(reached_from[id_of(child)]);
        ref.element = nullptr;
        note_link_damage(element_words(*f.element) + "的子項又是它的上層（" + element_words(*child) + "），連結已切斷");
      } else if (s == kUnvisited) {
        s = kOnPath;
        reached_from[id_of(child)] = f.element;
        path.push_back({child, 0});  // invalidates f
      }
    }
  };
  for (auto& p : parts_) walk_from(p.get());
  for (auto& b : books_) walk_from(b.get());
  for (TLine* l : lines_) walk_from(l);
}

}  // namespace corvel
