#pragma once

// What the practice window's tests on the real X11 desktop stand on: the desktop and the window
// manager over it, a folder for the material, the library and the practice window, and afterwards
// the programs that were given the material ended. Include before support/x11_screen.h.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "core/database/store.h"
#include "support/app_style.h"
#include "support/launched_programs.h"
#include "ui/practice/practice_window.h"
#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto::testing {

// `Base` is the GoogleTest fixture kind (::testing::Test, or TestWithParam<...>).
template <class Base>
class PracticeOnX11 : public Base {
 protected:
  // Connects to the display; a test failure when there is none. Screenshots go to `shots_folder`
  // below LUMETTO_SHOTS when that is set (to LUMETTO_SHOTS itself when `shots_folder` is empty).
  void connect_desktop(const QString& shots_folder) {
    apply_app_style_once();
    desktop_ = desktop::X11Desktop::connect();
    if (!desktop_) FAIL() << "no X display with an EWMH window manager (test.sh starts Xvfb and openbox)";
    manager_ = std::make_unique<WindowsWindowManager>(*desktop_, &pause_with_event_loop);
    ASSERT_TRUE(files_.isValid());
    shots_ = qEnvironmentVariable("LUMETTO_SHOTS");
    if (!shots_.isEmpty() && !shots_folder.isEmpty()) shots_ += QStringLiteral("/") + shots_folder;
  }

  void TearDown() override {
    window_.reset();
    store_.reset();
    end_programs_given_files_of(files_);
  }

  std::string file(const QString& name, const QByteArray& content) {
    return write_material(files_, name, content);
  }

  std::optional<desktop::WindowHandle> program_window(const std::string& prefix) {
    return testing::program_window(*desktop_, prefix);
  }

  bool progress_visible() { return testing::progress_visible(); }

  std::unique_ptr<desktop::X11Desktop> desktop_;
  std::unique_ptr<WindowsWindowManager> manager_;
  QTemporaryDir files_;
  QString shots_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<PracticeWindow> window_;
};

}  // namespace lumetto::testing
