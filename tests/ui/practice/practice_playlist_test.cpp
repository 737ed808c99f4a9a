// The practice window's playlists: the sidebar, the items table with its editable cells, the item
// panel, notes, removing entries and moving through the playlist. What reaches the library is read
// back through a second connection.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "practice_test_support.h"
#include "ui/practice/practice_playlist_model.h"

namespace lumetto::testing {
namespace {

struct Panel {
  int minutes;
  int bpm;
  QString time_signature;
  QString division;
};

Panel panel_of(const PracticeWindow& w) {
  return {central<QSpinBox>(w, "PracticeMinutes")->value(), central<QSpinBox>(w, "PracticeBpm")->value(),
          central<QComboBox>(w, "PracticeTimeSignature")->currentText(),
          central<QComboBox>(w, "PracticeSubdivision")->currentText()};
}

QStringList table_row(const PracticeWindow& w, int row) {
  QStringList cells;
  for (int column = 0; column < 3; ++column) {
    cells << named<PracticePlaylistModel>(w, "PlaylistItemsModel")
                 ->data(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(row, column))
                 .toString();
  }
  return cells;
}

class PracticePlaylist : public PracticeTest {
 protected:
  void select(int row) {
    central<QTableView>(*window, "PlaylistItemsView")
        ->setCurrentIndex(named<PracticePlaylistModel>(*window, "PlaylistItemsModel")->index(row, 0));
  }
  bool edit_cell(int row, int column, const QString& text) {
    return named<PracticePlaylistModel>(*window, "PlaylistItemsModel")
        ->setData(named<PracticePlaylistModel>(*window, "PlaylistItemsModel")->index(row, column), text,
                  Qt::EditRole);
  }
};

TEST_F(PracticePlaylist, LoadingAPlaylistFillsTheTableAndThePanelWithFallbacks) {
  // Etude: 0 minutes, no tempo, an unknown subdivision, no time signature of its own.
  // Warm-up: 25 minutes, 90 BPM, eighths, 3/4. Tab: as added (10, 60, quarter), a signature no list offers.
  peek.exec(
      "UPDATE playlist_items SET practice_time = 0, bpm = NULL, metronome_subdivision = 'bogus' "
      "WHERE id = " +
      std::to_string(etude_entry));
  peek.exec(
      "UPDATE playlist_items SET practice_time = 25, bpm = 90, metronome_subdivision = 'eighth', "
      "time_signature = '3/4' WHERE id = " +
      std::to_string(warm_up_entry));
  peek.exec("UPDATE playlist_items SET time_signature = '9/8' WHERE id = " + std::to_string(tab_entry));
  PracticeWindow& w = make_window();
  w.load_playlist(daily);

  EXPECT_EQ(w.owner_current_playlist_id(), daily);
  EXPECT_EQ(central<QListWidget>(w, "PlaylistList")->currentItem()->text(), QStringLiteral("Daily"));
  ASSERT_EQ(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->rowCount(), 3);
  EXPECT_EQ(table_row(w, 0), (QStringList{"Etude", "0", "0"}));
  EXPECT_EQ(table_row(w, 1), (QStringList{"Warm-up", "25", "90"}));
  EXPECT_EQ(table_row(w, 2), (QStringList{"Tab", "10", "60"}));
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->text(), QStringLiteral("Total Time: 35 min"));
  EXPECT_EQ(named<PracticePlaylistModel>(w, "PlaylistItemsModel")
                ->data(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(1, 2),
                       PracticePlaylistModel::ITEM_ID_ROLE)
                .toLongLong(),
            warm_up_entry);

