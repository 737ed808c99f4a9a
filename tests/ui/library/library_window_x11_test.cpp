// The library window on a real X server with a window manager: an empty library opens it shown,
// active and on its welcome panel, and its size and pane widths come back when it is hidden and shown.
// With LUMETTO_SCREENSHOT_DIR set, it also saves pictures of the welcome panel, a filled library with
// the three filters in use, the batch editor, the table's context menu and the delete confirmation,
// for a person to look at.

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "library_test_support.h"
#include "support/screenshots.h"
#include "ui/dialogs/delete_items_dialog.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/library/playlist_list_model.h"
#include "ui/practice/practice_startup.h"

namespace lumetto::testing {
namespace {

// Shows a scripted dialog for real long enough to take its picture.
void picture_of(QDialog& dialog, const QString& name) {
  dialog.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::qWait(300);
  save_shot(dialog.grab(), name);
}

class LibraryWindowX11Test : public LibraryWindowTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    LibraryWindowTest::SetUp();
  }
};

TEST_F(LibraryWindowX11Test, AnEmptyLibraryOpensTheLibraryWindowActiveOnItsWelcomePanel) {
  const MainWindows windows = show_main_windows(store, {&wm, output, QStringLiteral("http://127.0.0.1:9/")});
  LibraryWindow* library = windows.library.get();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(library));
  EXPECT_TRUE(wait_for([&] { return library->isActiveWindow(); })) << "not given the focus";
  EXPECT_EQ(named_child<QStackedWidget>(*library, LibraryWindow::CENTER_STACK_NAME)->currentIndex(),
            LibraryWindow::WELCOME_PAGE);
  EXPECT_FALSE(windows.practice->isVisible());
  QTest::qWait(200);
  save_shot(library->grab(), QStringLiteral("library_welcome.png"));
}

TEST_F(LibraryWindowX11Test, SizeAndPaneWidthsComeBackWhenShownAgain) {
  add_file("A.pdf");
  make_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->resize(1250, 760);
  ASSERT_TRUE(wait_for([&] { return window->size() == QSize(1250, 760); }));
  splitter()->setSizes({240, 700, 310});
  const QList<int> sizes = splitter()->sizes();
  window->hide();
  window->resize(900, 600);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(wait_for([&] { return window->size() == QSize(1250, 760); }))
      << window->width() << "x" << window->height();
  EXPECT_EQ(splitter()->sizes(), sizes);
}

TEST_F(LibraryWindowX11Test, ScreenshotsOfAFilledLibrary) {
  if (std::getenv("LUMETTO_SCREENSHOT_DIR") == nullptr) GTEST_SKIP() << "no LUMETTO_SCREENSHOT_DIR";
  // A library as a guitarist might have it.
  const auto etude = add_file("Etude No. 3 in E minor.pdf");
  const auto voicings = add_file("Etude voicings – drop 2.pdf");
  const auto backing = add_file("Etude backing track.mp3");
  const auto autumn = add_file("Autumn Leaves.gp5");
  add_file("Scales – three octaves.pdf");
  store.add_asset("Etude lesson video", "https://www.youtube.com/watch?v=etude", "url");
  const auto set = store.create_collection("Etude set", {etude, voicings, backing}).id;
  for (const auto id : {etude, voicings}) store.add_asset_tag(id, "exercise");
  store.add_collection_tag(set, "exercise");
  store.add_asset_tag(autumn, "song");
  const auto daily = store.create_playlist("Daily warm-up").id;
  store.create_playlist("Jazz standards");
  store.add_to_playlist(daily, {etude, autumn});
  store.add_to_playlist(daily, {set}, "collection");

  make_window();
  window->resize(1200, 720);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->select_playlist(daily);
  for (int row = 0; row < window->playlist_model()->rowCount(); ++row) {
    if (window->playlist_model()->playlist_at(row).id == daily)
      playlist_list()->setCurrentIndex(window->playlist_model()->index(row));
  }
  search_edit()->setText("etude");
  type_combo()->setCurrentIndex(type_combo()->findData(".pdf"));
  tag_filter()->tag_actions.value("exercise")->trigger();
  select_rows({"Etude set"});
  QTest::qWait(300);
  save_shot(window->grab(), QStringLiteral("library_filtered.png"));

  // The table's context menu on a multi-row selection.
  select_rows({"Etude No. 3 in E minor", "Etude voicings – drop 2"});
  const QPoint at =
      asset_table()->visualRect(window->asset_model()->index(row_of("Etude No. 3 in E minor"), 1)).center();
  std::unique_ptr<QMenu> menu(asset_table()->build_context_menu(at));
  menu->popup(asset_table()->viewport()->mapToGlobal(at));
  ASSERT_TRUE(wait_for([&] { return menu->isVisible(); }));
  QTest::qWait(300);
  save_shot(window->screen()->grabWindow(0, window->x(), window->y(), window->frameGeometry().width() + 200,
                                         window->frameGeometry().height()),
            QStringLiteral("library_context_menu.png"));
  menu->close();

  // The batch editor on the two files, and the delete confirmation for them and the collection.
  search_edit()->clear();
  type_combo()->setCurrentIndex(0);
  tag_filter()->clear_filters();
  select_rows({"Etude No. 3 in E minor", "Autumn Leaves", "Etude set"});
  dialogs.then<ItemEditDialog>([](ItemEditDialog& editor) {
    picture_of(editor, QStringLiteral("library_batch_editor.png"));
    editor.reject();
    return editor.result();
  });
  asset_table()->edit_rows({window->asset_model()->item_at(row_of("Etude No. 3 in E minor")),
                            window->asset_model()->item_at(row_of("Autumn Leaves")),
                            window->asset_model()->item_at(row_of("Etude set"))});
  dialogs.then<DeleteItemsDialog>([](DeleteItemsDialog& dialog) {
    dialog.tree->topLevelItem(0)->child(2)->setCheckState(0, Qt::Unchecked);
    picture_of(dialog, QStringLiteral("library_delete_dialog.png"));
    dialog.reject();
    return dialog.result();
  });
  asset_table()->delete_selected();
  EXPECT_TRUE(dialogs.done());
}

}  // namespace
}  // namespace lumetto::testing
