// Moving between entries from the bar, and the edits made on the bar (duration, tempo, timer mode,
// notes, web address). Every stored value is read back through a second connection to the library
// file, as the next session would see it.

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "support/fake_prompts.h"
#include "timer_owner_fake.h"

namespace lumetto::testing {
namespace {

class TimerItemsTest : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    // Saved window positions are removed before a bar is built, so that a place stored earlier
    // cannot influence where this test's bars appear.
    for (const auto* key : {&prefs::compact_x, &prefs::compact_y, &prefs::expanded_x, &prefs::expanded_y}) {
      prefs::remove(*key);
    }
    playlist.store_ptr = &lib.store;
    playlist.load(lib.store, lib.playlist_id);
  }

  // A timer for the playlist's row `row`, as the practice window launches it.
  TimerDialog& make_entry_timer(int row, bool compact = true) {
    playlist.select_row(row);
    const PlaylistItem& entry = playlist.entries.at(std::size_t(row));
    TimerItemSettings item;
    item.asset_name = QString::fromStdString(entry.asset ? entry.asset->name : entry.collection->name);
    item.playlist_item_id = entry.id;
    dialogs.push_back(std::make_unique<TimerDialog>(item, &playlist, nullptr, output));
    if (compact) dialogs.back()->switch_to_compact();
    return *dialogs.back();
  }

  // Declared before playlist, whose store_ptr points into it. Members are destroyed in reverse
  // order, so the store outlives the owner that refers to it.
  PlaylistLibrary lib;
  PlaylistOwner playlist;
  ScopedFakePrompts answers;
};

// ---- moving between entries ----

TEST_F(TimerItemsTest, NavigationButtonsNameTheNeighboursAndStopAtTheEnds) {
  const struct {
    int row;
    const char* previous_tip;
    bool previous_enabled;
    const char* next_tip;
    bool next_enabled;
  } cases[] = {
      {0, "Previous (none)", false, "Next: Video lesson", true},
      {1, "Previous: etude", true, "Next: Warm-up", true},
      {2, "Previous: Video lesson", true, "Next (none)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TimerDialog& dialog = make_entry_timer(c.row);
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::previous)->toolTip(),
              QString::fromUtf8(c.previous_tip));
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::previous)->isEnabled(), c.previous_enabled);
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::next)->toolTip(), QString::fromUtf8(c.next_tip));
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::next)->isEnabled(), c.next_enabled);
  }

  // An owner without a playlist to move through: the plain tooltips.
  TimerDialog& lone = make_compact_timer({.asset_name = QStringLiteral("Scales")});
  EXPECT_EQ(lone.bar_button(TimerDialog::BarButton::previous)->toolTip(),
            QStringLiteral("Previous playlist item"));
  EXPECT_EQ(lone.bar_button(TimerDialog::BarButton::next)->toolTip(), QStringLiteral("Next playlist item"));
}

TEST_F(TimerItemsTest, MovingStopsAndClosesTheBarThenLaunchesTheNewEntryBehindAProgressWindow) {
  const struct {
    int from_row;
    bool next;
    bool apps_open;
    int to_row;
    const char* text;
  } cases[] = {
      {0, true, false, 1, "Preparing your practice session…\n\nOpening ‘Video lesson’…"},
      {1, true, true, 2,
       "Preparing your practice session…\n\nClosing the previous item — ‘Warm-up’ is up next."},
      {2, false, true, 1,
       "Preparing your practice session…\n\nClosing the previous item — ‘Video lesson’ is up next."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    playlist.launches.clear();
    playlist.last_opened = c.apps_open ? std::set<std::string>{"mupdf"} : std::set<std::string>{};
    playlist.preferences = {.with_metronome = true, .start_immediately = c.next};
    TimerDialog& dialog = make_entry_timer(c.from_row);
    dialog.show();
    dialog.toggle_compact_timer(true);
    ASSERT_TRUE(output->has_started_stream());
    const int refreshes_before = playlist.refreshes;

    (c.next ? dialog.bar_button(TimerDialog::BarButton::next)
            : dialog.bar_button(TimerDialog::BarButton::previous))
        ->click();

    EXPECT_FALSE(dialog.is_running() || named<QTimer>(dialog, "ClockTimer")->isActive() ||
                 dialog.metronome_running());
    EXPECT_FALSE(output->has_started_stream());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.navigation_in_progress()) << "the move has ended";
    EXPECT_EQ(playlist.current_row, c.to_row);
    ASSERT_EQ(playlist.launches.size(), 1u);
    const PlaylistOwner::Launch& launch = playlist.launches[0];
    EXPECT_TRUE(launch.with_metronome);
    EXPECT_EQ(launch.start_immediately, c.next);
    EXPECT_TRUE(launch.had_progress);
    EXPECT_EQ(launch.progress_title, QStringLiteral("Lumetto"));
    EXPECT_EQ(launch.progress_text, QString::fromUtf8(c.text));
    EXPECT_TRUE(launch.progress_visible);
    EXPECT_TRUE(launch.progress_application_modal);
    EXPECT_TRUE(launch.navigation_flag) << "the owner knows a move is under way while it launches";
    EXPECT_FALSE(playlist.navigation_flag);
    // The practice window's new selection stands: the close does not bring back the old one.
    QTest::qWait(150);
    EXPECT_TRUE(playlist.selections.empty());
    EXPECT_EQ(playlist.refreshes, refreshes_before);
  }
}

