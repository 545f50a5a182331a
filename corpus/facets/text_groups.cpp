/*
 * Builds the group tables in one pass over the tree and one over the lines. The tree walk comes
 * first, because it numbers the collections and settles each one's form, which the line pass then
 * looks up. The form, dynasty and author groups are seeded before the line pass, which fixes their
 * order; only names not yet known are added during it. The line pass must run in index order,
 * since a line can take its attribution from the last text-level line and its tune from an earlier
 * text of the same book.
 */
#include "corpus/facets/text_groups.h"

#include <unordered_map>

#include "corpus/authors/author_parse.h"
#include "corpus/authors/dynasty_tables.h"
#include "text/fold.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/facets/text_form.h"
#include "text/element.h"

namespace corvel {
namespace {

// Interns names into group ids in order of first sight.
class GroupNamer {
 public:
  explicit GroupNamer(FacetGroups& groups) : groups_(groups) {}
  uint32_t id(const std::u16string& key, std::u16string_view name, std::u16string_view detail = {}) {
    // The new id is the group count before the push, and the three vectors grow together, so an id
    // indexes all of them. A key seen again keeps the name and detail it was first given.
    auto [at, added] = ids_.try_emplace(key, groups_.group_count());
    if (added) {
      groups_.names.emplace_back(name);
      groups_.details.emplace_back(detail);
      groups_.parents.push_back(kNoGroup);
    }
    return at->second;
  }
  std::optional<uint32_t> find(const std::u16string& key) const {
    auto at = ids_.find(key);
    if (at == ids_.end()) return std::nullopt;
    return at->second;
  }

