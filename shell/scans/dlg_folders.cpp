/*
 * Shows a FolderSettingsModel and writes the user's changes back to it. The table model keeps no
 * rows of its own: it reads the settings on each request, so after a change it only has to tell
 * the view what to repaint. Check boxes and start pages reach the settings at once, and Cancel
 * does not take them back here; the folder text waits in its edit until the edition is switched or
 * OK is pressed. A check box click goes through setData to the settings, then to the view, and by
 * flags_changed to the counts.
 */
#include "shell/scans/dlg_folders.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/scans/dlg_start_page.h"
#include "shell/scans/folder_settings_model.h"

namespace corvel {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

constexpr int kLabelColumn = 0;
constexpr int kStartPageColumn = 1;

}  // namespace

// ---- the volume list ----

VolumeListModel::VolumeListModel(FolderSettingsModel& settings, QObject* parent)
    : QAbstractTableModel(parent), settings_(settings) {}

// Nothing stands between the two calls since there is no row cache to refill. The reset makes the
// view ask for the row count again, which may differ between editions, and it also clears the
// selection.
void VolumeListModel::reload() {
  beginResetModel();
  endResetModel();
}

void VolumeListModel::rows_changed(const std::vector<int>& rows) {
  // One signal per row over both columns, as the rows given need not be adjacent and a single
  // range would take in others.
  for (int r : rows) emit dataChanged(index(r, 0), index(r, 1));
}

// A valid parent has no children: the table is flat, as Qt expects of a table model.
int VolumeListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : settings_.row_count(); }

int VolumeListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant VolumeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row();
  if (index.column() == kLabelColumn) {
    if (role == Qt::DisplayRole) return qs(settings_.row_label(row));
    // Returning a check state for this column is what makes the view draw the box; the start-page
    // column returns none and so has no box.
    if (role == Qt::CheckStateRole) return settings_.present(row) ? Qt::Checked : Qt::Unchecked;
  } else if (index.column() == kStartPageColumn && role == Qt::DisplayRole) {
    return settings_.start_page(row);
  }
  return {};
}

bool VolumeListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kLabelColumn || role != Qt::CheckStateRole) return false;
  const bool want_present = value.toInt() == Qt::Checked;
  // toggle is not told which state is wanted, so a request for the state the row already has must
  // stop here.
  if (want_present == settings_.present(index.row())) return false;
  // The settings get both the clicked row and the selection and answer with the rows that changed,
  // which may be more than the clicked one. Without a selection source the selection passed is
  // empty.
  const std::vector<int> changed = settings_.toggle(index.row(), selected_rows_ ? selected_rows_() : std::vector<int>{});
  rows_changed(changed);
  emit flags_changed();
  return true;
}

Qt::ItemFlags VolumeListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without this flag the view would not pass a click on the box to setData. It works although the
  // table has no edit triggers, which concern opening editors.
  if (index.column() == kLabelColumn) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant VolumeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == kLabelColumn ? QStringLiteral("册號") : QStringLiteral("起始頁");
}

// ---- the dialog ----

CDlgFolders::CDlgFolders(FolderSettingsModel& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("dialog5253"));
  setWindowTitle(QStringLiteral("文件夾設置"));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QGridLayout;
  editions_ = new QComboBox(this);
  editions_->setObjectName(QStringLiteral("control%1").arg(kEditionComboId));
  for (int e = 0; e < settings_.edition_count(); ++e) editions_->addItem(qs(settings_.edition(e).name));
  top->addWidget(new QLabel(QStringLiteral("版本："), this), 0, 0);
  top->addWidget(editions_, 0, 1, 1, 2);
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("control%1").arg(kFolderEditId));
  auto* browse = new QPushButton(QStringLiteral("瀏覽"), this);
  browse->setObjectName(QStringLiteral("browse"));
  // Push buttons in a dialog are auto-default, and Enter could then press this one instead of OK.
  browse->setAutoDefault(false);
  top->addWidget(new QLabel(QStringLiteral("文件夾："), this), 1, 0);
  top->addWidget(folder_, 1, 1);
  top->addWidget(browse, 1, 2);
  top->setColumnStretch(1, 1);
  layout->addLayout(top);

  auto* middle = new QHBoxLayout;
  volumes_ = new QTableView(this);
  volumes_->setObjectName(QStringLiteral("control%1").arg(kVolumeListId));
  list_model_ = new VolumeListModel(settings_, this);
  // The lambda holds the dialog's pointer; the model is the dialog's child, so it does not outlive
  // it in normal use.
  list_model_->set_selection_source([this] { return selected_rows(); });
  volumes_->setModel(list_model_);
  volumes_->setSelectionBehavior(QAbstractItemView::SelectRows);
  volumes_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  volumes_->setShowGrid(true);
  volumes_->verticalHeader()->hide();
  volumes_->verticalHeader()->setDefaultSectionSize(volumes_->fontMetrics().height() + 6);
  volumes_->setColumnWidth(kLabelColumn, 140);
  volumes_->setColumnWidth(kStartPageColumn, 90);
  volumes_->horizontalHeader()->setStretchLastSection(true);
  volumes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Mouse and context menu events reach a scroll area's viewport, not the table itself, and their
  // positions are in the viewport coordinates that indexAt takes.
  volumes_->viewport()->installEventFilter(this);
  volumes_->setMinimumSize(260, 300);
  middle->addWidget(volumes_, 1);

  auto* side = new QVBoxLayout;
  auto* select_all = new QPushButton(QStringLiteral("全選"), this);
  select_all->setObjectName(QStringLiteral("selectAll"));
  select_all->setAutoDefault(false);
  side->addWidget(select_all);
  side->addSpacing(12);
  side->addWidget(new QLabel(QStringLiteral("完整性:"), this));
  total_ = new QLabel(this);
  total_->setObjectName(QStringLiteral("totalCount"));
  present_ = new QLabel(this);
  present_->setObjectName(QStringLiteral("presentCount"));
  missing_ = new QLabel(this);
  missing_->setObjectName(QStringLiteral("missingCount"));
  for (QLabel* l : {total_, present_, missing_}) side->addWidget(l);
  side->addStretch(1);
  middle->addLayout(side);
  layout->addLayout(middle, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgFolders::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, &CDlgFolders::browse);
  // Only selects; no check box changes until one is clicked, and that click then hands over all
  // the rows.
  connect(select_all, &QPushButton::clicked, volumes_, &QTableView::selectAll);
  connect(list_model_, &VolumeListModel::flags_changed, this, &CDlgFolders::update_counts);
  connect(editions_, &QComboBox::currentIndexChanged, this, &CDlgFolders::on_edition_changed);

  editions_->setCurrentIndex(settings_.current_edition());
  folder_->setText(qs(settings_.folder()));
  update_counts();
  resize(560, 480);
}