  struct Case {
    int row;
    Panel panel;
  };
  const Case cases[] = {
      {0, {5, 60, "4/4", "Quarter Notes"}},
      {1, {25, 90, "3/4", "Eighth Notes"}},
      {2, {10, 60, "9/8", "Quarter Notes"}},
      {0, {5, 60, "4/4", "Quarter Notes"}},  // the stray signature leaves with its entry
  };
  // Loading selects the first row.
  EXPECT_EQ(w.owner_current_playlist_item_id(), etude_entry);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    select(c.row);
    const Panel shown = panel_of(w);
    EXPECT_EQ(shown.minutes, c.panel.minutes);
    EXPECT_EQ(shown.bpm, c.panel.bpm);
    EXPECT_EQ(shown.time_signature, c.panel.time_signature);
    EXPECT_EQ(shown.division, c.panel.division);
    EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->property("dirty").toString(),
              QStringLiteral("false"));
  }
  EXPECT_EQ(central<QComboBox>(w, "PracticeTimeSignature")->count(), 6);
  // Showing an entry stores nothing.
  EXPECT_EQ(entry_value("practice_time", etude_entry), 0);
  EXPECT_EQ(entry_value("bpm", etude_entry), std::nullopt);
}

TEST_F(PracticePlaylist, ItemNameTooltipsAndIcons) {
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  auto tooltip = [&](int row) {
    return named<PracticePlaylistModel>(w, "PlaylistItemsModel")
        ->data(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(row, 0), Qt::ToolTipRole)
        .toString();
  };
  const QString etude_path = QString::fromStdString((dir / "Etude.pdf").string());
  const QString scales_path = QString::fromStdString((dir / "Scales.mp3").string());
  EXPECT_EQ(tooltip(0), "Type: .pdf\nPath: " + etude_path);
  EXPECT_EQ(tooltip(1), "Etude\n  " + etude_path + "\n\nScales\n  " + scales_path);
  // Read each time: a member removed in the library shows at once.
  store.remove_assets_from_collection(warm_up, {etude, scales});
  EXPECT_EQ(tooltip(1), QStringLiteral("(no files)"));
  EXPECT_FALSE(
      named<PracticePlaylistModel>(w, "PlaylistItemsModel")
          ->data(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(1, 0), Qt::DecorationRole)
          .isNull());
  EXPECT_EQ(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->headerData(1, Qt::Horizontal).toString(),
            QStringLiteral("Time"));
  EXPECT_TRUE(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->headerData(1, Qt::Vertical).isNull());
}

TEST_F(PracticePlaylist, TableEditsAreCheckedAndStoredWhereTheyBelong) {
  const auto other_playlist_entry = evening_entry;  // Etude in "Evening"
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  select(1);  // Warm-up is the current item; edits below go to other rows unless said

  struct Case {
    int row;
    int column;
    QString typed;
    QString warning;  // empty: accepted
  };
  const Case cases[] = {
      {2, 1, "150", ""},
      {2, 1, " 45 ", ""},
      {2, 1, "0", "Invalid Time"},
      {2, 1, "181", "Invalid Time"},
      {2, 1, "12.5", "Invalid Input"},
      {2, 1, "abc", "Invalid Input"},
      {2, 2, "19", "Invalid BPM"},
      {2, 2, "301", "Invalid BPM"},
      {2, 2, "", "Invalid Input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    prompts.messages.clear();
    const bool stored = edit_cell(c.row, c.column, c.typed);
    EXPECT_EQ(stored, c.warning.isEmpty());
    if (c.warning.isEmpty()) {
      EXPECT_TRUE(prompts.messages.empty());
    } else {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].title, c.warning);
    }
  }
  EXPECT_EQ(prompts.messages.back().text, QStringLiteral("Please enter a valid number."));
  EXPECT_EQ(entry_value("practice_time", tab_entry), 45);
  EXPECT_EQ(table_row(w, 2), (QStringList{"Tab", "45", "60"}));
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->text(), QStringLiteral("Total Time: 65 min"));
  EXPECT_EQ(entry_value("bpm", tab_entry), 60);

  // A tempo belongs to the asset: its entries in every playlist follow; the current item's panel
  // shows it (clamped to the box) as an unsaved change.
  ASSERT_TRUE(edit_cell(0, 2, "250"));
  EXPECT_EQ(number("SELECT default_bpm FROM assets WHERE id = " + std::to_string(etude)), 250);
  EXPECT_EQ(entry_value("bpm", etude_entry), 250);
  EXPECT_EQ(entry_value("bpm", other_playlist_entry), 250);
  EXPECT_EQ(table_row(w, 0), (QStringList{"Etude", "10", "250"}));
  EXPECT_EQ(central<QSpinBox>(w, "PracticeBpm")->value(), 60);  // Etude is not the current item
  ASSERT_TRUE(edit_cell(1, 2, "250"));
  EXPECT_EQ(number("SELECT default_bpm FROM collections WHERE id = " + std::to_string(warm_up)), 250);
  EXPECT_EQ(entry_value("bpm", warm_up_entry), 250);
  EXPECT_EQ(central<QSpinBox>(w, "PracticeBpm")->value(), 208);
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->property("dirty").toString(),
            QStringLiteral("true"));
  EXPECT_EQ(w.owner_current_playlist_item_id(), warm_up_entry);  // the reload keeps the current item
  EXPECT_EQ(number("SELECT default_bpm FROM collections WHERE id = " + std::to_string(warm_up)), 250);
}

