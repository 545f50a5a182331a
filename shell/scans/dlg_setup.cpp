#include "shell/scans/dlg_setup.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/scans/dlg_sel_reader.h"
#include "shell/scans/reader_icon.h"
#include "shell/scans/reader_setup_model.h"

namespace corvel {
namespace {

constexpr ReaderFamily kFamilies[] = {ReaderFamily::kPdf, ReaderFamily::kDjvu, ReaderFamily::kImageBooks,
                                      ReaderFamily::kCaj};
constexpr int kIconSize = 32;

QString from_utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString CDlgSetup::group_name(ReaderFamily family) {
  switch (family) {
    case ReaderFamily::kPdf: return QStringLiteral("PDF閱讀器");
    case ReaderFamily::kDjvu: return QStringLiteral("DJVU閱讀器");
    case ReaderFamily::kImageBooks: return QStringLiteral("PDG閱讀器");
    case ReaderFamily::kCaj: return QStringLiteral("CAJ閱讀器");
  }
  return {};
}

CDlgSetup::CDlgSetup(ReaderSetupModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("dialog5241"));
  setWindowTitle(QStringLiteral("閱讀器設置"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) grid->addWidget(build_group(kFamilies[i]), i / 2, i % 2);
  layout->addLayout(grid, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSetup::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  for (ReaderFamily f : kFamilies) fill_list(f);
}

QWidget* CDlgSetup::build_group(ReaderFamily family) {
  Group& g = groups_[family_index(family)];
  const QString key = QStringLiteral("family%1").arg(family_index(family));
  auto* box = new QGroupBox(group_name(family), this);
  box->setObjectName(key);
  auto* grid = new QGridLayout(box);

  g.list = new QTableWidget(0, 2, box);
  g.list->setObjectName(key + QStringLiteral("List"));
  g.list->setHorizontalHeaderLabels(
      {QStringLiteral("位置"), family == ReaderFamily::kImageBooks ? QStringLiteral("版本號") : QStringLiteral("參數")});
  g.list->setColumnWidth(0, 250);
  g.list->setColumnWidth(1, 150);
  g.list->horizontalHeader()->setStretchLastSection(true);
  g.list->verticalHeader()->hide();
  g.list->setSelectionBehavior(QAbstractItemView::SelectRows);
  g.list->setSelectionMode(QAbstractItemView::SingleSelection);
  g.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g.list->setShowGrid(true);
  g.list->setMinimumSize(400, 110);
  g.list->viewport()->installEventFilter(this);
  grid->addWidget(g.list, 0, 0, 1, 2);

  g.icon = new QLabel(box);
  g.icon->setObjectName(key + QStringLiteral("Icon"));
  g.icon->setFixedSize(kIconSize + 4, kIconSize + 4);
  g.icon->setAlignment(Qt::AlignCenter);
  g.path = new QLineEdit(box);
  g.path->setObjectName(key + QStringLiteral("Path"));
  g.path->setReadOnly(true);
  grid->addWidget(g.icon, 1, 0);
  grid->addWidget(g.path, 1, 1);

  if (can_embed(family)) {
    auto* choice = new QButtonGroup(box);
    g.embedded = new QRadioButton(QStringLiteral("内嵌"), box);
    g.embedded->setObjectName(key + QStringLiteral("Embedded"));
    g.external = new QRadioButton(QStringLiteral("外部"), box);
    g.external->setObjectName(key + QStringLiteral("External"));
    choice->addButton(g.embedded);
    choice->addButton(g.external);
    (model_.embedded(family) ? g.embedded : g.external)->setChecked(true);
    auto* radios = new QHBoxLayout;
    radios->addWidget(g.embedded);
    radios->addWidget(g.external);
    radios->addStretch(1);
    grid->addLayout(radios, 2, 0, 1, 2);
    g.embedded_template = new QLineEdit(from_utf8(model_.embedded_template(family)), box);
    g.embedded_template->setObjectName(key + QStringLiteral("Template"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("内嵌閱讀器參數："), box));
    row->addWidget(g.embedded_template, 1);
    grid->addLayout(row, 3, 0, 1, 2);
    grid->addWidget(new QLabel(family == ReaderFamily::kPdf ? QStringLiteral("可以選擇任何能打開PDF文件的閱讀器")
                                                           : QStringLiteral("可以選擇任何能打開DJVU文件的閱讀器"),
                               box),
                    4, 0, 1, 2);
  }
  grid->setColumnStretch(1, 1);

  connect(g.list, &QTableWidget::itemSelectionChanged, this, [this, family] {
    const QList<QTableWidgetSelectionRange> ranges = group(family).list->selectedRanges();
    if (ranges.isEmpty()) return;
    model_.select_row(family, ranges.first().topRow());
    show_selected(family);
  });
  connect(g.list, &QTableWidget::cellDoubleClicked, this, [this, family](int row, int) { edit_row(family, row); });
  return box;
}

void CDlgSetup::fill_list(ReaderFamily family) {
  const Group& g = group(family);
  const QSignalBlocker block(g.list);
  const std::vector<ReaderRow> rows = model_.rows(family);
  g.list->clearContents();
  g.list->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    auto* path = new QTableWidgetItem(from_utf8(row.path));
    path->setToolTip(row.is_default ? QStringLiteral("系統默認閱讀器") : QString());
    g.list->setItem(r, 0, path);
    g.list->setItem(r, 1, new QTableWidgetItem(from_utf8(row.second_field)));
  }
  g.list->clearSelection();
  const int selected = model_.selected_row(family);
  if (selected >= 0) g.list->selectRow(selected);
  show_selected(family);
}

void CDlgSetup::show_selected(ReaderFamily family) {
  const Group& g = group(family);
  const int row = model_.selected_row(family);
  const std::vector<ReaderRow> rows = model_.rows(family);
  const QString path = row >= 0 ? from_utf8(rows[static_cast<std::size_t>(row)].path) : QString();
  g.path->setText(path);
  const QIcon icon = reader_icon(path);
  g.icon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kIconSize, kIconSize));
  g.icon->setToolTip(path);
}

