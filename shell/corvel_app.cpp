#include "shell/corvel_app.h"

#include <QGuiApplication>
#include <QScreen>

#include "corpus/data_folder.h"
#include "shell/main_frame.h"

namespace corvel {

CCorvelApp::CCorvelApp(QString application_folder) : folder_(std::move(application_folder)) {
  if (folder_.isEmpty()) folder_ = QString::fromStdString(executable_folder());
}

CCorvelApp::~CCorvelApp() = default;

bool CCorvelApp::InitInstance() {
  frame_ = std::make_unique<CMainFrame>(folder_);
  // The settings file placed the frame, or start-up gives it the default
  // place and size; the zoomed flag from the file shows it maximised.
  if (!frame_->PlacementRestored()) {
    QSize size(1180, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect room = screen->availableGeometry();
      size = size.boundedTo(room.size());
      frame_->resize(size);
      frame_->move(room.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
      frame_->resize(size);
    }
  }
  if (frame_->Zoomed()) {
    frame_->showMaximized();
  } else {
    frame_->show();
  }
  frame_->ApplyRestoredBarSizes();
  frame_->OpenCorpus((folder_ + QStringLiteral("/data/Veltar.sdc")).toStdString());
  return true;
}

}  // namespace corvel
