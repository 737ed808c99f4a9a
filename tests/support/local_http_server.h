#pragma once

// A one-purpose HTTP server on 127.0.0.1 for tests of the update check: each connection's request is
// read up to its blank line, then `respond` decides what the client gets (or nothing at all).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace lumetto::testing {

class LocalHttpServer {
 public:
  using Responder = std::function<void(QTcpSocket*)>;

  explicit LocalHttpServer(Responder respond) : respond_(std::move(respond)) {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
          const bool had_headers = request->contains("\r\n\r\n");
          *request += socket->readAll();
          if (!had_headers && request->contains("\r\n\r\n")) {
            ++requests_;
            if (on_request) on_request();
            respond_(socket);
          }
        });
      }
    });
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
  }

  QString url(const QString& path = QStringLiteral("/latest.json")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  int requests() const { return requests_; }
  // Called as each request has been read, before it is answered.
  std::function<void()> on_request;

  static Responder reply(int status, QByteArray body) {
    return [status, body](QTcpSocket* socket) {
      socket->write("HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\n" +
                    "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
      socket->disconnectFromHost();
    };
  }

 private:
  QTcpServer server_;
  Responder respond_;
  int requests_ = 0;
};

}  // namespace lumetto::testing