TEST_F(PracticePlaylist, MinutesTypedForTheSelectedRowGoThroughTheDurationBox) {
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  select(1);
  ASSERT_TRUE(edit_cell(1, 1, "90"));
  EXPECT_EQ(central<QSpinBox>(w, "PracticeMinutes")->value(), 90);
  EXPECT_EQ(entry_value("practice_time", warm_up_entry), 90);
  // Past the box's range the box clamps, and its own change stores what it shows.
  ASSERT_TRUE(edit_cell(1, 1, "150"));
  EXPECT_EQ(central<QSpinBox>(w, "PracticeMinutes")->value(), 120);
  EXPECT_EQ(entry_value("practice_time", warm_up_entry), 120);
  EXPECT_EQ(table_row(w, 1).at(1), QStringLiteral("120"));
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->text(), QStringLiteral("Total Time: 140 min"));
}

TEST_F(PracticePlaylist, DurationChangesStoreOnThisEntryOnlyAndDropUnsavedMetronomeEdits) {
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  select(0);
  central<QSpinBox>(w, "PracticeBpm")->setValue(150);
  central<QComboBox>(w, "PracticeSubdivision")->setCurrentText(QStringLiteral("Triplets"));
  ASSERT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->property("dirty").toString(),
            QStringLiteral("true"));

  for (int minutes : {11, 12, 13}) central<QSpinBox>(w, "PracticeMinutes")->setValue(minutes);
  EXPECT_EQ(entry_value("practice_time", etude_entry), 13);
  EXPECT_EQ(entry_value("practice_time", evening_entry), 10);
  EXPECT_EQ(number("SELECT practice_time FROM assets WHERE id = " + std::to_string(etude)), 10);
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->text(), QStringLiteral("Total Time: 33 min"));
  EXPECT_EQ(central<QTableView>(w, "PlaylistItemsView")->currentIndex().row(), 0);
  // The reload shows the stored entry again: the unsaved tempo and division are gone.
  EXPECT_EQ(central<QSpinBox>(w, "PracticeBpm")->value(), 60);
  EXPECT_EQ(central<QComboBox>(w, "PracticeSubdivision")->currentText(), QStringLiteral("Quarter Notes"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->property("dirty").toString(),
            QStringLiteral("false"));
  EXPECT_EQ(number("SELECT default_bpm FROM assets WHERE id = " + std::to_string(etude)), 60);
}

