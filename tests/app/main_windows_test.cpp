// Start-up's window steps in-process: which window the musician gets and the update check that
// follows three seconds later, against a feed served on the loopback interface.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/support/main_windows_parts.h"
#include "core/database/store.h"
#include "core/database/store_fixture.h"
#include "core/preferences.h"
#include "support/local_http_server.h"
#include "support/named_child.h"
#include "support/test_environment.h"
#include "support/wait_for.h"
#include "support/widget_texts.h"
#include "ui/library/library_window.h"
#include "ui/library/welcome_panel.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_startup.h"
#include "ui/practice/practice_window.h"

namespace lumetto::testing {
namespace {

constexpr const char* NEWER_FEED =
    R"({"majors": {"1": {"version": "1.4.2", "download_url": "https://x.test/dl"}}})";

class MainWindows : public ::testing::Test, protected MainWindowsParts {
 protected:
  void SetUp() override {
    prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
    prefs::open(prefs::group::UPDATES)->clear();
  }

};

class EmptyLibraryWindows : public MainWindows, public ::testing::WithParamInterface<bool> {};

TEST_F(MainWindows, APracticeLibraryOpensOnThePracticeWindowAndChecksForUpdatesThreeSecondsLater) {
  testing::write_file(dir / "Etude.pdf", "x");
  const auto etude = store.add_assets({(dir / "Etude.pdf").string()}).at(0).id;
  const auto daily = store.create_playlist("Daily").id;
  store.add_to_playlist(daily, {etude});
  prefs::write(prefs::last_playlist_id, static_cast<int>(daily));

  LocalHttpServer server(LocalHttpServer::reply(200, NEWER_FEED));
  QElapsedTimer since_start;
  qint64 request_at = -1;
  server.on_request = [&] { request_at = since_start.elapsed(); };
  since_start.start();
  const lumetto::MainWindows windows = show_main_windows(store, options(server.url()));
  PracticeWindow* window = windows.practice.get();

  EXPECT_EQ(windows.first, window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumetto - Practice Session"));
  int visible_windows = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) visible_windows += top->isVisible() ? 1 : 0;
  EXPECT_EQ(visible_windows, 1) << "no other window shows";
  EXPECT_EQ(window->owner_current_playlist_id(), daily);
  EXPECT_EQ(named<PracticePlaylistModel>(*window, "PlaylistItemsModel")->rowCount(), 1);

  ASSERT_TRUE(wait_for([&] { return !prompts.messages.empty(); }, 20000)) << "no update notice";
  EXPECT_EQ(server.requests(), 1);
  EXPECT_GE(request_at, UPDATE_CHECK_DELAY_MS) << "the check started early";
  EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Update Available"));
  EXPECT_EQ(prompts.messages[0].parent, window);

  // Once: nothing else is fetched afterwards.
  wait_for([] { return false; }, 1000);
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(prompts.messages.size(), 1u);
}

// Start-up itself leaves the practice window until the library window is on screen
// (practice_window_later, then add_practice_window): the same windows, linked the same way.
TEST_P(EmptyLibraryWindows, AnEmptyLibraryOpensOnTheLibraryWelcomePanelLinkedToThePracticeWindow) {
  LocalHttpServer server(LocalHttpServer::reply(200, NEWER_FEED));
  MainWindowOptions later = options(server.url());
  later.practice_window_later = GetParam();
  lumetto::MainWindows windows = show_main_windows(store, later);
  LibraryWindow* library = windows.library.get();
  EXPECT_EQ(windows.first, library);
  EXPECT_TRUE(library->isVisible());
  if (later.practice_window_later) {
    EXPECT_EQ(windows.practice, nullptr);
    EXPECT_EQ(library->practice_window(), nullptr);
    add_practice_window(windows, store, later);
    ASSERT_NE(windows.practice, nullptr);
  }
  const PracticeWindow* made = windows.practice.get();
  add_practice_window(windows, store, later);
  EXPECT_EQ(windows.practice.get(), made) << "a second practice window";
  EXPECT_FALSE(windows.practice->isVisible());
  EXPECT_EQ(named_child<QStackedWidget>(*library, LibraryWindow::CENTER_STACK_NAME)->currentIndex(),
            LibraryWindow::WELCOME_PAGE);
  EXPECT_EQ(library->practice_window(), windows.practice.get());
  EXPECT_EQ(windows.practice->linked_library_window(), library);

  // Files added meanwhile do not change the update notice's parent.
  testing::write_file(dir / "Etude.pdf", "x");
  store.add_assets({(dir / "Etude.pdf").string()});
  ASSERT_TRUE(wait_for([&] { return !prompts.messages.empty(); }, 20000)) << "no update notice";
  EXPECT_EQ(prompts.messages[0].parent, library);

  // The welcome panel's second button leads to the practice window.
  testing::button_with_text(library->findChild<WelcomePanel*>(), QStringLiteral("Open Practice Window"))
      ->click();
  EXPECT_TRUE(windows.practice->isVisible());
  EXPECT_FALSE(library->isVisible());
}

INSTANTIATE_TEST_SUITE_P(PracticeWindowAtOnceOrLater, EmptyLibraryWindows, ::testing::Bool());

// A library with files shows the practice window alone; its Library button makes the library window
// the first time, linked both ways and showing the library, and finds the same window the next time.
TEST_F(MainWindows, APracticeLibraryMakesTheLibraryWindowWhenTheMusicianFirstAsksForIt) {
  testing::write_file(dir / "Etude.pdf", "x");
  store.add_assets({(dir / "Etude.pdf").string()});
  LocalHttpServer server(LocalHttpServer::reply(404, ""));
  const lumetto::MainWindows windows = show_main_windows(store, options(server.url()));
  PracticeWindow* practice = windows.practice.get();
  ASSERT_EQ(windows.first, practice);
  EXPECT_EQ(practice->linked_library_window(), nullptr) << "made before anyone asked";
  ASSERT_TRUE(toolbar_button(*practice, "LibraryAction")->isEnabled());

  toolbar_button(*practice, "LibraryAction")->click();
  LibraryWindow* library = practice->linked_library_window();
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->isVisible());
  EXPECT_EQ(library->practice_window(), practice);
  EXPECT_EQ(library->asset_model()->rowCount(), 1);
  EXPECT_EQ(named_child<QStackedWidget>(*library, LibraryWindow::CENTER_STACK_NAME)->currentIndex(),
            LibraryWindow::TABLE_PAGE);

