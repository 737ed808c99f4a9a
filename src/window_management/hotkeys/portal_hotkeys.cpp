#include "window_management/hotkeys/portal_hotkeys.h"

#if !defined(_WIN32) && !defined(__APPLE__)

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QTimer>
#include <utility>

#include "window_management/hotkeys/x11/x11_hotkeys.h"

namespace {

// One entry of BindShortcuts' list: a(sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace lumetto::hotkeys {

namespace {

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SHORTCUTS_INTERFACE = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString REQUEST_INTERFACE = QStringLiteral("org.freedesktop.portal.Request");
const QString SESSION_INTERFACE = QStringLiteral("org.freedesktop.portal.Session");
constexpr int PORTAL_CALL_TIMEOUT_MS = 2000;

QString shortcut_id(int id) { return QStringLiteral("lumetto-%1").arg(id); }

struct KeyName {
  std::uint32_t keysym;
  const char* name;
};
constexpr KeyName KEYSYM_NAMES[] = {
    {0xff1b, "Escape"},          {0xff09, "Tab"},           {0xff08, "BackSpace"},
    {0xff0d, "Return"},          {0xff8d, "KP_Enter"},      {0xff63, "Insert"},
    {0xffff, "Delete"},          {0xff13, "Pause"},         {0xff61, "Print"},
    {0xff50, "Home"},            {0xff57, "End"},           {0xff51, "Left"},
    {0xff52, "Up"},              {0xff53, "Right"},         {0xff54, "Down"},
    {0xff55, "Page_Up"},         {0xff56, "Page_Down"},     {0x1008ff14, "XF86AudioPlay"},
    {0x1008ff15, "XF86AudioStop"}, {0x1008ff16, "XF86AudioPrev"}, {0x1008ff17, "XF86AudioNext"},
    {0x1008ff31, "XF86AudioPause"}, {0x20, "space"},             {0x1008ff81, "XF86Tools"},
    {0x1008ff45, "XF86Launch5"},   {0x1008ff46, "XF86Launch6"},   {0x1008ff47, "XF86Launch7"},
    {0x1008ff48, "XF86Launch8"},   {0x1008ff49, "XF86Launch9"},   {0x1008ffb2, "XF86AudioMicMute"},
    {0x2c, "comma"},               {0x2d, "minus"},               {0x2e, "period"},
    {0x2f, "slash"},               {0x3b, "semicolon"},           {0x3d, "equal"},
    {0x5b, "bracketleft"},         {0x5d, "bracketright"},
};

}  // namespace

std::optional<std::string> portal_trigger_of(const Chord& chord) {
  const auto keysym = x11_keysym_of(chord.key);
  if (!keysym) return std::nullopt;
  std::string name;
  if (*keysym >= 0xffbe && *keysym <= 0xffe0) {
    name = "F" + std::to_string(*keysym - 0xffbe + 1);
  } else if ((*keysym >= '0' && *keysym <= '9') || (*keysym >= 'a' && *keysym <= 'z')) {
    name = std::string(1, char(*keysym));
  } else {
    for (const auto& entry : KEYSYM_NAMES) {
      if (entry.keysym == *keysym) name = entry.name;
    }
  }
  if (name.empty()) return std::nullopt;
  std::string trigger;
  if ((chord.modifiers & CONTROL) != 0) trigger += "CTRL+";
  if ((chord.modifiers & ALT) != 0) trigger += "ALT+";
  if ((chord.modifiers & SHIFT) != 0) trigger += "SHIFT+";
  if ((chord.modifiers & META) != 0) trigger += "LOGO+";
  return trigger + name;
}

std::unique_ptr<PortalHotkeys> PortalHotkeys::connect() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return nullptr;
  if (!bus.interface()->isServiceRegistered(PORTAL_SERVICE).value()) {
    // The portal is usually started on demand; it need not run yet to be there.
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    if (!activatable.contains(PORTAL_SERVICE)) return nullptr;
  }
  // Whether this desktop's portal has the interface at all: its "version" property answers.
  QDBusMessage get = QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << SHORTCUTS_INTERFACE << QStringLiteral("version");
  const QDBusMessage reply = bus.call(get, QDBus::Block, PORTAL_CALL_TIMEOUT_MS);
  if (reply.type() != QDBusMessage::ReplyMessage) return nullptr;

  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
  std::unique_ptr<PortalHotkeys> portal(new PortalHotkeys());
  // Taken as the whole message: QtDBus 6.4 refuses to connect this signal to a slot typed with its
  // object path argument, and would drop every activation.
  bus.connect(PORTAL_SERVICE, PORTAL_PATH, SHORTCUTS_INTERFACE, QStringLiteral("Activated"), portal.get(),
              SLOT(on_activated(QDBusMessage)));
  return portal;
}

