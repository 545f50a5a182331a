#pragma once
// 查找相似段落 and 本篇相似段落 in the main window: the reading pane's
// pop-up menu and the 研讀 menu ask for the passages parallel to the
// selection, or for each line of the text on screen; the answers fill the
// 相似段落 panel along the bottom of the window (ParallelsPage), and a
// passage opened from it is shown in the pane with its differing
// characters marked. The searches are corpus/similar's ParallelSearch over
// the catalogue's index and store (SimilarSource, shared with 相似檢索).
//
// Ownership: created by the host after its panes and menus, as a child of
// the host's window; the dock and the page belong to the window.
#include <QObject>
#include <QPointer>
#include <QString>

#include "corpus/similar/parallel_passages.h"
#include "shell/parallels/parallels_page.h"

class QDockWidget;
class QMenu;

namespace corvel {

class ParallelsPage;
class ResearchHost;
class SimilarSource;

class ParallelsTools : public QObject {
  Q_OBJECT

 public:
  ParallelsTools(ResearchHost& host, SimilarSource& source);
  ~ParallelsTools() override;

  // The 研讀 menu's entries, after its own.
  void add_menu_entries();
  // The pane's pop-up menu's entries (a selection is on screen).
  void add_to_popup(QMenu& menu);

  // 查找相似段落: the passages parallel to the pane's selection; a
  // selection of fewer than 6 or more than 200 characters, or none, is
  // refused with a message box.
  void find_for_selection();
  // 本篇相似段落: every line of the text on screen with the texts sharing it.
  void find_for_text();

  ParallelsPage* page() const { return page_; }
  QDockWidget* dock() const { return dock_; }
  // The passages of the last selection (for the tests).
  const ParallelAnswer& last_answer() const { return last_; }

 private:
  void refuse(const QString& message);
  void open_passage(int line, const FoundSpan& span);
  void show_dock();

  ResearchHost& host_;
  SimilarSource& source_;
  QPointer<QDockWidget> dock_;
  QPointer<ParallelsPage> page_;
  ParallelAnswer last_;
  bool sized_ = false;  // the panel got its first height
};

}  // namespace corvel