TEST_F(TimerItemsTest, WithoutACurrentEntryAfterMovingTheBarStaysOpenAndStopped) {
  TimerDialog& dialog = make_entry_timer(0);
  dialog.show();
  dialog.toggle_compact_timer(false);
  playlist.entries.clear();  // the playlist emptied behind the bar
  playlist.select_row(-1);

  dialog.navigate_previous();
  dialog.navigate_next();

  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.is_running());
  EXPECT_FALSE(dialog.navigation_in_progress());
  EXPECT_TRUE(playlist.launches.empty());
}

// ---- edits stored at once ----

TEST_F(TimerItemsTest, EveryEditOnTheBarIsInTheLibraryAfterwards) {
  for (const int row : {0, 2}) {  // an asset entry and a collection entry
    SCOPED_TRACE(row);
    TimerDialog& dialog = make_entry_timer(row);
    dialog.show();
    dialog.toggle_compact_timer(true);
    ASSERT_TRUE(dialog.metronome_running());

    // Tempo beyond the field's 208: heard and stored as entered.
    answers.text_answers = {QStringLiteral("250")};
    QTest::mouseClick(named<ClickableLabel>(dialog, "CompactBpmLabel"), Qt::LeftButton);
    EXPECT_EQ(answers.asked.back().title, QStringLiteral("Edit BPM"));
    EXPECT_EQ(answers.asked.back().items, (QStringList{QStringLiteral("40"), QStringLiteral("300")}));
    EXPECT_EQ(dialog.metronome_engine().bpm(), 250);
    EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->value(), 208);
    EXPECT_EQ(named<ClickableLabel>(dialog, "CompactBpmLabel")->text(), QStringLiteral("♩ 250"));

    // Duration while running: confirmed reset, then 25 minutes.
    answers.button_answers = {QStringLiteral("Yes")};
    answers.text_answers = {QStringLiteral("25")};
    QTest::mouseClick(named<ClickableLabel>(dialog, "CompactCountdown"), Qt::LeftButton);
    EXPECT_FALSE(dialog.is_running() || dialog.metronome_running());
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("▶"));
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("▶♪"));
    EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("25:00"));
    EXPECT_EQ(named<QSpinBox>(dialog, "TimerMinutes")->value(), 25);

    // Timer mode through the arrow, notes through the editor.
    QTest::mouseClick(named<ClickableLabel>(dialog, "CompactModeArrow"), Qt::LeftButton);
    EXPECT_EQ(dialog.timer_mode(), QStringLiteral("stopwatch"));
    dialog.edit_notes();
    ASSERT_NE(dialog.notes_editor(), nullptr);
    dialog.notes_editor()->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Bars 12–16 slowly"));
    dialog.notes_editor()->findChild<QPushButton*>(QStringLiteral("DialogSaveButton"))->click();

    const std::unique_ptr<Store> later = lib.second_connection();
    const PlaylistItem entry = *later->get_playlist_item(playlist.entries[std::size_t(row)].id);
    EXPECT_EQ(entry.practice_time, 25);
    EXPECT_EQ(entry.bpm, 250);
    EXPECT_EQ(entry.notes, "Bars 12–16 slowly");
    if (row == 0) {
      const Asset asset = *later->get_asset(lib.score.id);
      EXPECT_EQ(asset.default_bpm, 250);
      EXPECT_EQ(asset.timer_mode, "stopwatch");
      EXPECT_NE(asset.notes, "Bars 12–16 slowly") << "notes belong to the entry";
      // The same asset in another playlist follows the tempo and the mode.
      const PlaylistItem elsewhere = later->playlist_items(lib.other_playlist_id).at(0);
      EXPECT_EQ(elsewhere.bpm, 250);
      EXPECT_NE(elsewhere.practice_time, 25) << "the duration belongs to the one entry";
    } else {
      const Collection collection = *later->get_collection(lib.warm_up.id);
      EXPECT_EQ(collection.default_bpm, 250);
      EXPECT_EQ(collection.timer_mode, "stopwatch");
    }
    EXPECT_EQ(playlist.current_item->id, entry.id) << "the owner holds the entry read after the mode change";
  }
}

