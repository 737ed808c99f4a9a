// The bar's own windows on a real X server with a window manager: the "Layout Saved" message and the
// notes editor must come up over the always-on-top bar, whole and on screen. With
// LUMETTO_SCREENSHOT_DIR set, the test also saves pictures of both for a person to look at.

#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "support/fake_prompts.h"
#include "support/screenshots.h"
#include "timer_owner_fake.h"
#include "window_management/support/fake_desktop.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto::testing {
namespace {

// Shows each message as the real box would look, on screen, without a nested event loop, and keeps
// the box's place and a picture of the screen while it stood there.
class ShowingPrompts : public ScopedFakePrompts {
 public:
  QRect box_geometry;
  bool box_on_top_of_bar = false;
  QWidget* bar = nullptr;

  int message(QWidget* parent, const Message& message) override {
    const int answer = ScopedFakePrompts::message(parent, message);
    QMessageBox box(QMessageBox::Information, message.title, message.text, QMessageBox::Ok, parent);
    box.show();
    if (QTest::qWaitForWindowExposed(&box)) {
      QTest::qWait(200);
      box_geometry = box.frameGeometry();
      // The box is the widget at its own centre: nothing (the bar least of all) covers it.
      box_on_top_of_bar = QApplication::widgetAt(box_geometry.center())->window() == &box;
      save_shot(box.screen()->grabWindow(0), QStringLiteral("timer_layout_saved.png"));
    }
    return answer;
  }
};

class TimerLayoutX11Test : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    playlist.store_ptr = &lib.store;
    playlist.wm = &wm;
    playlist.mapping = {{".pdf", "SumatraPDF.exe"}};
    playlist.load(lib.store, lib.playlist_id);
    playlist.select_row(0);
    const auto reader = desk.add_process("SumatraPDF.exe");
    desk.add_window(reader, "etude.pdf - SumatraPDF", "SUMATRA_PDF_FRAME", {100, 120, 900, 700});
  }

  TimerDialog& make_bar() {
    TimerItemSettings item;
    item.asset_name = QStringLiteral("etude");
    item.minutes = 15;
    item.bpm = 96;
    item.playlist_item_id = playlist.entries[0].id;
    dialogs.push_back(std::make_unique<TimerDialog>(item, &playlist, nullptr, output));
    TimerDialog& bar = *dialogs.back();
    bar.switch_to_compact();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.move(700, 40);
    QTest::qWait(200);
    return bar;
  }

  PlaylistLibrary lib;
  PlaylistOwner playlist;
  FakeDesktop desk;
  WindowsWindowManager wm{desk};
};

TEST_F(TimerLayoutX11Test, LayoutSavedMessageComesUpWholeOverTheBar) {
  ShowingPrompts prompts;
  TimerDialog& bar = make_bar();
  prompts.bar = &bar;
  named<QPushButton>(bar, "WindowLayoutButton")->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Saved 2 window(s) from 2 app(s)"));
  EXPECT_TRUE(bar.screen()->geometry().contains(prompts.box_geometry));
  EXPECT_TRUE(prompts.box_on_top_of_bar);
  EXPECT_EQ(named<QPushButton>(bar, "WindowLayoutButton")->property("hasSnapshot").toString(),
            QStringLiteral("true"));
  QTest::qWait(100);
  save_shot(bar.grab(), QStringLiteral("timer_bar_layout_saved.png"));
}

TEST_F(TimerLayoutX11Test, NotesEditorOpensFromTheBarOnTopAndStoresTheNotes) {
  ScopedFakePrompts prompts;
  TimerDialog& bar = make_bar();
  bar.bar_button(TimerDialog::BarButton::notes)->click();
  QDialog* editor = bar.notes_editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
  auto* text = editor->findChild<QPlainTextEdit*>();
  text->insertPlainText(QStringLiteral("Bars 9–16: keep the left hand light.\nMetronome at 96, then 104."));
  QTest::qWait(200);
  EXPECT_TRUE(window_state_atoms(editor).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
  EXPECT_TRUE(bar.screen()->geometry().contains(editor->frameGeometry()));
  EXPECT_EQ(QApplication::widgetAt(editor->frameGeometry().center())->window(), editor);
  save_shot(editor->screen()->grabWindow(0), QStringLiteral("timer_notes_editor.png"));

  editor->findChild<QPushButton*>(QStringLiteral("DialogSaveButton"))->click();
  EXPECT_EQ(lib.second_connection()->get_playlist_item(playlist.entries[0].id)->notes,
            "Bars 9–16: keep the left hand light.\nMetronome at 96, then 104.");
}

}  // namespace
}  // namespace lumetto::testing
