#pragma once

#include <functional>

class QMainWindow;
class QMenu;
class QWidget;

namespace lumetto {

// Adds the Help menu to a main window's menu bar: "Quick Start Guide", "User Manual", "Visit Website",
// "Check for Updates…" and "About Lumetto". An entry whose handler is not given is shown disabled.
// Both main windows build the same menu, so the macOS menu bar shows it whichever window is in front.
QMenu* build_help_menu(QMainWindow* window, std::function<void()> on_quick_start = {},
                       std::function<void()> on_check_updates = {});

// The About box: the program's name, version and web site.
void show_about_box(QWidget* parent);

}  // namespace lumetto
