#include "shell/frame/corvel_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include "corpus/data_folder/data_folder.h"
#include "corpus/data_folder/data_location.h"
#include "shell/frame/frame_settings.h"
#include "shell/frame/main_frame.h"
#include "shell/frame/single_window.h"
#include "shell/frame/window_placement.h"

namespace corvel {
namespace {

// Said in the window when no folder holds a corpus: where the program looked
// and how to get one (the script as it is installed beside this program),
// instead of an empty tree.
QString data_missing_text(const DataLocation& location, const QString& program_folder) {
  QString text = QStringLiteral("找不到語料資料夾（data/Veltar.sdc）。已查找：\n");
  for (const std::string& folder : location.looked_in) text += QStringLiteral("  %1\n").arg(QString::fromStdString(folder));
  text += QStringLiteral(
              "\n建立樣本資料夾：執行 %1，"
              "資料夾即建於 ~/.local/share/corvel（以 root 執行則建於 /usr/local/share/corvel，供所有帳號使用）。")
              .arg(QString::fromStdString(sample_data_script(program_folder.toStdString())));
  return text;
}

// Qt's own words (the buttons of message boxes and input dialogs, the file
// dialog, the print dialog) in the window's language, from the
// translations Qt installs (qt6-translations-l10n). Once per process; a
// missing file leaves them in English.
void speak_the_windows_language() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString& name : {QStringLiteral("qtbase_zh_TW"), QStringLiteral("qt_zh_TW")}) {
    auto* translator = new QTranslator(qApp);
    if (translator->load(name, folder)) {
      QCoreApplication::installTranslator(translator);
    } else {
      delete translator;
    }
  }
}

}  // namespace

CCorvelApp::CCorvelApp(QString application_folder, QString data_folder)
    : folder_(std::move(application_folder)), data_folder_(std::move(data_folder)) {
  if (folder_.isEmpty()) folder_ = QString::fromStdString(executable_folder());
}

CCorvelApp::~CCorvelApp() = default;

bool CCorvelApp::InitInstance() {
  // One window per settings file: a second start brings the first to the
  // front rather than opening a window whose settings would overwrite its.
  single_window_ = std::make_unique<SingleWindow>(settings_path_for(folder_));
  if (single_window_->raise_running()) {
    raised_running_ = true;
    return false;
  }
  speak_the_windows_language();
  const DataLocation location = data_folder_.isEmpty() ? find_data_location(folder_.toStdString())
                                                       : data_location_of(data_folder_.toStdString());
  // The frame finds the glyph font and the manual in the folder that holds
  // data/, so an installed program uses the installed data's font; the
  // settings are named after the executable, in its own folder.
  frame_ = std::make_unique<CMainFrame>(location.found() ? QString::fromStdString(location.root) : folder_, nullptr,
                                        folder_);
  single_window_->listen(frame_.get());
  // The settings file placed the frame, or start-up gives it the default
  // place and size; the zoomed flag from the file shows it maximised.
  if (!frame_->settings().placement_restored()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      frame_->setGeometry(first_window_rectangle(screen->availableGeometry()));
    } else {
      frame_->resize(1180, 760);
    }
  }
  if (frame_->settings().zoomed()) {
    frame_->showMaximized();
  } else {
    frame_->show();
  }
  frame_->settings().apply_restored_bar_sizes();
  if (location.found()) {
    frame_->open_corpus(location.catalogue_path());
    return true;
  }
  const QString text = data_missing_text(location, folder_);
  // Not modal for the whole process: the window stays usable (help, about)
  // and a test or a script is never blocked by it.
  auto* box = new QMessageBox(QMessageBox::Warning, frame_->windowTitle(), text, QMessageBox::Ok, frame_.get());
  box->setObjectName(QStringLiteral("data_missing_message"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  // Shown once the event loop runs, after the frame has been painted.
  QTimer::singleShot(0, box, &QMessageBox::show);
  return true;
}

}  // namespace corvel
