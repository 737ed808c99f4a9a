// The network module's HTTP request (core/network_access.h), with Qt Network.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/network_access.h"
#include "modules/module_entry.h"

namespace {

constexpr int CANCEL_POLL_MS = 50;

}  // namespace

LUMETTO_MODULE_ENTRY lumetto::HttpAnswer lumetto_fetch_http(const QString& url, int timeout_ms,
                                                            qint64 max_bytes,
                                                            const std::function<bool()>& cancelled) {
  lumetto::HttpAnswer answer;
  QNetworkAccessManager network;
  QNetworkRequest request{QUrl(url)};
  // Never follow a redirect from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  std::unique_ptr<QNetworkReply> reply(network.get(request));

  QString failure;
  QEventLoop loop;
  const auto fail = [&](const QString& why) {
    if (failure.isEmpty() && !answer.too_large) failure = why;
    reply->abort();
  };
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    answer.body += reply->readAll();
    if (answer.body.size() > max_bytes && failure.isEmpty()) {
      answer.too_large = true;
      reply->abort();
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

  // One deadline for the whole request: a server that trickles bytes must not keep us forever, which
  // an inactivity time-out alone would allow.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop,
                   [&] { fail(QStringLiteral("no answer within %1 ms").arg(timeout_ms)); });
  QTimer cancel_poll;
  QObject::connect(&cancel_poll, &QTimer::timeout, &loop, [&] {
    if (cancelled && cancelled()) fail(QStringLiteral("cancelled"));
  });
  deadline.start(timeout_ms);
  cancel_poll.start(CANCEL_POLL_MS);
  if (!reply->isFinished()) loop.exec();

  if (answer.too_large) return answer;
  if (!failure.isEmpty()) {
    answer.failure = failure;
    return answer;
  }
  if (reply->error() != QNetworkReply::NoError) {
    answer.failure = reply->errorString();
    return answer;
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status < 200 || status >= 300) {
    answer.failure = QStringLiteral("HTTP status %1").arg(status);
    return answer;
  }
  answer.body += reply->readAll();
  answer.too_large = answer.body.size() > max_bytes;
  answer.ok = !answer.too_large;
  return answer;
}

LUMETTO_MODULE_VERSION(lumetto_network)
