#include "shell/scans/scanned_editions.h"

#include <QFileInfo>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <filesystem>
#include <span>
#include <system_error>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "scans/reader_command.h"
#include "scans/reader_detect.h"
#include "shell/scans/dlg_folders.h"
#include "shell/scans/dlg_setup.h"
#include "shell/scans/file_view.h"
#include "shell/scans/folder_settings_model.h"
#include "shell/scans/page_view_state.h"
#include "shell/scans/reader_launch.h"
#include "shell/scans/reader_setup_model.h"
#include "text/element.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
QString from_utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The corpus line a line stands for: itself, or for a line of the author
// directory the corpus line its column 2 names; -1 when it names none.
int corpus_line_of(const TLine* line, const DDir& corpus, const DDir* author_directory) {
  if (!line) return -1;
  if (corpus.line(line->index()) == line) return line->index();
  if (author_directory && author_directory->line(line->index()) == line) {
    const std::u16string named = author_directory->column_value(line->index(), 2);
    long long n = 0;
    if (named.empty()) return -1;
    for (char16_t c : named) {
      if (c < u'0' || c > u'9') return -1;
      n = n * 10 + (c - u'0');
      if (n > corpus.line_count()) return -1;
    }
    return corpus.line(static_cast<int>(n)) ? static_cast<int>(n) : -1;
  }
  return -1;
}

// What the pane says when the text shown has no page in the edition it
// follows.
const QString kNoScanOfText = QStringLiteral("此文無掃描頁");

// The note in the status bar when a text has no scan page to open (a
// missing volume, a text not printed in that edition): the mapping itself
// stays silent, as it shows no message box.
const QString kNoScanPageNote = QStringLiteral("掃描本中沒有這篇經文的頁面");

}  // namespace

ScannedEditions::ScannedEditions(ScannedEditionsHost& host, CFileView* pane)
    : host_(host), pane_(pane), launcher_(std::make_unique<ReaderLauncher>()) {
  start_reader_ = [this](const QString& program, const QStringList& arguments) {
    return start_and_watch(program, arguments);
  };
}

bool ScannedEditions::start_and_watch(const QString& program, const QStringList& arguments) {
  const QString name = QFileInfo(program).fileName();
  const QString problem = launcher_->start(program, arguments, [this, name](const QString& said) {
    host_.show_message(QStringLiteral("閱讀器 %1 沒能打開掃描頁：\n%2\n\n可在「設置 > 閱讀器」中改用内嵌閱讀器或另選閱讀器。")
                           .arg(name, said));
  });
  if (problem.isEmpty()) return true;
  host_.show_message(QStringLiteral("閱讀器 %1 無法啟動：%2\n\n可在「設置 > 閱讀器」中改用内嵌閱讀器或另選閱讀器。")
                         .arg(program, problem));
  return false;
}

ScannedEditions::~ScannedEditions() = default;

// The same as detect_defaults, in two steps: asked here, the desktop's
// answer comes from corvel_scans_desktop, which static linking needs named
// by this library (it sits after corvel_scans on the link line).
void ScannedEditions::detect_readers() { apply_detected_readers(readers_, query_default_readers()); }

void ScannedEditions::open_catalogue(DDir* corpus, const std::string& data_folder) {
  editions_.reset();
  settings_problem_.clear();
  if (!corpus) {
    host_.editions_changed();
    return;
  }
  editions_ = std::make_unique<CatalogueEditions>(*corpus);
  std::string error;
  report_walk(editions_->open_settings(&error));
  // A missing settings file is the usual first start; one that is there
  // but cannot be read is named, as the defaults now stand in for it.
  std::error_code ec;
  const std::string settings_file = edition_settings_file(corpus->path());
  if (!error.empty() && std::filesystem::exists(std::filesystem::symlink_status(settings_file, ec)))
    settings_problem_ = "掃描版設置已損壞（" + error + "）：各版本的資料夾恢復為默認設置，退出時重寫";
  editions_->read_volume_list(volume_list_file(data_folder));
  host_.editions_changed();
}

void ScannedEditions::close_catalogue() {
  if (editions_) editions_->close();
}

std::vector<std::pair<int, QString>> ScannedEditions::menu_entries() const {
  std::vector<std::pair<int, QString>> entries;
  if (!editions_) return entries;
  for (const EditionMenuEntry& e : editions_->menu_entries()) entries.emplace_back(e.command, qs(e.caption));
  return entries;
}

void ScannedEditions::report_walk(const WalkOutcome& outcome) {
  if (!outcome.ok) host_.show_message(qs(outcome.message));
}

namespace {

// The file's page number less the printed one, when both are numbers.
std::optional<int> printed_offset(const PageLookup& lookup) {
  const QString file_page = from_utf8(lookup.page), printed = from_utf8(lookup.printed_page);
  bool file_ok = false, printed_ok = false;
  const int f = file_page.toInt(&file_ok), p = printed.toInt(&printed_ok);
  if (!file_ok || !printed_ok) return std::nullopt;
  return f - p;
}

}  // namespace

