#pragma once

// Keys of the whole desktop on Wayland: the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts on the session bus). The desktop, not the program, decides
// which key a shortcut gets: we name each shortcut with the chord the musician chose as its preferred
// trigger, and the desktop may ask the user to confirm or change it. Linux only.

#if !defined(_WIN32) && !defined(__APPLE__)

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "window_management/hotkeys/hotkey_backend.h"

class QDBusMessage;

namespace lumetto::hotkeys {

// A chord in the trigger form of the shortcuts specification the portal uses: "CTRL+ALT+F13",
// modifiers SHIFT, CTRL, ALT, LOGO, then the key's keysym name. Absent for keys it cannot name.
std::optional<std::string> portal_trigger_of(const Chord& chord);

class PortalHotkeys : public QObject, public HotkeyBackend {
  Q_OBJECT

 public:
  // Null when the session bus has no portal offering GlobalShortcuts.
  static std::unique_ptr<PortalHotkeys> connect();
  ~PortalHotkeys() override;

  bool available() const override { return true; }
  GrabResult grab(int id, const Chord& chord) override;
  void release(int id) override;
  void release_all() override;
  // The portal cannot tell ahead which keys it will give; the desktop asks when they are bound.
  GrabResult probe(const Chord& chord) override;

 private slots:
  void on_session_created(uint response, const QVariantMap& results);
  void on_activated(const QDBusMessage& message);

 private:
  PortalHotkeys() = default;
  void create_session();
  void close_session();
  // Binds every shortcut held, once the session exists and the grabs of one turn are all in.
  void schedule_bind();
  void bind_shortcuts();
  QString request_path(const QString& token) const;

  std::map<int, std::string> triggers_;  // id -> preferred trigger
  QString session_;                      // object path, empty until the portal answered
  bool session_pending_ = false;
  bool bind_scheduled_ = false;
  int token_counter_ = 0;
};

}  // namespace lumetto::hotkeys

#endif