TEST_F(TimerItemsTest, DurationEditAsksOnlyWhereItCanApply) {
  const struct {
    const char* name;
    bool stopwatch;
    bool running;
    QStringList buttons;
    std::optional<QString> minutes;
    const char* message;  // the box shown first, "" for none
    bool asked_minutes;
    bool still_running;
    const char* shown;
  } cases[] = {
      {"stopwatch", true, false, {}, QStringLiteral("30"), "Not Available", false, false, "00:00"},
      {"running, No",
       false,
       true,
       {QStringLiteral("No")},
       QStringLiteral("30"),
       "Reset Timer?",
       false,
       true,
       "10:00"},
      {"running, Yes, cancelled",
       false,
       true,
       {QStringLiteral("Yes")},
       std::nullopt,
       "Reset Timer?",
       true,
       false,
       "10:00"},
      {"same value", false, false, {}, QStringLiteral("10"), "", true, false, "10:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.messages.clear();
    answers.asked.clear();
    TimerDialog& dialog = make_entry_timer(0);
    if (c.stopwatch) dialog.switch_timer_mode(QStringLiteral("stopwatch"));
    if (c.running) dialog.toggle_compact_timer(false);
    answers.button_answers = std::deque<QString>(c.buttons.begin(), c.buttons.end());
    answers.text_answers = {c.minutes};

    dialog.edit_duration_inline();

    if (*c.message != '\0') {
      ASSERT_EQ(answers.messages.size(), 1u);
      EXPECT_EQ(answers.messages[0].title, QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(answers.messages.empty());
    }
    EXPECT_EQ(!answers.asked.empty(), c.asked_minutes);
    EXPECT_EQ(dialog.is_running(), c.still_running);
    EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(lib.second_connection()->get_playlist_item(playlist.entries[0].id)->practice_time, 10)
        << "nothing stored";
  }
}

TEST_F(TimerItemsTest, TimerModeMenuSwitchesAndStoresTheModeForTheMaterial) {
  TimerDialog& dialog = make_entry_timer(0);
  dialog.toggle_compact_timer(false);
  dialog.update_countdown();

  dialog.show_timer_mode_menu(QPoint(2, 2));
  ASSERT_NE(dialog.popup_menu(), nullptr);
  ASSERT_EQ(dialog.popup_menu()->actions().size(), 1);
  EXPECT_EQ(dialog.popup_menu()->actions()[0]->text(), QStringLiteral("Switch to Stopwatch"));
  dialog.popup_menu()->actions()[0]->trigger();

  EXPECT_FALSE(dialog.is_running());
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("▶"));
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("00:00"));
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactModeArrow")->text(), QStringLiteral("▲"));
  EXPECT_EQ(lib.second_connection()->get_asset(lib.score.id)->timer_mode, "stopwatch");

  dialog.popup_menu()->close();
  dialog.show_timer_mode_menu(QPoint(2, 2));
  EXPECT_EQ(dialog.popup_menu()->actions()[0]->text(), QStringLiteral("Switch to Countdown"));
  dialog.popup_menu()->close();
  QTest::mouseClick(named<ClickableLabel>(dialog, "CompactModeArrow"), Qt::LeftButton);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("10:00"))
      << "the full duration again";
  EXPECT_EQ(lib.second_connection()->get_asset(lib.score.id)->timer_mode, "countdown");
}

// ---- notes ----

