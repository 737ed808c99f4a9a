#include "window_management/desktop/wayland/kwin_script_runner.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>

namespace lumetto::desktop {

namespace {

const QString KWIN_SERVICE = QStringLiteral("org.kde.KWin");
const QString KWIN_SCRIPTING_PATH = QStringLiteral("/Scripting");
const QString KWIN_SCRIPTING_INTERFACE = QStringLiteral("org.kde.kwin.Scripting");
const QString KWIN_SCRIPT_INTERFACE = QStringLiteral("org.kde.kwin.Script");
const QString REPLY_PATH = QStringLiteral("/app/lumetto/KWinReply");
const QString REPLY_INTERFACE = QStringLiteral("app.lumetto.KWinReply");
const QString REPLY_METHOD = QStringLiteral("Reply");

QString kwin_script_text() {
  QFile file(QStringLiteral(":/kwin/kwin_bridge.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The object the script calls back: keeps the answer to the errand now waiting, from KWin only.
class KWinReplyObject final : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != REPLY_INTERFACE || message.member() != REPLY_METHOD) return false;
    connection.send(message.createReply());
    if (message.service() != kwin_owner || message.arguments().size() != 1) return true;
    nlohmann::json answer = nlohmann::json::parse(message.arguments().front().toString().toStdString(),
                                                  nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || answer.value("token", std::string()) != token ||
        token.empty()) {
      return true;
    }
    received = std::move(answer);
    if (loop != nullptr) loop->quit();
    return true;
  }
  QString introspect(const QString&) const override {
    return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"><arg type=\"s\" direction=\"in\"/>"
                          "</method></interface>")
        .arg(REPLY_INTERFACE, REPLY_METHOD);
  }

  QString kwin_owner;
  std::string token;
  std::optional<nlohmann::json> received;
  QEventLoop* loop = nullptr;
};

class KWinBridge {
 public:
  KWinBridge(QDBusConnection connection, std::chrono::milliseconds timeout)
      : connection_(std::move(connection)), timeout_(timeout), script_(kwin_script_text()) {
    connection_.registerVirtualObject(REPLY_PATH, &reply_, QDBusConnection::SingleNode);
  }
  ~KWinBridge() {
    connection_.unregisterObject(REPLY_PATH);
    QDBusConnection::disconnectFromBus(connection_.name());
  }

  nlohmann::json run(const std::vector<CompositorAction>& actions) {
    if (script_.isEmpty()) throw DesktopError("the KWin script is missing from this build");
    const QString owner = connection_.interface()->serviceOwner(KWIN_SERVICE).value();
    if (owner.isEmpty()) throw DesktopError("KWin no longer answers on the session bus");
    reply_.kwin_owner = owner;
    reply_.token = std::to_string(QRandomGenerator::system()->generate64()) + "-" + std::to_string(++count_);
    reply_.received.reset();

    // The errand is JSON of our own making (ASCII only, so it is a plain JavaScript literal too).
    const nlohmann::json request = {
        {"token", reply_.token},
        {"reply",
         {{"service", connection_.baseService().toStdString()},
          {"path", REPLY_PATH.toStdString()},
          {"interface", REPLY_INTERFACE.toStdString()},
          {"method", REPLY_METHOD.toStdString()}}},
        {"actions", actions}};
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/lumetto-kwin-XXXXXX.js"));
    if (!file.open()) throw DesktopError("could not write the KWin script");
    file.write("var request = ");
    file.write(QByteArray::fromStdString(request.dump(-1, ' ', true)));
    file.write(";\n");
    file.write(script_.toUtf8());
    file.flush();

    const QString plugin =
        QStringLiteral("lumetto_%1_%2").arg(QCoreApplication::applicationPid()).arg(count_);
    QDBusMessage load = QDBusMessage::createMethodCall(KWIN_SERVICE, KWIN_SCRIPTING_PATH,
                                                       KWIN_SCRIPTING_INTERFACE, QStringLiteral("loadScript"));
    load << file.fileName() << plugin;
    const QDBusMessage loaded = connection_.call(load, QDBus::Block, static_cast<int>(timeout_.count()));
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty()) {
      throw DesktopError("KWin did not take the script: " + loaded.errorMessage().toStdString());
    }
    const int id = loaded.arguments().front().toInt();
    if (id < 0) throw DesktopError("KWin did not take the script");

    struct Unload {
      KWinBridge& bridge;
      QString plugin;
      ~Unload() {
        QDBusMessage unload = QDBusMessage::createMethodCall(
            KWIN_SERVICE, KWIN_SCRIPTING_PATH, KWIN_SCRIPTING_INTERFACE, QStringLiteral("unloadScript"));
        unload << plugin;
        bridge.connection_.call(unload, QDBus::Block, static_cast<int>(bridge.timeout_.count()));
      }
    } unload{*this, plugin};

    // KWin 6 names the loaded script /Scripting/Script<id>, 5.27 /<id>.
    bool started = false;
    for (const QString& path : {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
      QDBusMessage run = QDBusMessage::createMethodCall(KWIN_SERVICE, path, KWIN_SCRIPT_INTERFACE,
                                                        QStringLiteral("run"));
      const QDBusMessage ran = connection_.call(run, QDBus::Block, static_cast<int>(timeout_.count()));
      if (ran.type() == QDBusMessage::ReplyMessage) {
        started = true;
        break;
      }
    }
    if (!started) throw DesktopError("KWin did not run the script");

    if (!reply_.received) {
      QEventLoop loop;
      QTimer timer;
      timer.setSingleShot(true);
      QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
      timer.start(static_cast<int>(timeout_.count()));
      reply_.loop = &loop;
      loop.exec(QEventLoop::ExcludeUserInputEvents);
      reply_.loop = nullptr;
    }
    reply_.token.clear();
    if (!reply_.received) throw DesktopError("KWin's script did not answer in time");
    return std::move(*reply_.received);
  }

 private:
  QDBusConnection connection_;
  std::chrono::milliseconds timeout_;
  QString script_;
  KWinReplyObject reply_;
  unsigned count_ = 0;
};

std::atomic<unsigned> kwin_connection_count{0};

}  // namespace

bool kwin_scripting_answers() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  if (!bus.interface()->isServiceRegistered(KWIN_SERVICE).value()) return false;
  QDBusMessage probe = QDBusMessage::createMethodCall(KWIN_SERVICE, KWIN_SCRIPTING_PATH,
                                                      QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                      QStringLiteral("Introspect"));
  const QDBusMessage answer = bus.call(probe, QDBus::Block, 2000);
  return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
         answer.arguments().front().toString().contains(KWIN_SCRIPTING_INTERFACE);
}

std::optional<CompositorRunner> connect_kwin_script_runner(std::chrono::milliseconds timeout) {
  QDBusConnection connection = QDBusConnection::connectToBus(
      QDBusConnection::SessionBus, QStringLiteral("lumetto-kwin-%1").arg(++kwin_connection_count));
  if (!connection.isConnected() || connection.interface() == nullptr ||
      !connection.interface()->isServiceRegistered(KWIN_SERVICE).value()) {
    QDBusConnection::disconnectFromBus(connection.name());
    return std::nullopt;
  }
  auto bridge = std::make_shared<KWinBridge>(connection, timeout);
  return CompositorRunner([bridge](const std::vector<CompositorAction>& actions) { return bridge->run(actions); });
}

}  // namespace lumetto::desktop