PortalHotkeys::~PortalHotkeys() { close_session(); }

QString PortalHotkeys::request_path(const QString& token) const {
  // The portal names a request after the caller's unique bus name: ":1.42" -> "1_42".
  QString sender = QDBusConnection::sessionBus().baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void PortalHotkeys::create_session() {
  if (session_pending_ || !session_.isEmpty()) return;
  session_pending_ = true;
  const QString token = QStringLiteral("lumetto_%1").arg(++token_counter_);
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Listen before asking, so a quick answer is not missed.
  bus.connect(PORTAL_SERVICE, request_path(token), REQUEST_INTERFACE, QStringLiteral("Response"), this,
              SLOT(on_session_created(uint, QVariantMap)));
  QDBusMessage create =
      QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH, SHORTCUTS_INTERFACE, QStringLiteral("CreateSession"));
  create << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("lumetto_session_%1").arg(token_counter_)}};
  bus.asyncCall(create, PORTAL_CALL_TIMEOUT_MS);
}

void PortalHotkeys::on_session_created(uint response, const QVariantMap& results) {
  session_pending_ = false;
  if (response != 0) return;  // refused or cancelled: the shortcuts stay unbound
  session_ = results.value(QStringLiteral("session_handle")).toString();
  if (!triggers_.empty()) schedule_bind();
}

void PortalHotkeys::close_session() {
  if (session_.isEmpty()) return;
  QDBusMessage close = QDBusMessage::createMethodCall(PORTAL_SERVICE, session_, SESSION_INTERFACE,
                                                      QStringLiteral("Close"));
  QDBusConnection::sessionBus().asyncCall(close, PORTAL_CALL_TIMEOUT_MS);
  session_.clear();
}

void PortalHotkeys::schedule_bind() {
  if (bind_scheduled_) return;
  bind_scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    bind_scheduled_ = false;
    bind_shortcuts();
  });
}

void PortalHotkeys::bind_shortcuts() {
  if (session_.isEmpty()) {
    create_session();
    return;
  }
  QList<PortalShortcut> shortcuts;
  for (const auto& [id, trigger] : triggers_) {
    shortcuts.push_back({shortcut_id(id),
                         {{QStringLiteral("description"), QStringLiteral("Lumetto practice bar")},
                          {QStringLiteral("preferred_trigger"), QString::fromStdString(trigger)}}});
  }
  QDBusMessage bind =
      QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH, SHORTCUTS_INTERFACE, QStringLiteral("BindShortcuts"));
  bind << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
       << QVariantMap{{QStringLiteral("handle_token"), QStringLiteral("lumetto_bind_%1").arg(++token_counter_)}};
  QDBusConnection::sessionBus().asyncCall(bind, PORTAL_CALL_TIMEOUT_MS);
}

GrabResult PortalHotkeys::grab(int id, const Chord& chord) {
  const auto trigger = portal_trigger_of(chord);
  if (!trigger) return GrabResult::unknown_key;
  triggers_[id] = *trigger;
  schedule_bind();
  return GrabResult::ok;
}

void PortalHotkeys::release(int id) {
  if (triggers_.erase(id) == 0) return;
  // A session's shortcuts are bound as a whole: the rest are bound again in a new one.
  close_session();
  if (!triggers_.empty()) schedule_bind();
}

void PortalHotkeys::release_all() {
  triggers_.clear();
  close_session();
}

GrabResult PortalHotkeys::probe(const Chord& chord) {
  return portal_trigger_of(chord) ? GrabResult::ok : GrabResult::unknown_key;
}

void PortalHotkeys::on_activated(const QDBusMessage& message) {
  // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
  const QList<QVariant> arguments = message.arguments();
  if (arguments.size() < 2) return;
  const QString session = arguments[0].value<QDBusObjectPath>().path();
  const QString id = arguments[1].toString();
  if (session.isEmpty() || session != session_ || !id.startsWith(QStringLiteral("lumetto-"))) return;
  bool ok = false;
  const int number = id.mid(8).toInt(&ok);
  if (ok && triggers_.count(number) != 0 && activated) activated(number, false);
}

}  // namespace lumetto::hotkeys

#endif