void CDlgSetup::edit_row(ReaderFamily family, int row) {
  const std::vector<ReaderRow> rows = model_.rows(family);
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const ReaderRow& shown = rows[static_cast<std::size_t>(row)];
  CDlgSelReader dialog(group_name(family), family, {shown.path, shown.second_field}, shown.is_default, this);
  if (dialog.exec() != QDialog::Accepted) return;
  model_.update_row(family, row, dialog.entry());
  fill_list(family);
}

void CDlgSetup::show_list_menu(ReaderFamily family, const QPoint& global_position) {
  const Group& g = group(family);
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("readerListMenu"));
  QAction* add = menu.addAction(QStringLiteral("添加"));
  QAction* remove = nullptr;
  const QList<QTableWidgetSelectionRange> ranges = g.list->selectedRanges();
  const int selected = ranges.isEmpty() ? -1 : ranges.first().topRow();
  // The default reader is the desktop's association and comes back with
  // it; only the readers the user added can be removed.
  if (selected >= 0 && model_.can_remove(family, selected)) remove = menu.addAction(QStringLiteral("移除"));
  QAction* chosen = menu.exec(global_position);
  if (chosen == add) {
    CDlgSelReader dialog(group_name(family), family, {}, false, this);
    if (dialog.exec() == QDialog::Accepted && model_.add_reader(family, dialog.entry())) fill_list(family);
  } else if (chosen && chosen == remove) {
    model_.remove_row(family, selected);
    fill_list(family);
  }
}

bool CDlgSetup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    for (ReaderFamily f : kFamilies) {
      if (watched == group(f).list->viewport()) {
        show_list_menu(f, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CDlgSetup::accept() {
  for (ReaderFamily f : kFamilies) {
    const Group& g = group(f);
    if (!can_embed(f)) continue;
    model_.set_embedded(f, g.embedded->isChecked());
    model_.set_embedded_template(f, g.embedded_template->text().toStdString());
  }
  QDialog::accept();
}

}  // namespace corvel
