#include "window_management/desktop/wayland/gnome_extension_runner.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace lumetto::desktop {

namespace {

const QString EXTENSION_SERVICE = QStringLiteral("app.lumetto.WindowLayouts");
const QString EXTENSION_PATH = QStringLiteral("/app/lumetto/WindowLayouts");
const QString EXTENSION_INTERFACE = QStringLiteral("app.lumetto.WindowLayouts");

}  // namespace

bool gnome_extension_answers() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface() != nullptr &&
         bus.interface()->isServiceRegistered(EXTENSION_SERVICE).value();
}

std::optional<CompositorRunner> connect_gnome_extension_runner(std::chrono::milliseconds timeout) {
  if (!gnome_extension_answers()) return std::nullopt;
  return CompositorRunner([timeout](const std::vector<CompositorAction>& actions) {
    QDBusMessage call = QDBusMessage::createMethodCall(EXTENSION_SERVICE, EXTENSION_PATH, EXTENSION_INTERFACE,
                                                       QStringLiteral("Act"));
    call << QString::fromStdString(nlohmann::json(actions).dump(-1, ' ', true));
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
      throw DesktopError("GNOME Shell's Lumetto extension did not answer: " + reply.errorMessage().toStdString());
    }
    nlohmann::json answer =
        nlohmann::json::parse(reply.arguments().front().toString().toStdString(), nullptr, false);
    if (answer.is_discarded()) throw DesktopError("GNOME Shell's Lumetto extension answered no JSON");
    return answer;
  });
}

}  // namespace lumetto::desktop
