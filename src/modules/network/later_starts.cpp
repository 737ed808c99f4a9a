// The network module's local socket between starts on one library (core/network_access.h): the
// running program listens, a later start asks it to come forward and waits for its answer.

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>
#include <memory>

#include "core/network_access.h"
#include "modules/module_entry.h"

namespace {

constexpr char ACTIVATE[] = "activate\n";
constexpr char ACKNOWLEDGED[] = "ok\n";

}  // namespace

LUMETTO_MODULE_ENTRY QObject* lumetto_listen_for_later_starts(const QString& name,
                                                              const std::function<void()>& on_activation,
                                                              QString* problem) {
  auto server = std::make_unique<QLocalServer>();
  // Only this user's processes may hand a start over.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) {
    // A socket left by a holder that was killed: the lock says it is ours now.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
      if (problem != nullptr) *problem = server->errorString();
      return nullptr;
    }
  }
  QLocalServer* listening = server.get();
  QObject::connect(listening, &QLocalServer::newConnection, listening, [listening, on_activation] {
    while (QLocalSocket* socket = listening->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, listening, [socket, on_activation] {
        if (!socket->canReadLine()) return;
        if (socket->readLine() != ACTIVATE) {
          socket->disconnectFromServer();
          return;
        }
        socket->write(ACKNOWLEDGED);
        socket->flush();
        if (on_activation) on_activation();
      });
    }
  });
  return server.release();
}

LUMETTO_MODULE_ENTRY bool lumetto_ask_the_holder_to_come_forward(const QString& name, int wait_ms) {
  const QDeadlineTimer deadline(wait_ms);
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(500)) return false;
  socket.write(ACTIVATE);
  socket.waitForBytesWritten(1000);
  // Wait for the answer: the request was taken when the holder says so.
  while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine() &&
         socket.waitForReadyRead(static_cast<int>(std::max<qint64>(100, deadline.remainingTime())))) {
  }
  return socket.canReadLine() && socket.readLine() == ACKNOWLEDGED;
}