TEST_F(TimerItemsTest, NotesEditorAndTooltipShowTheEntrysNotes) {
  TimerDialog& dialog = make_entry_timer(0);
  dialog.show();
  dialog.show_notes_tooltip();
  EXPECT_EQ(QToolTip::text(), QStringLiteral("No notes yet\nClick to add notes"));

  dialog.edit_notes();
  QDialog* editor = dialog.notes_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Notes - etude"));
  EXPECT_FALSE(editor->isModal());
  EXPECT_TRUE(editor->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_GE(editor->minimumWidth(), 400);
  EXPECT_GE(editor->minimumHeight(), 300);
  auto* text = editor->findChild<QPlainTextEdit*>();
  EXPECT_EQ(text->placeholderText(), QStringLiteral("Add notes for this practice item..."));
  EXPECT_EQ(text->toPlainText(), QString());
  text->setPlainText(QStringLiteral("Watch the shift in bar 9"));
  editor->findChild<QPushButton*>(QStringLiteral("DialogSaveButton"))->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dialog.notes_editor(), nullptr) << "closed after saving";

  dialog.show_notes_tooltip();
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Watch the shift in bar 9"));

  // Cancel keeps what is stored; an emptied text is stored empty.
  dialog.edit_notes();
  dialog.notes_editor()->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("lost"));
  dialog.notes_editor()->findChild<QPushButton*>(QStringLiteral("DialogCancelButton"))->click();
  EXPECT_EQ(lib.second_connection()->get_playlist_item(playlist.entries[0].id)->notes,
            "Watch the shift in bar 9");
  dialog.edit_notes();
  EXPECT_EQ(dialog.notes_editor()->findChild<QPlainTextEdit*>()->toPlainText(),
            QStringLiteral("Watch the shift in bar 9"));
  dialog.notes_editor()->findChild<QPlainTextEdit*>()->clear();
  dialog.notes_editor()->findChild<QPushButton*>(QStringLiteral("DialogSaveButton"))->click();
  EXPECT_EQ(lib.second_connection()->get_playlist_item(playlist.entries[0].id)->notes.value_or("gone?"), "");
}

// ---- web address ----

