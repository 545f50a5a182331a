// Linking the records read from a catalogue file into the element tree.
#include <cstdint>
#include <vector>

#include "corpus/catalogue/dir_base.h"

namespace corvel {

void DirBase::link() {
  for (size_t i = 0; i < lines_.size(); ++i) lines_[i]->set_index(static_cast<int>(i));
  for (size_t i = 0; i < books_.size(); ++i) books_[i]->set_index(static_cast<int>(i));
  for (size_t i = 0; i < parts_.size(); ++i) parts_[i]->set_index(static_cast<int>(i));

  auto resolve = [this](TElement& owner) {
    if (owner.child_count() == 0) return;
    for (ChildRef& ref : owner.children()) {
      ref.element = element(ref.kind, ref.index);
      if (ref.element) ref.element->set_parent(&owner);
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