std::vector<int> CDlgFolders::selected_rows() const {
  std::vector<int> rows;
  // selectedRows gives one index per row, where the list of selected cells would name each row
  // twice.
  for (const QModelIndex& index : volumes_->selectionModel()->selectedRows()) rows.push_back(index.row());
  return rows;
}

QString CDlgFolders::counts_text() const {
  return total_->text() + QLatin1Char(' ') + present_->text() + QLatin1Char(' ') + missing_->text();
}

void CDlgFolders::on_edition_changed(int edition) {
  // The combo box reports -1 when it has no current item.
  if (edition < 0) return;
  // The folder typed for the edition being left stays with it.
  settings_.set_folder(folder_->text().toStdU16String());
  // set_folder takes no edition, so it has to come before this switch; the folder, rows and counts
  // read below are those of the new edition.
  settings_.select_edition(edition);
  folder_->setText(qs(settings_.folder()));
  list_model_->reload();
  update_counts();
}

void CDlgFolders::browse() {
  const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("選擇目録："), folder_->text());
  // An empty result means the chooser was cancelled, and the folder typed so far stays. Only the
  // edit changes here, not yet the settings.
  if (!chosen.isEmpty()) folder_->setText(chosen);
}

void CDlgFolders::update_counts() {
  const VolumeCounts counts = settings_.counts();
  total_->setText(QStringLiteral("總數：%1册").arg(counts.total));
  present_->setText(QStringLiteral("實際：%1册").arg(counts.present));
  missing_->setText(QStringLiteral("缺少：%1册").arg(counts.missing));
}

void CDlgFolders::edit_start_page(int row) {
  // The same rows serve the prefill, the change and the repaint, so the page shown in the dialog
  // and the page stored concern the same volumes.
  const std::vector<int> rows = FolderSettingsModel::rows_acted_on(row, selected_rows());
  CDlgStartPage dialog(settings_.start_page_prefill(rows), this);
  if (dialog.exec() != QDialog::Accepted) return;
  settings_.set_start_page(rows, dialog.start_page());
  list_model_->rows_changed(rows);
}

bool CDlgFolders::eventFilter(QObject* watched, QEvent* event) {
  if (watched == volumes_->viewport() && event->type() == QEvent::ContextMenu) {
    const QModelIndex index = volumes_->indexAt(static_cast<QContextMenuEvent*>(event)->pos());
    if (index.isValid()) {
      // A right click outside the selection selects the row it is on, as a
      // click would, so that the list shows which rows the page is for.
      const std::vector<int> selected = selected_rows();
      // With rows 2 and 3 selected, a right click on 3 keeps both, while one on 5 leaves only 5
      // selected. This must be settled before edit_start_page, which reads the selection again.
      if (std::find(selected.begin(), selected.end(), index.row()) == selected.end()) {
        volumes_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
      edit_start_page(index.row());
    }
    // The event is used up even below the last row, where indexAt finds nothing and no dialog
    // opens.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CDlgFolders::accept() {
  // Text typed since the last edition switch is still only in the edit, so it is stored before the
  // dialog closes and its caller goes on.
  settings_.set_folder(folder_->text().toStdU16String());
  QDialog::accept();
}

}  // namespace corvel
