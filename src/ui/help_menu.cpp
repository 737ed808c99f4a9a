#include "ui/help_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "core/build_config.h"
#include "core/version.h"
#include "ui/prompts.h"

namespace lumetto {

namespace {

QAction* add_handler_action(QMenu* menu, const QString& text, std::function<void()> handler) {
  QAction* action = menu->addAction(text);
  if (handler) {
    QObject::connect(action, &QAction::triggered, action, [handler = std::move(handler)] { handler(); });
  } else {
    action->setEnabled(false);
  }
  return action;
}

void open_site_page(const char* address) { prompts().open_url(QUrl(QString::fromUtf8(address))); }

}  // namespace

QMenu* build_help_menu(QMainWindow* window, std::function<void()> on_quick_start,
                       std::function<void()> on_check_updates) {
  QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Help"));

  add_handler_action(menu, QStringLiteral("Quick Start Guide"), std::move(on_quick_start));
  menu->addSeparator();
  QAction* manual = menu->addAction(QStringLiteral("User Manual"));
  QObject::connect(manual, &QAction::triggered, manual, [] { open_site_page(build_config::MANUAL_URL); });
  QAction* website = menu->addAction(QStringLiteral("Visit Website"));
  QObject::connect(website, &QAction::triggered, website, [] { open_site_page(build_config::HOMEPAGE_URL); });
  menu->addSeparator();
  QAction* updates =
      add_handler_action(menu, QStringLiteral("Check for Updates…"), std::move(on_check_updates));
  // On macOS this lands in the application menu, where users look for it.
  updates->setMenuRole(QAction::ApplicationSpecificRole);
  menu->addSeparator();
  QAction* about = menu->addAction(QStringLiteral("About Lumetto"));
  about->setMenuRole(QAction::AboutRole);
  QObject::connect(about, &QAction::triggered, window, [window] { show_about_box(window); });
  return menu;
}

void show_about_box(QWidget* parent) {
  const QString site = QString::fromUtf8(build_config::HOMEPAGE_URL);
  Prompts::Message box;
  box.icon = Prompts::Icon::Information;
  box.title = QStringLiteral("About Lumetto");
  box.format = Qt::RichText;
  box.text = QStringLiteral("<b>Lumetto</b><br>Version %1").arg(QString::fromUtf8(APP_VERSION));
  const QString host = QUrl(site).host();
  box.informative_text = QStringLiteral("A practice organiser for musicians.<br>%1")
                             .arg((host.isEmpty() ? site : host).toHtmlEscaped());
  prompts().message(parent, box);
}

}  // namespace lumetto
