#pragma once
// CCorvelApp: start-up of the program around its one main frame.
#include <QString>
#include <memory>

namespace corvel {

class CMainFrame;

class CCorvelApp {
 public:
  // application_folder: where the executable lives (data/, font/ and the
  // user manual are found there). Empty: the running executable's folder.
  explicit CCorvelApp(QString application_folder = QString());
  ~CCorvelApp();

  // Creates and shows the frame, then opens the corpus at application
  // folder + "/data/Veltar.sdc". False ends the process.
  bool InitInstance();

  CMainFrame* frame() const { return frame_.get(); }
  const QString& application_folder() const { return folder_; }

 private:
  QString folder_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace corvel
