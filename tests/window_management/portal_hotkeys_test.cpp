// Keys of the whole desktop on Wayland, through the desktop portal's GlobalShortcuts interface, against
// a portal of the test's own on a private session bus: a bus without the portal gives no backend; with
// it, a grab opens a session, binds the shortcut with the chord as its preferred trigger, and the
// portal's Activated signal for that session reaches the handler (another session's does not).

#if !defined(_WIN32) && !defined(__APPLE__)

#include "window_management/hotkeys/portal_hotkeys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <mutex>
#include <vector>

// Named, not anonymous: QtDBus finds a slot's argument types by the names moc wrote down.
namespace portal_test_types {

struct BoundShortcut {
  QString id;
  QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const BoundShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BoundShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace portal_test_types

Q_DECLARE_METATYPE(portal_test_types::BoundShortcut)

namespace lumetto::hotkeys {
namespace {

using portal_test_types::BoundShortcut;

const QString SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SESSION = QStringLiteral("/org/freedesktop/portal/desktop/session/1/lumetto_test");

// What a desktop's portal does, as far as global shortcuts go; it runs on a thread of its own, so the
// backend's blocking call for the interface's version is answered.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
  Q_PROPERTY(uint version READ version)

 public:
  uint version() const { return 1; }

  std::mutex mutex;
  std::vector<QVariantMap> sessions_asked;
  QString bound_session;
  std::vector<BoundShortcut> bound;

 public slots:
  QDBusObjectPath CreateSession(const QVariantMap& options) {
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    {
      std::lock_guard lock(mutex);
      sessions_asked.push_back(options);
    }
    QDBusMessage response =
        QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << 0u << QVariantMap{{QStringLiteral("session_handle"), SESSION}};
    connection().send(response);
    return QDBusObjectPath(request);
  }

  QDBusObjectPath BindShortcuts(const QDBusObjectPath& session,
                                const QList<portal_test_types::BoundShortcut>& shortcuts,
                                const QString&, const QVariantMap&) {
    std::lock_guard lock(mutex);
    bound_session = session.path();
    bound.assign(shortcuts.begin(), shortcuts.end());
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/bind"));
  }
};

// A session bus of the test's own, with no services but those the test puts there.
class PrivateBus {
 public:
  PrivateBus() {
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .arg(dir_.path())
                     .toUtf8());
    config.close();
    daemon_.start(QStringLiteral(LUMETTO_DBUS_DAEMON),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    daemon_.waitForReadyRead(5000);
    address = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.terminate();
    daemon_.waitForFinished(3000);
  }
  QString address;

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
};

class PortalHotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address.isEmpty()) << "dbus-daemon did not start";
    // The backend talks to "the" session bus: this process's is the private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address.toUtf8());
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  }
  void TearDown() override {
    if (portal_thread_.isRunning()) {
      QMetaObject::invokeMethod(portal_, [this] {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        delete portal_;
      }, Qt::BlockingQueuedConnection);
      portal_thread_.quit();
      portal_thread_.wait();
    }
  }

  void start_portal() {
    qDBusRegisterMetaType<BoundShortcut>();
    qDBusRegisterMetaType<QList<BoundShortcut>>();
    portal_thread_.start();
    portal_ = new FakePortal;
    portal_->moveToThread(&portal_thread_);
    bool registered = false;
    QMetaObject::invokeMethod(portal_, [this, &registered] {
      QDBusConnection bus = QDBusConnection::connectToBus(bus_.address, QStringLiteral("fake-portal"));
      registered = bus.registerObject(PATH, portal_, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                   bus.registerService(SERVICE);
    }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);
  }

  void emit_activated(const QString& session, const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(PATH, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
    QMetaObject::invokeMethod(portal_, [signal] {
      QDBusConnection(QStringLiteral("fake-portal")).send(signal);
    }, Qt::BlockingQueuedConnection);
  }

  PrivateBus bus_;
  QThread portal_thread_;
  FakePortal* portal_ = nullptr;
};

TEST_F(PortalHotkeysTest, ABusWithoutThePortalGivesNoBackend) {
  EXPECT_EQ(PortalHotkeys::connect(), nullptr);
}

TEST_F(PortalHotkeysTest, AGrabBindsTheShortcutAndTheSessionsActivationsReachTheHandler) {
  start_portal();
  auto backend = PortalHotkeys::connect();
  ASSERT_NE(backend, nullptr);
  std::vector<int> activated;
  backend->activated = [&activated](int id, bool repeat) {
    EXPECT_FALSE(repeat);
    activated.push_back(id);
  };

  EXPECT_EQ(backend->grab(3, {0x50, CONTROL | ALT}), GrabResult::ok);
  EXPECT_EQ(backend->grab(4, {0x01000083, 0}), GrabResult::ok);  // media Next
  EXPECT_EQ(backend->grab(5, {0x7e, 0}), GrabResult::unknown_key);
  const auto bound_two = [this] {
    std::lock_guard lock(portal_->mutex);
    return portal_->bound.size() == 2;
  };
  for (int waited = 0; waited < 5000 && !bound_two(); waited += 20) QTest::qWait(20);
  {
    std::lock_guard lock(portal_->mutex);
    ASSERT_EQ(portal_->sessions_asked.size(), 1u) << "one session for the grabs of one turn";
    EXPECT_TRUE(portal_->sessions_asked[0].contains(QStringLiteral("session_handle_token")));
    EXPECT_EQ(portal_->bound_session, SESSION);
    ASSERT_EQ(portal_->bound.size(), 2u);
    EXPECT_EQ(portal_->bound[0].id, QStringLiteral("lumetto-3"));
    EXPECT_EQ(portal_->bound[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("CTRL+ALT+p"));
    EXPECT_EQ(portal_->bound[1].id, QStringLiteral("lumetto-4"));
    EXPECT_EQ(portal_->bound[1].properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("XF86AudioNext"));
  }

  emit_activated(SESSION, QStringLiteral("lumetto-4"));
  emit_activated(QStringLiteral("/org/freedesktop/portal/desktop/session/1/someone_else"), QStringLiteral("lumetto-3"));
  emit_activated(SESSION, QStringLiteral("lumetto-9"));  // nothing of ours holds it
  for (int waited = 0; waited < 3000 && activated.empty(); waited += 20) QTest::qWait(20);
  QTest::qWait(200);
  EXPECT_EQ(activated, std::vector<int>{4});
}

}  // namespace
}  // namespace lumetto::hotkeys

#include "portal_hotkeys_test.moc"

#endif
