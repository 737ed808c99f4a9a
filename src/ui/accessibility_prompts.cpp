#include "ui/accessibility_prompts.h"

#include <QSettings>
#include <QUrl>
#include <exception>

#include "core/default_apps.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/prompts.h"
#include "window_management/desktop/session_choice.h"
#include "window_management/manager.h"

namespace lumetto {

namespace {

bool permission_present(WindowManager* wm) {
  try {
    return (wm != nullptr ? *wm : get_manager()).check_accessibility_permissions();
  } catch (const std::exception& error) {
    console_print(std::string("Could not check the Accessibility permission: ") + error.what());
    return false;
  }
}

std::optional<std::string> unavailable_reason(WindowManager* wm) {
  try {
    return (wm != nullptr ? *wm : get_manager()).layouts_unavailable_reason();
  } catch (const std::exception& error) {
    console_print(std::string("Could not ask whether window layouts work here: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace

bool require_accessibility(QWidget* parent, std::string_view /*action*/, WindowManager* wm) {
  if (current_platform() != Platform::macos) {
    const std::optional<std::string> reason = unavailable_reason(wm);
    if (!reason) return true;
    prompts().warning(parent, QStringLiteral("Window Layouts Not Available"),
                      QString::fromStdString(desktop::layouts_unavailable_message(*reason)));
    return false;
  }
  if (permission_present(wm)) return true;

  Prompts::Message warning;
  warning.icon = Prompts::Icon::Warning;
  warning.title = QStringLiteral("Accessibility Permission Required");
  warning.format = Qt::RichText;
  warning.text = QStringLiteral(
      "<b>Lumetto</b> uses Accessibility access to remember and restore where your practice windows are on "
      "screen — so apps like Guitar Pro, Transcribe!, PDF readers, and video players reopen exactly where "
      "you "
      "left them.<br><br><i>It does not read your documents, files, or browser history.</i><br><br><b>To "
      "grant "
      "access:</b><ol><li>Open <b>System Settings → Privacy &amp; Security → Accessibility</b></li><li>Find "
      "<b>Lumetto</b> in the list</li><li>If not listed, click <b>+</b> and add it<br>If already listed, "
      "toggle "
      "it <b>OFF</b> then back <b>ON</b></li><li>Ensure the toggle is <b>ON</b> (blue)</li><li>Quit and "
      "restart "
      "Lumetto</li></ol>");
  warning.buttons = {{QMessageBox::NoButton, QStringLiteral("Open System Settings"), QMessageBox::ActionRole},
                     {QMessageBox::NoButton, QStringLiteral("Close"), QMessageBox::RejectRole}};
  warning.escape_button = 1;
  if (prompts().message(parent, warning) == 0) open_accessibility_settings();
  return false;
}

void show_accessibility_onboarding(QWidget* parent, WindowManager* wm) {
  if (current_platform() != Platform::macos) {
    // A desktop without window layouts (GNOME without our extension): say once why and what to do.
    const std::optional<std::string> reason = unavailable_reason(wm);
    if (!reason) return;
    const auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
    if (prefs::read(*settings, prefs::accessibility_prompt_shown)) return;
    settings->setValue(prefs::accessibility_prompt_shown.name, true);
    settings->sync();
    prompts().information(parent, QStringLiteral("Window Layout Restore"),
                          QString::fromStdString(desktop::layouts_unavailable_message(*reason)));
    return;
  }
  const auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
  if (prefs::read(*settings, prefs::accessibility_prompt_shown)) return;
  // Written before the test, so the explanation comes at most once even when access was granted.
  settings->setValue(prefs::accessibility_prompt_shown.name, true);
  settings->sync();
  if (permission_present(wm)) return;

  Prompts::Message explanation;
  explanation.icon = Prompts::Icon::Information;
  explanation.title = QStringLiteral("Window Layout Restore");
  explanation.format = Qt::RichText;
  explanation.text = QStringLiteral(
      "<b>Lumetto can remember your window layout.</b><br><br>When you start a practice session it can "
      "automatically reopen apps like Guitar Pro, Transcribe!, PDF readers, and video players — exactly "
      "where "
      "you left them on screen.<br><br>To enable this, macOS requires <b>Accessibility</b> access. Lumetto "
      "uses "
      "this <i>only</i> to read and set window positions — it does not access your documents, files, or "
      "browser history.<br><br>You can grant access now, or skip this and enable it later.");
  explanation.buttons = {
      {QMessageBox::NoButton, QStringLiteral("Open System Settings"), QMessageBox::AcceptRole},
      {QMessageBox::NoButton, QStringLiteral("Skip for now"), QMessageBox::RejectRole}};
  explanation.escape_button = 1;
  if (prompts().message(parent, explanation) == 0) open_accessibility_settings();
}

void open_accessibility_settings() {
  prompts().open_url(QUrl(QString::fromUtf8(ACCESSIBILITY_SETTINGS_URL.data(),
                                            static_cast<qsizetype>(ACCESSIBILITY_SETTINGS_URL.size()))));
}

}  // namespace lumetto