bool ScannedEditions::open_lookup(const PageLookup& lookup) {
  if (!lookup.ok) {
    if (!lookup.message.empty()) {
      host_.show_message(qs(lookup.message));
    } else {
      host_.show_status_note(kNoScanPageNote);
    }
    return false;
  }
  if (open_page(lookup.file, lookup.page) != OpenPagePlan::Action::kEmbedded) return false;
  pane_->set_printed_offset(printed_offset(lookup));
  return true;
}

void ScannedEditions::open_edition(int edition, const TLine* line, const DDir* author_directory) {
  if (!editions_ || !line) return;
  const int corpus_line = corpus_line_of(line, editions_->catalogue(), author_directory);
  if (corpus_line < 0) return;
  const bool embedded = open_lookup(editions_->edition_page(corpus_line, edition));
  followed_edition_ = embedded ? edition : -1;
  followed_line_ = corpus_line;
}

void ScannedEditions::follow_text(int corpus_line) {
  if (!editions_ || !pane_ || followed_edition_ < 0 || corpus_line < 0 || corpus_line == followed_line_) return;
  followed_line_ = corpus_line;
  const PageLookup lookup = editions_->edition_page(corpus_line, followed_edition_);
  if (!lookup.ok) {
    pane_->show_message(kNoScanOfText);
    return;
  }
  const OpenPagePlan plan = plan_open_page(readers_, lookup.file, lookup.page);
  if (plan.action != OpenPagePlan::Action::kEmbedded) return;
  const QString file = from_utf8(plan.file);
  if (pane_->is_open() && pane_->file_path() == file) {
    pane_->go_to_page(page_index_from_text(from_utf8(plan.page).toStdU16String()) + 1);
  } else {
    pane_->open_file(file, from_utf8(plan.page));
  }
  pane_->set_printed_offset(printed_offset(lookup));
}

void ScannedEditions::open_volume(const TLine* line, int volume, const DDir* author_directory) {
  if (!editions_ || !line || volume < 0) return;
  DDir& corpus = editions_->catalogue();
  // The title-author grid lists the author directory's lines; they open as
  // the corpus lines they stand for.
  const int corpus_line = corpus_line_of(line, corpus, author_directory);
  if (corpus_line < 0) return;
  followed_edition_ = -1;  // a volume's pages do not follow the text
  if (volume == 0) {
    open_lookup(editions_->book_page(kLineKind, corpus_line));
    return;
  }
  const TBook* book = enclosing_book(corpus.line(corpus_line));
  if (!book || volume >= book->entry_count()) return;
  const std::u16string relative = book->entry_path(volume);
  const std::string file =
      corpus.keep_settings() ? native_path(relative) : join_path(to_utf8(corpus.collection_folder()), relative);
  std::string page = "1";
  const std::string extension = file_extension(file);
  if (extension == "pdf" || extension == "djvu" || extension == "caj") {
    const long long first = static_cast<long long>(book->entry(volume).page_offset) + 1;
    if (first > 1) page = std::to_string(first);
  }
  open_page(file, page);
}

OpenPagePlan::Action ScannedEditions::open_page(const std::string& file, const std::string& page) {
  OpenPagePlan plan = plan_open_page(readers_, file, page);
  switch (plan.action) {
    case OpenPagePlan::Action::kNothing: break;
    case OpenPagePlan::Action::kEmbedded:
      // Without a pane (a frame that has none) nothing is opened.
      if (!pane_) return OpenPagePlan::Action::kNothing;
      host_.show_reader_pane();
      pane_->open_file(from_utf8(plan.file), from_utf8(plan.page));
      pane_->canvas()->setFocus(Qt::OtherFocusReason);
      break;
    case OpenPagePlan::Action::kStartReader: {
      QStringList arguments;
      for (const std::string& a : plan.arguments) arguments << from_utf8(a);
      // A reader that does not start (none configured, a path that is gone)
      // is reported by the starter.
      if (plan.program.empty()) {
        host_.show_message(QStringLiteral("沒有選定打開這種文件的閱讀器：請在「設置 > 閱讀器」中選擇。"));
        break;
      }
      start_reader_(from_utf8(plan.program), arguments);
      break;
    }
    case OpenPagePlan::Action::kProfile: {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      const bool written = write_file_atomically(
          plan.profile_path,
          std::span(reinterpret_cast<const uint8_t*>(plan.profile_bytes.data()), plan.profile_bytes.size()));
      QApplication::restoreOverrideCursor();
      if (written) start_reader_(from_utf8(plan.program), {});
      break;
    }
  }
  return plan.action;
}

void ScannedEditions::edit_readers() {
  ReaderSetupModel model(readers_);
  CDlgSetup dialog(model, host_.dialog_parent());
  if (dialog.exec() == QDialog::Accepted) readers_ = model.config();
}

void ScannedEditions::edit_folders() {
  if (!editions_) return;
  editions_->ensure_default_editions();
  FolderSettingsModel model(editions_->editions());
  CDlgFolders dialog(model, host_.dialog_parent());
  if (dialog.exec() != QDialog::Accepted) return;
  model.apply_to(editions_->editions());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const WalkOutcome outcome = editions_->walk_folders();
  QApplication::restoreOverrideCursor();
  report_walk(outcome);
  host_.editions_changed();
}

}  // namespace corvel
