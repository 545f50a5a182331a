#pragma once
// One window per settings file. Every window writes its settings when it
// closes, so two windows of one program would each overwrite what the other
// saved: a second start asks the window already running with the same
// settings file to come to the front, and ends, instead of opening another.
//
// The windows meet on a local socket named after the settings file's path
// (only the user can connect). A socket left behind by a window that was
// killed answers no one and is taken over by the next start.
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

class QLocalServer;
class QWidget;

namespace corvel {

class SingleWindow : public QObject {
  Q_OBJECT

 public:
  explicit SingleWindow(const std::string& settings_path, QObject* parent = nullptr);
  ~SingleWindow() override;

  // The socket's name for a settings file.
  static QString server_name(const std::string& settings_path);

  // True when a window with the same settings file is running and has been
  // asked to come to the front: this start should end.
  bool raise_running() const;

  // From now on, a later start brings `window` to the front (shown again
  // if it was minimised). False when the socket cannot be made; the window
  // then runs as before, without that.
  bool listen(QWidget* window);

 signals:
  // A later start asked for the window.
  void raised();

 private:
  void bring_to_front();

  QString name_;
  QLocalServer* server_ = nullptr;
  QPointer<QWidget> window_;
};

}  // namespace corvel
