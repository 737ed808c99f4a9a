// Errors no handler caught, under the program's own application: the musician is told once, the log
// keeps the event and its receiver, and the windows go on working.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/support/main_windows_parts.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/named_child.h"
#include "support/test_environment.h"
#include "ui/application.h"
#include "ui/archive/playlist_archive_window.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_list_model.h"
#include "ui/practice/practice_startup.h"

namespace lumetto::testing {
namespace {

class EscapedErrors : public ::testing::Test, protected MainWindowsParts {
 protected:
  void SetUp() override {
    ASSERT_NE(dynamic_cast<Application*>(QCoreApplication::instance()), nullptr)
        << "these tests need the program's own application";
    prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
    log_file_ = log::setup_logging(make_temp_dir("log"));
  }
  void TearDown() override { log::shutdown_logging(); }

  std::string log_text() const {
    log::root()->flush();
    return read_file(log_file_);
  }

  static void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  static int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  // The toolbar button a musician presses for `action`.
  static QToolButton* button_of(LibraryWindow& window, QAction* action) {
    return qobject_cast<QToolButton*>(window.findChild<QToolBar*>()->widgetForAction(action));
  }

  std::filesystem::path log_file_;
  LocalHttpServer feed{LocalHttpServer::reply(404, "")};
};

TEST_F(EscapedErrors, AStoreErrorInAButtonsSlotIsShownOnceAndTheWindowGoesOn) {
  store.create_playlist("Daily");
  const lumetto::MainWindows windows = show_main_windows(store, options(feed.url()));
  LibraryWindow& library = *windows.library;
  ASSERT_EQ(windows.first, &library);
  QToolButton* archive_button =
      button_of(library, named_child<QAction>(library, LibraryWindow::VIEW_ARCHIVE_ACTION_NAME));
  ASSERT_NE(archive_button, nullptr);

  // The archive window's opening stands for a slot whose store call fails with nobody to catch it:
  // here a second playlist of a name that is taken.
  const auto failing_store_call = [&](PlaylistArchiveWindow&) -> int {
    store.create_playlist("Daily");
    return QDialog::Rejected;
  };
  DialogScript script;
  script.then<PlaylistArchiveWindow>(failing_store_call);
  QTest::mouseClick(archive_button, Qt::LeftButton);
  settle(100);
  ASSERT_TRUE(script.done());
  ASSERT_EQ(prompts.messages.size(), 1u);
  const FakePrompts::Shown& box = prompts.messages[0];
  EXPECT_EQ(box.icon, Prompts::Icon::Critical);
  EXPECT_EQ(box.title, QStringLiteral("Unexpected Error"));
  EXPECT_TRUE(box.text.contains(QStringLiteral("UNIQUE constraint failed: playlists.name")))
      << qPrintable(box.text);
  EXPECT_TRUE(box.text.contains(QStringLiteral("everything saved so far is kept"))) << qPrintable(box.text);
  const std::string log = log_text();
  EXPECT_NE(log.find("root ERROR An error was not handled in the MouseButtonRelease event of QToolButton: "
                     "UNIQUE constraint failed: playlists.name"),
            std::string::npos)
      << log;

  // The same error again is written down, not shown again.
  script.then<PlaylistArchiveWindow>(failing_store_call);
  QTest::mouseClick(archive_button, Qt::LeftButton);
  settle(100);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(count_of(log_text(), "An error was not handled"), 2);

  // The window goes on: a new playlist is made with the real button, and nothing saved is lost.
  prompts.text_answers.push_back(QStringLiteral("Evening"));
  QTest::mouseClick(
      button_of(library, named_child<QAction>(library, LibraryWindow::NEW_PLAYLIST_ACTION_NAME)),
      Qt::LeftButton);
  std::vector<std::string> names;
  for (const Playlist& p : store.list_playlists()) names.push_back(p.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Daily", "Evening"}));
  EXPECT_EQ(library.playlist_model()->rowCount(), 2);
  EXPECT_EQ(prompts.messages.size(), 1u) << qPrintable(prompts.message_titles().join(", "));
  EXPECT_TRUE(library.isVisible());
}

// A box runs an event loop of its own: errors that come while it is up are only logged, so boxes never
// pile up on each other; a new error after it was closed gets its own box.
TEST_F(EscapedErrors, ErrorsWhileTheBoxIsUpAreLoggedOnly) {
  const lumetto::MainWindows windows = show_main_windows(store, options(feed.url()));
  LibraryWindow& library = *windows.library;
  QToolButton* archive_button =
      button_of(library, named_child<QAction>(library, LibraryWindow::VIEW_ARCHIVE_ACTION_NAME));
  DialogScript script;
  const auto throwing = [](const char* what) {
    return [what](PlaylistArchiveWindow&) -> int { throw std::runtime_error(what); };
  };
  script.then<PlaylistArchiveWindow>(throwing("the first error"));
  int boxes_seen = 0;
  prompts.on_message = [&](const FakePrompts::Shown&) {
    if (++boxes_seen > 1) return;
    script.then<PlaylistArchiveWindow>(throwing("the error while the box is up"));
    QTest::mouseClick(archive_button, Qt::LeftButton);
    settle(50);
  };
  QTest::mouseClick(archive_button, Qt::LeftButton);
  settle(100);
  EXPECT_TRUE(script.done());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("the first error")));
  EXPECT_NE(log_text().find("the error while the box is up"), std::string::npos);

  script.then<PlaylistArchiveWindow>(throwing("a later error"));
  QTest::mouseClick(archive_button, Qt::LeftButton);
  settle(100);
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_TRUE(prompts.messages[1].text.contains(QStringLiteral("a later error")));
}

}  // namespace
}  // namespace lumetto::testing
