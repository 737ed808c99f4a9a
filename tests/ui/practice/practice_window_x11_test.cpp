// The practice window on a real X server with a window manager: its size and place are kept from one
// start to the next, and minimising it does not undo what the user changed meanwhile. With
// LUMETTO_SCREENSHOT_DIR set, it also saves pictures of the window on a seeded library and with its
// Help menu open, for a person to look at.

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <cstdlib>

#include "practice_test_support.h"
#include "support/screenshots.h"
#include "ui/practice/practice_playlist_model.h"

namespace lumetto::testing {
namespace {

class PracticeWindowX11Test : public PracticeTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    PracticeTest::SetUp();
  }
};

TEST_F(PracticeWindowX11Test, SizeIsKeptBetweenStartsAndMinimisingKeepsTheUsersChanges) {
  {
    PracticeWindow& w = make_window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(1200, 800);
    ASSERT_TRUE(wait_for([&] { return w.size() == QSize(1200, 800); }));
    w.close();
  }
  window.reset();

  PracticeWindow& again = make_window();
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_TRUE(wait_for([&] { return again.size() == QSize(1200, 800); }))
      << again.width() << "x" << again.height();

  // The user makes it larger, practises (the window is minimised) and comes back.
  again.resize(1300, 850);
  ASSERT_TRUE(wait_for([&] { return again.size() == QSize(1300, 850); }));
  again.showMinimized();
  ASSERT_TRUE(wait_for([&] { return again.isMinimized(); }));
  again.show_practice_window();
  ASSERT_TRUE(wait_for([&] { return !again.isMinimized() && again.isActiveWindow(); }));
  QTest::qWait(200);
  EXPECT_EQ(again.size(), QSize(1300, 850));
}

TEST_F(PracticeWindowX11Test, ScreenshotsOfASeededLibrary) {
  if (std::getenv("LUMETTO_SCREENSHOT_DIR") == nullptr) GTEST_SKIP() << "no LUMETTO_SCREENSHOT_DIR";
  // A library as a guitarist might have it.
  const auto chords = add_file("Jazz Chord Voicings.pdf");
  const auto blues = store.create_collection("Blues in A", {tab, scales}).id;
  store.update_asset_notes(etude, "Bars 12-16 slowly, then up to tempo.\nWatch the stretch in bar 14.");
  store.add_to_playlist(daily, {chords});
  store.add_to_playlist(daily, {blues}, std::string(ITEM_TYPE_COLLECTION));
  peek.exec("UPDATE playlist_items SET practice_time = 15, bpm = 92 WHERE id = " +
            std::to_string(etude_entry));
  prefs::write(prefs::last_playlist_id, static_cast<int>(daily));

  PracticeWindow& w = make_window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  central<QTableView>(w, "PlaylistItemsView")
      ->setCurrentIndex(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(0, 0));
  QTest::qWait(300);
  save_shot(w.grab(), QStringLiteral("practice_window.png"));

  QMenu* help = nullptr;
  for (QAction* action : w.menuBar()->actions()) {
    if (action->text() == QStringLiteral("Help")) help = action->menu();
  }
  ASSERT_NE(help, nullptr);
  w.menuBar()->setActiveAction(help->menuAction());
  ASSERT_TRUE(wait_for([&] { return help->isVisible(); }));
  QTest::qWait(300);
  save_shot(w.screen()->grabWindow(0), QStringLiteral("practice_help_menu.png"));
  help->close();
}

}  // namespace
}  // namespace lumetto::testing
