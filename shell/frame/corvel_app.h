#pragma once
// CCorvelApp: start-up of the program around its one main frame.
#include <QString>
#include <memory>

namespace corvel {

class CMainFrame;
class SingleWindow;

class CCorvelApp {
 public:
  // application_folder: where the executable lives, the first place data/
  // (with font/ and the user manual beside it) is looked for; then the
  // desktop's data folders. Empty: the running executable's folder.
  // data_folder: the folder holding Veltar.sdc that the user named (corvel
  // --data); empty: it is looked for.
  explicit CCorvelApp(QString application_folder = QString(), QString data_folder = QString());
  ~CCorvelApp();

  // Creates and shows the frame, then opens the corpus named or found by
  // find_data_location; when there is none the window says where it looked.
  // When a window with the same settings file is running already, it is
  // brought to the front instead and no frame is made (raised_running()).
  // False ends the process.
  bool InitInstance();

  CMainFrame* frame() const { return frame_.get(); }
  // InitInstance found the program's window running and brought it to the
  // front.
  bool raised_running() const { return raised_running_; }
  const QString& application_folder() const { return folder_; }

 private:
  QString folder_;
  QString data_folder_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<SingleWindow> single_window_;
  bool raised_running_ = false;
};

}  // namespace corvel