class TimerUrlTest : public TimerItemsTest {
 protected:
  // Right-clicks the name, types `text` into the new-address field and presses "Update URL".
  void enter_url(TimerDialog& dialog, const QString& text) {
    dialog.handle_item_name_right_click(QPoint(1, 1));
    ASSERT_NE(dialog.url_dialog(), nullptr);
    dialog.url_dialog()->findChild<QLineEdit*>(QStringLiteral("NewUrlField"))->setText(text);
    dialog.url_dialog()->findChild<QPushButton*>(QStringLiteral("DialogSaveButton"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog.url_dialog(), nullptr) << "the dialog goes once answered";
  }
};

TEST_F(TimerUrlTest, OnlyAWebAddressEntryOffersTheDialogWhichShowsTheCurrentAddress) {
  EXPECT_EQ(named<QLabel>(make_entry_timer(0), "CompactNowPlaying")->toolTip(), QString());
  make_entry_timer(0).handle_item_name_right_click(QPoint(1, 1));
  EXPECT_EQ(dialogs.back()->url_dialog(), nullptr);

  TimerDialog& dialog = make_entry_timer(1);
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->toolTip(),
            QStringLiteral("Right-click to update URL"));
  dialog.handle_item_name_right_click(QPoint(1, 1));
  QDialog* box = dialog.url_dialog();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Update URL - Video lesson"));
  EXPECT_EQ(box->parentWidget(), &dialog);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_GE(box->minimumWidth(), 500);
  auto* current = box->findChild<QLineEdit*>(QStringLiteral("CurrentUrlField"));
  EXPECT_EQ(current->text(), QStringLiteral("https://example.com/lesson"));
  EXPECT_TRUE(current->isReadOnly());
  EXPECT_EQ(box->findChild<QLineEdit*>(QStringLiteral("NewUrlField"))->placeholderText(),
            QStringLiteral("Paste new URL here..."));
  box->findChild<QPushButton*>(QStringLiteral("DialogCancelButton"))->click();
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(TimerUrlTest, NewAddressIsCheckedThenStoredForTheAssetEverywhere) {
  const struct {
    const char* entered;
    const char* message;  // "" for none
    const char* stored;
  } cases[] = {
      {"", "", "https://example.com/lesson"},
      {"   ", "", "https://example.com/lesson"},
      {" https://example.com/lesson ", "", "https://example.com/lesson"},
      {"example.com/new", "Invalid URL", "https://example.com/lesson"},
      {"www.example.com/new", "Invalid URL", "https://example.com/lesson"},
      {"  https://example.com/new  ", "URL Updated", "https://example.com/new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entered);
    // Cleared at the start of a case and not at its end, so the message of the last case is still
    // there for the check after the loop.
    answers.messages.clear();
    TimerDialog& dialog = make_entry_timer(1);
    enter_url(dialog, QString::fromUtf8(c.entered));
    if (*c.message != '\0') {
      ASSERT_EQ(answers.messages.size(), 1u);
      EXPECT_EQ(answers.messages[0].title, QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(answers.messages.empty());
    }
    EXPECT_EQ(lib.second_connection()->get_asset(lib.lesson.id)->path, c.stored);
  }
  EXPECT_EQ(answers.messages[0].text,
            QStringLiteral("URL has been updated successfully.\n\nThis change applies to:\n• Library asset\n"
                           "• All playlists containing this item\n• All collections containing this item"));
  // A plain change of address does not open the entry again, unlike switching the entry to another
  // asset.
  EXPECT_TRUE(playlist.launches.empty());
}

// The entry's asset was deleted from the library while the bar was up: nothing can be written, and the
// bar says so instead of "URL Updated".
TEST_F(TimerUrlTest, AnAddressForAnAssetDeletedMeanwhileIsReportedNotStored) {
  TimerDialog& dialog = make_entry_timer(1);
  answers.messages.clear();
  dialog.handle_item_name_right_click(QPoint(1, 1));
  ASSERT_NE(dialog.url_dialog(), nullptr);
  // Deleted in the library window while the dialog was up.
  lib.second_connection()->delete_asset(lib.lesson.id);
  dialog.url_dialog()->findChild<QLineEdit*>(QStringLiteral("NewUrlField"))->setText("https://example.com/new");
  dialog.url_dialog()->findChild<QPushButton*>(QStringLiteral("DialogSaveButton"))->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].title, "Update Failed");
  EXPECT_EQ(answers.messages[0].text, "Failed to update URL: the item is no longer in the library.");
  EXPECT_FALSE(lib.second_connection()->get_asset_by_path("https://example.com/new"));
}

TEST_F(TimerUrlTest, AnAddressAnotherAssetHasOffersToSwitchTheEntryToIt) {
  const Asset other = *lib.store.add_asset("Other lesson", "https://example.com/other");
  const std::int64_t entry_id = playlist.entries[1].id;

  // No: nothing changes.
  TimerDialog& declined = make_entry_timer(1);
  answers.button_answers = {QStringLiteral("No")};
  enter_url(declined, QStringLiteral("https://example.com/other"));
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].title, QStringLiteral("URL Already Exists"));
  EXPECT_EQ(answers.messages[0].text,
            QStringLiteral("This URL already exists in the library as 'Other lesson'.\n\n"
                           "Do you want to switch this playlist item to that existing URL asset?"));
  EXPECT_EQ(answers.messages[0].buttons.value(answers.messages[0].default_button), QStringLiteral("Yes"));
  EXPECT_EQ(lib.second_connection()->get_playlist_item_by_id(entry_id)->item_id, lib.lesson.id);
  EXPECT_TRUE(playlist.launches.empty());

  // Yes: the entry points at the other asset and is opened again with it.
  answers.messages.clear();
  TimerDialog& dialog = make_entry_timer(1);
  dialog.show();
  answers.button_answers = {QStringLiteral("Yes"), QStringLiteral("OK")};
  enter_url(dialog, QStringLiteral("https://example.com/other"));
  EXPECT_EQ(answers.message_titles(),
            (QStringList{QStringLiteral("URL Already Exists"), QStringLiteral("Switched to Existing URL")}));
  const std::unique_ptr<Store> later = lib.second_connection();
  EXPECT_EQ(later->get_playlist_item_by_id(entry_id)->item_id, other.id);
  EXPECT_EQ(later->get_asset(lib.lesson.id)->path, "https://example.com/lesson")
      << "the old asset stays as it was";
  ASSERT_TRUE(playlist.current_item);
  EXPECT_EQ(playlist.current_item->item_id, other.id);
  EXPECT_EQ(playlist.loads, (std::vector<std::pair<std::int64_t, bool>>{{lib.playlist_id, true}}));
  EXPECT_EQ(playlist.selections, std::vector<std::int64_t>{entry_id});
  ASSERT_EQ(playlist.launches.size(), 1u);
  EXPECT_FALSE(playlist.launches[0].had_progress);
  EXPECT_FALSE(dialog.isVisible());

  // A timer without an entry cannot switch anything: the store's own words.
  answers.messages.clear();
  TimerDialog& lone = make_compact_timer({.asset_name = QStringLiteral("Video lesson")});
  owner.store_ptr = &lib.store;
  lone.show_url_update_dialog(*lib.store.get_asset(lib.lesson.id), lib.store);
  lone.url_dialog()
      ->findChild<QLineEdit*>(QStringLiteral("NewUrlField"))
      ->setText(QStringLiteral("https://example.com/other"));
  lone.url_dialog()->accept();
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].title, QStringLiteral("URL Already Exists"));
  EXPECT_EQ(answers.messages[0].text, QStringLiteral("URL already exists in library as 'Other lesson'."));
  EXPECT_EQ(answers.messages[0].icon, Prompts::Icon::Warning);
}

}  // namespace
}  // namespace lumetto::testing