 private:
  FacetGroups& groups_;
  std::unordered_map<std::u16string, uint32_t> ids_;
};

std::u16string author_key(std::u16string_view dynasty, std::u16string_view author) {
  // The NUL between the parts keeps pairs apart that would otherwise join to the same string, such
  // as (AB, C) and (A, BC).
  std::u16string key(dynasty);
  key.push_back(u'\0');
  key.append(author);
  return key;
}

bool is_text_level(const TLine& line) {
  const std::u16string_view first = line.value_count() > 0 ? line.value(0) : std::u16string_view();
  return !first.empty() && first[0] == u'C';
}

// The group of the nearest part or book at or above e that has one.
uint32_t nearest_group(const TElement* e, const std::vector<uint32_t>& part_groups,
                       const std::vector<uint32_t>& book_groups) {
  // An element without a group is passed over and its parent tried. The step limit ends the climb
  // even if the parent links form a loop.
  for (int steps = 0; e && steps < 4096; ++steps, e = e->parent()) {
    const std::vector<uint32_t>* table = e->kind() == kPartKind ? &part_groups
                                         : e->kind() == kBookKind ? &book_groups
                                                                  : nullptr;
    if (table && e->index() >= 0 && static_cast<size_t>(e->index()) < table->size() &&
        (*table)[static_cast<size_t>(e->index())] != kNoGroup)
      return (*table)[static_cast<size_t>(e->index())];
  }
  return kNoGroup;
}

}  // namespace

uint32_t FacetGroups::depth(uint32_t group) const {
  uint32_t d = 0;
  // The bound on d stops a loop in the parents. A group out of range has depth 0, as a top-level
  // one has.
  for (uint32_t g = group; g < parents.size() && parents[g] != kNoGroup && d < parents.size(); g = parents[g]) ++d;
  return d;
}

ElementRef TextGroups::collection_element(uint32_t group) const {
  return group < collection_elements_.size() ? collection_elements_[group] : ElementRef{};
}

uint32_t TextGroups::collection_group(ElementRef element) const {
  const std::vector<uint32_t>* table = element.kind == kPartKind ? &part_groups_
                                       : element.kind == kBookKind ? &book_groups_
                                                                   : nullptr;
  if (!table || element.index < 0 || static_cast<size_t>(element.index) >= table->size()) return kNoGroup;
  return (*table)[static_cast<size_t>(element.index)];
}

TextGroups TextGroups::build(const DirBase& catalogue) {
  TextGroups t;
  const size_t lines = static_cast<size_t>(catalogue.line_count());
  // Lines skipped further down keep this kNoGroup.
  for (FacetGroups& f : t.facets_) f.of_line.assign(lines, kNoGroup);

  // ---- collection: the tree below the root, in tree order ----
  FacetGroups& collections = t.facets_[facet_slot(FacetKind::kCollection)];
  t.part_groups_.assign(static_cast<size_t>(catalogue.part_count()), kNoGroup);
  t.book_groups_.assign(static_cast<size_t>(catalogue.book_count()), kNoGroup);
  // Grows in step with the collection groups. Its views point at the form constants, not at
  // element names.
  std::vector<std::u16string_view> forms;  // by collection group
  if (const TPart* root = catalogue.top()) {
    struct Visit {
      const TElement* element;
      uint32_t parent;
    };
    // Children are pushed last to first, so they are popped first to last, each subtree finished
    // before the next sibling. A parent thus gets a smaller id than its children, which
    // group_sizes relies on when it adds sizes up from the last group back.
    std::vector<Visit> stack;
    for (int i = root->child_count() - 1; i >= 0; --i)
      if (const TElement* c = root->child(i)) stack.push_back({c, kNoGroup});
    // Linked catalogues are acyclic; the bound keeps a broken one finite.
    size_t visits = 0;
    while (!stack.empty() && visits++ < (size_t{1} << 26)) {
      const Visit v = stack.back();
      stack.pop_back();
      const TElement* e = v.element;
      if (e->kind() == kLineKind) continue;
      std::vector<uint32_t>& table = e->kind() == kPartKind ? t.part_groups_ : t.book_groups_;
      if (e->index() < 0 || static_cast<size_t>(e->index()) >= table.size() ||
          table[static_cast<size_t>(e->index())] != kNoGroup)
        continue;  // out of range, or reached twice
      // Taken before the pushes below, so that it is the index they fill.
      const uint32_t id = collections.group_count();
      table[static_cast<size_t>(e->index())] = id;
      collections.names.push_back(e->name());
      collections.details.emplace_back();
      collections.parents.push_back(v.parent);
      t.collection_elements_.push_back({e->kind(), e->index()});
      const std::u16string_view marked = form_marked_by(e->name());
      // The parent's form is already stored, since a parent is numbered before its children are
      // pushed. Under a collection marked 詩, a book with no mark becomes 詩, while one marked 詞
      // stays 詞.
      forms.push_back(!marked.empty() ? marked : v.parent != kNoGroup ? forms[v.parent] : std::u16string_view());
      if (e->kind() == kBookKind) continue;  // a book's children are its lines
      for (int i = e->child_count() - 1; i >= 0; --i)
        if (const TElement* c = e->child(i)) stack.push_back({c, id});
    }
  }

  // ---- form: a fixed set of groups ----
  FacetGroups& form_groups = t.facets_[facet_slot(FacetKind::kForm)];
  // All five forms are entered here, so the find in the line pass has a group for whichever form a
  // line ends up with.
  GroupNamer form_namer(form_groups);
  for (std::u16string_view f : {kPoemForm, kLyricForm, kSongForm, kRhapsodyForm, kProseForm})
    form_namer.id(std::u16string(f), f);

  // ---- dynasty and author: seeded in the author table's order ----
  FacetGroups& dynasties = t.facets_[facet_slot(FacetKind::kDynasty)];
  FacetGroups& authors = t.facets_[facet_slot(FacetKind::kAuthor)];
  // Both namers stay in use through the line pass, where a dynasty or author missing from the
  // table is appended after the seeded groups.
  GroupNamer dynasty_namer(dynasties), author_namer(authors);
  // The years mode's dynasties in their historical order first (無朝代 among
  // them, whether or not the table kept it), then the table's own others.
  const YearsMode years = catalogue.years_mode() == kMulYears ? kMulYears : kSimpleYears;
  for (std::u16string_view d : seeded_dynasties(years)) dynasty_namer.id(std::u16string(d), d);
  for (const DynastyEntry& d : catalogue.author_table().dynasties) {
    dynasty_namer.id(d.name, d.name);
    for (const AuthorEntry& a : d.authors) author_namer.id(author_key(d.name, a.name), a.name, d.name);
  }

  FacetGroups& tunes = t.facets_[facet_slot(FacetKind::kTune)];
  GroupNamer tune_namer(tunes);

  AuthorRules rules;
  rules.author_column = catalogue.author_column();
  rules.author_mode = catalogue.author_mode() == kAbAuthor ? kAbAuthor : kDefaultAuthor;
  rules.years_mode = catalogue.years_mode() == kMulYears ? kMulYears : kSimpleYears;
  const int title_column = catalogue.title_column();
  // The attribution of the last text-level line, for the lines below it
  // that have no author field of their own.
  AuthorPair text_level_first{std::u16string(kNoDynasty), std::u16string(kUnknownAuthor)};
  bool have_text_level = false;
  // The tune of the text before, per book, for 前腔 and the like.
  int tune_book = -1;
  uint32_t previous_tune = kNoGroup;

  for (size_t i = 0; i < lines; ++i) {
    const TLine* line = catalogue.line(static_cast<int>(i));
    if (!line) continue;
    // Dynasty and author.
    AuthorPair first{std::u16string(kNoDynasty), std::u16string(kUnknownAuthor)};
    const std::vector<AuthorPair> pairs = rules.author_column >= 0 ? parse_authors(*line, rules)
                                                                   : std::vector<AuthorPair>();
    const bool text_level = is_text_level(*line);
    // Only a line below the text level inherits. A text-level line without an author gets the
    // unknown pair and stores it, so the lines under it do not take the author of the text before.
    if (!pairs.empty()) first = pairs.front();
    else if (have_text_level && !text_level) first = text_level_first;
    if (text_level) {
      text_level_first = first;
      have_text_level = true;
    }
    dynasties.of_line[i] = dynasty_namer.id(first.dynasty, first.dynasty);
    authors.of_line[i] = author_namer.id(author_key(first.dynasty, first.author), first.author, first.dynasty);

    // Collection and form.
    const uint32_t node = nearest_group(line->parent(), t.part_groups_, t.book_groups_);
    collections.of_line[i] = node;
    // A line outside every grouped node, or under names that mark no form, counts as 文.
    std::u16string_view form = node != kNoGroup ? forms[node] : std::u16string_view();
    if (form.empty()) form = kProseForm;
    form_groups.of_line[i] = *form_namer.find(std::u16string(form));

    // Tune.
    if (form != kLyricForm && form != kSongForm) continue;
    const TBook* book = enclosing_book(line);
    const int book_index = book ? book->index() : -1;
    // A repeat mark at the start of a book must not pick up the last tune of another book. Lines
    // in no book share the index -1.
    if (book_index != tune_book) {
      tune_book = book_index;
      previous_tune = kNoGroup;
    }
    std::u16string_view title = title_column >= 0 && title_column < line->value_count()
                                    ? line->value(title_column)
                                    : std::u16string_view();
    // Covers both a catalogue without a title column and a line whose title field is missing or
    // empty.
    if (title.empty()) title = line->name();
    const TitleTune tune = tune_of_title(form, title, book ? std::u16string_view(book->name()) : std::u16string_view());
    // A repeat with no earlier tune in its book stays at kNoGroup. The folded tune is the key, so
    // both scripts meet in one group.
    uint32_t id = kNoGroup;
    if (tune.repeats_previous) id = previous_tune;
    else if (!tune.tune.empty()) id = tune_namer.id(fold(tune.tune), tune.tune);
    tunes.of_line[i] = id;
    // A text without a tune does not clear the memory: after 點絳唇 and then a title that names none,
    // 前腔 still gets 點絳唇.
    if (id != kNoGroup) previous_tune = id;
  }
  return t;
}

}  // namespace corvel