TEST_F(PracticePlaylist, NotesAreSharedByEveryEntryOfTheSameAssetOrCollection) {
  store.add_to_playlist(daily, {etude});  // Etude twice in Daily: rows 0 and 3
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  select(0);
  central<QPlainTextEdit>(w, "NotesEditor")->setPlainText(QStringLiteral("Bars 12-16 slowly"));
  EXPECT_EQ(text("SELECT notes FROM assets WHERE id = " + std::to_string(etude)), "Bars 12-16 slowly");

  select(1);
  EXPECT_EQ(central<QPlainTextEdit>(w, "NotesEditor")->toPlainText(), QString());
  central<QPlainTextEdit>(w, "NotesEditor")->setPlainText(QStringLiteral("Whole set at 80"));
  EXPECT_EQ(text("SELECT notes FROM collections WHERE id = " + std::to_string(warm_up)), "Whole set at 80");

  select(3);  // the same asset further down shows the text typed a moment ago
  EXPECT_EQ(central<QPlainTextEdit>(w, "NotesEditor")->toPlainText(), QStringLiteral("Bars 12-16 slowly"));
  w.load_playlist(evening);
  EXPECT_EQ(central<QPlainTextEdit>(w, "NotesEditor")->toPlainText(), QStringLiteral("Bars 12-16 slowly"));
  EXPECT_EQ(entry_value("notes", etude_entry), std::nullopt);  // nothing per entry
}

TEST_F(PracticePlaylist, AnEmptyPlaylistLeavesTheCurrentItemAsItWas) {
  const auto empty = store.create_playlist("Empty").id;
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  select(1);
  w.load_playlist(empty);
  EXPECT_EQ(w.owner_current_playlist_id(), empty);
  EXPECT_EQ(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->rowCount(), 0);
  EXPECT_EQ(w.owner_current_playlist_item_id(), warm_up_entry);
  EXPECT_EQ(central<QSpinBox>(w, "PracticeMinutes")->value(), 10);
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->text(), QStringLiteral("Total Time: 0 min"));

  // A playlist that does not exist becomes current but changes nothing else.
  w.load_playlist(4242);
  EXPECT_EQ(w.owner_current_playlist_id(), 4242);
  EXPECT_EQ(central<QListWidget>(w, "PlaylistList")->currentItem()->text(), QStringLiteral("Empty"));
}

TEST_F(PracticePlaylist, RemovingTheCurrentEntryAsksFirstAndClearsTheNotes) {
  store.update_asset_notes(tab, "Palm muting");
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  select(2);
  ASSERT_EQ(central<QPlainTextEdit>(w, "NotesEditor")->toPlainText(), QStringLiteral("Palm muting"));

  prompts.button_answers = {QStringLiteral("No")};
  w.remove_item_at_row(2);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Remove Item"));
  EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Remove 'Tab' from this playlist?"));
  EXPECT_EQ(prompts.messages[0].buttons.at(prompts.messages[0].default_button), QStringLiteral("No"));
  EXPECT_EQ(number("SELECT COUNT(*) FROM playlist_items WHERE playlist_id = " + std::to_string(daily)), 3);

  prompts.button_answers = {QStringLiteral("Yes")};
  w.remove_item_at_row(2);
  EXPECT_EQ(number("SELECT COUNT(*) FROM playlist_items WHERE playlist_id = " + std::to_string(daily)), 2);
  EXPECT_EQ(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->rowCount(), 2);
  EXPECT_EQ(w.owner_current_playlist_item_id(), std::nullopt);
  EXPECT_FALSE(w.owner_current_item().has_value());
  EXPECT_EQ(central<QPlainTextEdit>(w, "NotesEditor")->toPlainText(), QString());
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->text(), QStringLiteral("Total Time: 20 min"));

  // Start Practice then asks for an entry.
  w.on_start_practice_click();
  EXPECT_EQ(prompts.messages.back().title, QStringLiteral("No Item Selected"));
  EXPECT_EQ(prompts.messages.back().text, QStringLiteral("Please select a playlist item first."));
}

