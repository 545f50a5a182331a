#include "shell/frame/single_window.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace corvel {
namespace {

// How long a start waits for a running window's socket to take its word.
constexpr int kWaitMs = 1000;
constexpr char kRaise[] = "raise\n";

}  // namespace

SingleWindow::SingleWindow(const std::string& settings_path, QObject* parent)
    : QObject(parent), name_(server_name(settings_path)) {}

SingleWindow::~SingleWindow() = default;

QString SingleWindow::server_name(const std::string& settings_path) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(settings_path), QCryptographicHash::Sha1).toHex();
  return QStringLiteral("corvel-") + QString::fromLatin1(digest.left(24));
}

bool SingleWindow::raise_running() const {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kWaitMs)) return false;
  // The running window reads the word when its event loop next runs; no
  // answer is waited for (it may be the same process, in a test).
  socket.write(kRaise);
  socket.waitForBytesWritten(kWaitMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleWindow::listen(QWidget* window) {
  window_ = window;
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Any start that reaches the socket wants the window: the word is
        // read for tidiness, not checked.
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        bring_to_front();
      }
    });
  }
  if (server_->isListening()) return true;
  if (server_->listen(name_)) return true;
  // A socket file without a window behind it (raise_running found no one):
  // left by a window that was killed.
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

void SingleWindow::bring_to_front() {
  if (window_) {
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
  emit raised();
}

}  // namespace corvel
