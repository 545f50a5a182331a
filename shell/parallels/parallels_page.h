#pragma once
// The 相似段落 panel: the passages that run parallel to a selection, best
// first, each with its score, its text and, side by side with the
// selection, its alignment (both passages column by column, the differing
// characters marked, a gap shown as "－"); or, for a whole text (本篇相似
// 段落), each of its lines with the texts that share a passage with it,
// most shared first. A click or Enter on a passage asks for it to be
// opened. The page only shows what it is given; ParallelsTools does the
// work.
#include <QString>
#include <QWidget>
#include <vector>

#include "text/searchable_text.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvel {

class ParallelsPage : public QWidget {
  Q_OBJECT

 public:
  // Where an entry's passage is: its text (catalogue line) and units.
  struct Passage {
    int line = -1;
    FoundSpan span;
  };
  // One parallel of a selection.
  struct PassageRow {
    int score = 0;
    QString title, author, collection, where;  // where: the verse line of its text it begins in
    bool same_text = false;        // the same poem in another collection
    QString alignment;             // two lines of HTML, the selection above
    Passage passage;
  };
  // One line of a text with the texts sharing it.
  struct SharedRow {
    int score = 0;
    QString title, author, collection;
    int shared_lines = 0;
    bool same_text = false;
    Passage passage;
  };
  struct LineRow {
    QString text;  // the line as shown
    std::vector<SharedRow> texts;
  };

  explicit ParallelsPage(QWidget* parent = nullptr);

  void show_passages(const QString& caption, std::vector<PassageRow> rows);
  void show_lines(const QString& caption, std::vector<LineRow> lines);
  void clear(const QString& caption);

  QTreeWidget* list() const { return list_; }
  QLabel* caption() const { return caption_; }
  // The passage an item opens; none (line -1) for a line's own item.
  const Passage& passage_of(const QTreeWidgetItem* item) const;

 signals:
  void passage_activated(int line, const corvel::FoundSpan& span);

 private:
  QLabel* caption_;
  QTreeWidget* list_;
  std::vector<Passage> passages_;  // by item data
};

// One column of an alignment as shown: the selection's unit above the
// passage's ("" for a gap), and whether they differ.
struct AlignedColumn {
  QString above, below;
  bool differs = false;
};
// The HTML of an alignment: the selection's characters above the
// passage's, one column each, differing pairs and units facing a gap
// marked in the differing colour, gaps as "－".
QString alignment_html(const std::vector<AlignedColumn>& columns);

}  // namespace corvel