TEST_F(PracticePlaylist, RelativeNavigationStaysInsideThePlaylist) {
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  struct Step {
    int offset;
    std::int64_t expected;
  };
  const Step steps[] = {{-1, etude_entry}, {+1, warm_up_entry}, {+1, tab_entry},
                        {+1, tab_entry},   {-2, etude_entry},   {+3, etude_entry}};
  for (const Step& step : steps) {
    w.navigate_playlist_relative(step.offset);
    EXPECT_EQ(w.owner_current_playlist_item_id(), step.expected) << step.offset;
  }
  EXPECT_EQ(w.get_playlist_item_name(1), QStringLiteral("Warm-up"));
  EXPECT_EQ(w.get_playlist_item_name(2), QStringLiteral("Tab"));
  EXPECT_EQ(w.get_playlist_item_name(-1), std::nullopt);
  EXPECT_EQ(w.get_playlist_item_name(3), std::nullopt);
}

TEST_F(PracticePlaylist, WithoutACurrentRowOnlyForwardNavigationSelectsTheFirst) {
  PracticeWindow& w = make_window();
  w.load_playlist(daily);
  prompts.button_answers = {QStringLiteral("Yes")};
  w.remove_item_at_row(0);  // removes the current entry: no current row is left
  central<QTableView>(w, "PlaylistItemsView")->setCurrentIndex({});
  w.navigate_playlist_relative(-1);
  EXPECT_EQ(w.owner_current_playlist_item_id(), std::nullopt);
  w.navigate_playlist_relative(+1);
  EXPECT_EQ(w.owner_current_playlist_item_id(), warm_up_entry);
}

TEST_F(PracticePlaylist, DoubleClickNeverEditsButTheEditKeyDoes) {
  PracticeWindow& w = make_window();
  w.show();
  w.load_playlist(daily);
  QTableView* view = central<QTableView>(w, "PlaylistItemsView");
  const QRect cell = view->visualRect(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(0, 1));
  // A cell editor is a line edit on the table's viewport.
  auto editors = [&] {
    int open = 0;
    for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
      open += editor->isVisible() ? 1 : 0;
    return open;
  };
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(editors(), 0);
  view->setCurrentIndex(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(0, 1));
  QTest::keyClick(view, Qt::Key_F2);
  EXPECT_EQ(editors(), 1);
}

TEST_F(PracticePlaylist, SidebarFollowsTheLibraryAndStoresADraggedOrder) {
  PracticeWindow& w = make_window();
  auto names = [&] {
    QStringList list;
    for (int row = 0; row < central<QListWidget>(w, "PlaylistList")->count(); ++row)
      list << central<QListWidget>(w, "PlaylistList")->item(row)->text();
    return list;
  };
  EXPECT_EQ(names(), (QStringList{"Evening", "Daily"}));  // never reordered: newest first
  EXPECT_EQ(central<QListWidget>(w, "PlaylistList")->currentRow(), -1);
  EXPECT_EQ(central<QListWidget>(w, "PlaylistList")->item(0)->toolTip(), QStringLiteral("Evening"));

  central<QListWidget>(w, "PlaylistList")->setCurrentRow(1);  // choosing a playlist loads it
  EXPECT_EQ(w.owner_current_playlist_id(), daily);
  EXPECT_EQ(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->rowCount(), 3);

  // A drag within the list moves the row in the list's model; the order is then stored.
  ASSERT_TRUE(central<QListWidget>(w, "PlaylistList")->model()->moveRow({}, 1, {}, 0));
  EXPECT_EQ(names(), (QStringList{"Daily", "Evening"}));
  EXPECT_EQ(number("SELECT sort_order FROM playlists WHERE id = " + std::to_string(daily)), 0);
  EXPECT_EQ(number("SELECT sort_order FROM playlists WHERE id = " + std::to_string(evening)), 1);

  // A playlist made elsewhere shows once the window is shown again.
  store.create_playlist("Weekend");
  w.show();
  EXPECT_EQ(names(), (QStringList{"Daily", "Evening", "Weekend"}));
  EXPECT_EQ(central<QListWidget>(w, "PlaylistList")->currentItem()->text(), QStringLiteral("Daily"));
}

}  // namespace
}  // namespace lumetto::testing