  named_child<QAction>(*library, LibraryWindow::RETURN_TO_PRACTICE_ACTION_NAME)->trigger();
  EXPECT_FALSE(library->isVisible());
  EXPECT_TRUE(practice->isVisible());
  toolbar_button(*practice, "LibraryAction")->click();
  EXPECT_EQ(practice->linked_library_window(), library) << "a second library window";
  EXPECT_TRUE(library->isVisible());
}

TEST_F(MainWindows, AReadOnlyLibrarySaysSoOnceTheWindowShows) {
  // A short-lived Store creates the file and closes it before the write permission is taken away.
  const std::filesystem::path path = dir / "shared library.sqlite3";
  { Store{path.string()}; }
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  {
    // Declared before the store, so it is in force when the file is opened and until the store is
    // gone.
    FilePermissionsHold hold;
    Store read_only(path.string());
    ASSERT_TRUE(read_only.is_read_only());
    LocalHttpServer server(LocalHttpServer::reply(404, ""));
    // An empty library: the library window is the one on screen, and the notice is said over it.
    const lumetto::MainWindows windows = show_main_windows(read_only, options(server.url()));
    QWidget* window = windows.first;
    ASSERT_EQ(window, windows.library.get());
    // Searches by title because other notices may be recorded as well. The pointer leads into the
    // message list, so each use looks it up afresh instead of keeping it while events run.
    const auto notice = [&]() -> const FakePrompts::Shown* {
      for (const auto& shown : prompts.messages)
        if (shown.title == QStringLiteral("Read-Only Library")) return &shown;
      return nullptr;
    };
    ASSERT_TRUE(wait_for([&] { return notice() != nullptr; }, 5000)) << "nothing said about the library";
    EXPECT_EQ(notice()->text, QString::fromStdString("The library " + path.string() +
                                                     " is read-only: changes cannot be saved."));
    EXPECT_EQ(notice()->icon, Prompts::Icon::Warning);
    EXPECT_EQ(notice()->parent, window);
    EXPECT_TRUE(window->isVisible());
  }
  // Write permission returns only after the block has destroyed the windows and the read-only
  // store.
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace lumetto::testing
