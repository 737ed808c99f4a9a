#pragma once

// What the program does over a network or a local socket, as the network module (core/modules.h)
// offers it: the update check's one HTTP request, and the local socket by which a later start on the
// same library hands itself to the running program. Qt Network is loaded with the module, the first
// time one of these is used, not at start-up. This header is all the program and the module share.

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

namespace lumetto {

struct HttpAnswer {
  bool ok = false;
  QByteArray body;
  QString failure;         // why not, when not ok
  bool too_large = false;  // the body went past max_bytes (failure is empty then)
};

// One GET of `url` on the calling thread (it runs an event loop of its own there): a whole-request
// deadline of `timeout_ms`, at most `max_bytes` of body, never redirected from https down to http,
// given up when `cancelled` says so (asked every 50 ms). A status other than 2xx is a failure.
using FetchHttp = HttpAnswer (*)(const QString& url, int timeout_ms, qint64 max_bytes,
                                 const std::function<bool()>& cancelled);

// Listens on the local socket `name` (this user's processes only), calling `on_activation` on the
// calling thread for each later start that asks; the returned object stops listening when deleted.
// Null, with `problem` said, when the socket cannot be had.
using ListenForLaterStarts = QObject* (*)(const QString& name, const std::function<void()>& on_activation,
                                          QString* problem);

// A later start asks the program listening on `name` to come forward; true once it said it will.
using AskTheHolderToComeForward = bool (*)(const QString& name, int wait_ms);

}  // namespace lumetto
