// The batch editor: which rows it shows in each mode, tags and settings written the moment they change,
// notes, names written on Save, and what Cancel keeps and undoes. What was written is read back through
// a second connection.

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/database/store.h"
#include "support/dialog_script.h"
#include "support/fake_prompts.h"
#include "support/qt_print.h"
#include "support/sqlite_peek.h"
#include "support/test_environment.h"
#include "ui/dialogs/item_edit_dialog.h"

namespace lumetto {
namespace {

using testing::DialogScript;
using testing::SqlitePeek;

LibraryRow asset_row(std::int64_t id, const QString& name) {
  LibraryRow row;
  row.id = id;
  row.name = name;
  row.type = LibraryRow::ASSET;
  return row;
}

LibraryRow collection_row(std::int64_t id, const QString& name) {
  LibraryRow row = asset_row(id, name);
  row.type = LibraryRow::COLLECTION;
  return row;
}

QStringList names_in(const ItemEditDialog& dialog) {
  QStringList names;
  for (int row = 0; row < dialog.table->rowCount(); ++row) names << dialog.table->item(row, 0)->text();
  return names;
}

QString header_title(const QDialog& dialog) {
  const auto* label = dialog.findChild<QLabel*>(QStringLiteral("HeaderTitle"));
  return label != nullptr ? label->text() : QString();
}

class ItemEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    etude = add_file("Etude.pdf");
    backing = add_file("Backing.mp3");
    tab = add_file("Tab.gp5");
    warm_up = store.create_collection("Warm-up", {backing, tab}).id;
    tag_index_song = 0;  // the seeded tags start with song, exercise, scales
  }

  std::int64_t add_file(const std::string& name) {
    const auto file = dir / name;
    testing::write_file(file, "x");
    return store.add_assets({file.string()}).at(0).id;
  }

  std::optional<long long> number(const std::string& sql) { return peek.number(sql); }
  std::optional<std::string> text(const std::string& sql) { return peek.text(sql); }
  long long count(const std::string& sql) { return number("SELECT COUNT(*) " + sql).value_or(-1); }

  std::filesystem::path dir = testing::make_temp_dir("editor");
  std::string db_path = (dir / "library.sqlite3").string();
  Store store{db_path};
  SqlitePeek peek{db_path};
  testing::ScopedFakePrompts prompts;
  std::int64_t etude = 0, backing = 0, tab = 0, warm_up = 0;
  int tag_index_song = 0;
};

TEST_F(ItemEditor, EachModeShowsItsRowsTitleHeaderAndSaveButton) {
  const struct {
    std::vector<LibraryRow> items;
    QString mode;
    QStringList rows;
    QString window_title;
    QString header;
    QString save;
  } cases[] = {
      {{asset_row(etude, "Etude"), collection_row(warm_up, "Warm-up"), asset_row(tab, "Tab")},
       ItemEditDialog::MODE_EDIT,
       {"Warm-up", "Etude", "Tab"},
       "Edit Items",
       "Editing 3 item(s)",
       "Save Changes"},
      {{collection_row(warm_up, "Warm-up")},
       ItemEditDialog::MODE_EDIT,
       {"Warm-up", "Backing", "Tab"},
       "Edit Items",
       "Edit Collection and Files",
       "Save Changes"},
      {{asset_row(etude, "Etude"), asset_row(tab, "Tab")},
       ItemEditDialog::MODE_IMPORT,
       {"Etude", "Tab"},
       "Add Files to Library",
       "Adding 2 file(s) to library",
       "Add to Library"},
      {{collection_row(warm_up, "Warm-up"), asset_row(backing, "Backing")},
       ItemEditDialog::MODE_CREATE_COLLECTION,
       {"Warm-up", "Backing", "Tab"},
       "Tag Collection: Warm-up",
       "Tag Collection and Files",
       "Save Collection"},
  };
  for (const auto& c : cases) {
    ItemEditDialog dialog(c.items, store, nullptr, c.mode);
    EXPECT_EQ(names_in(dialog), c.rows) << c.window_title.toStdString();
    EXPECT_EQ(dialog.windowTitle(), c.window_title);
    EXPECT_EQ(header_title(dialog), c.header);
    EXPECT_EQ(dialog.save_button->text(), c.save);
    EXPECT_EQ(dialog.table->columnCount(), 1 + 6 + 1);  // name, the six seeded tags, notes
    EXPECT_EQ(dialog.table->horizontalHeaderItem(1)->text(), "🎵 Song");
    EXPECT_EQ(dialog.table->horizontalHeaderItem(7)->text(), "Notes");
  }
}

// Tag headers are drawn in a 10 px font with 6 px kept clear on each side; "💪 Exercise" and
// "🎯 Technique" do not fit a 50 px column, and a clipped header no longer says which tag it is.
TEST_F(ItemEditor, EveryTagHeaderFitsItsColumnWhole) {
  ItemEditDialog dialog({asset_row(etude, "Etude")}, store, nullptr, ItemEditDialog::MODE_IMPORT);
  QFont font = dialog.table->horizontalHeader()->font();
  font.setPixelSize(10);
  const QFontMetrics metrics(font);
  const QStringList seeded{"🎵 Song", "💪 Exercise", "🎼 Scales", "👨🏫 Lesson", "🥁 Rhythm", "🎯 Technique"};
  for (int i = 0; i < seeded.size(); ++i) {
    const int column = 1 + i;
    ASSERT_EQ(dialog.table->horizontalHeaderItem(column)->text(), seeded[i]);
    EXPECT_GE(dialog.table->columnWidth(column) - 2 * 6, metrics.horizontalAdvance(seeded[i]))
        << seeded[i].toStdString();
    EXPECT_GE(dialog.table->columnWidth(column), 50) << "room for the check boxes";
  }
}

TEST_F(ItemEditor, TagCellsAndTagHeadersWriteAtOnce) {
  store.add_asset_tag(etude, "song");
  store.add_asset_tag(tab, "SONG");  // names compare ignoring case
  ItemEditDialog dialog({asset_row(etude, "Etude"), asset_row(tab, "Tab")}, store);
  const int song_column = ItemEditDialog::FIRST_TAG_COLUMN + tag_index_song;
  EXPECT_TRUE(dialog.tag_checkbox(0, tag_index_song)->isChecked());
  EXPECT_TRUE(dialog.header->is_checked(song_column));
  EXPECT_FALSE(dialog.header->is_checked(song_column + 1));

  dialog.tag_checkbox(1, tag_index_song)->click();
  EXPECT_FALSE(dialog.header->is_checked(song_column));
  EXPECT_EQ(count("FROM asset_tags WHERE asset_id = " + std::to_string(tab)), 0);

  // A press on the header ticks the whole column and tags every item.
  QHeaderView* header = dialog.header;
  dialog.show();
  const QPoint at(header->sectionViewportPosition(song_column + 1) + 10, 10);  // "exercise"
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(dialog.header->is_checked(song_column + 1));
  EXPECT_TRUE(dialog.tag_checkbox(0, tag_index_song + 1)->isChecked());
  EXPECT_EQ(count("FROM asset_tags WHERE tag_name = 'exercise'"), 2);

  // Cancelling keeps every tag written.
  dialog.reject();
  EXPECT_EQ(count("FROM asset_tags WHERE tag_name = 'exercise'"), 2);
  EXPECT_EQ(count("FROM asset_tags WHERE tag_name = 'song'"), 1);
}

TEST_F(ItemEditor, ASettingChangeWritesAllFiveValuesAndReachesPlaylistEntries) {
  const auto playlist = store.create_playlist("Daily").id;
  store.add_to_playlist(playlist, {etude});
  store.add_to_playlist(playlist, {warm_up}, "collection");
  peek.exec(
      "UPDATE assets SET practice_time = 25, default_bpm = 90, time_signature = '3/4', "
      "metronome_subdivision = 'eighth', timer_mode = 'stopwatch' WHERE id = " +
      std::to_string(etude));
  peek.exec(
      "UPDATE collections SET practice_time = NULL, default_bpm = NULL, time_signature = NULL, "
      "metronome_subdivision = NULL, timer_mode = NULL");
  ItemEditDialog dialog({collection_row(warm_up, "Warm-up"), asset_row(etude, "Etude")}, store);

  // The collection (first row, nothing stored) shows the panel's defaults.
  EXPECT_EQ(dialog.spin_duration->value(), 10);
  EXPECT_EQ(dialog.spin_bpm->value(), 120);
  EXPECT_EQ(dialog.combo_mode->currentText(), "countdown");
  dialog.table->selectRow(1);
  EXPECT_EQ(dialog.spin_duration->value(), 25);
  EXPECT_EQ(dialog.spin_bpm->value(), 90);
  EXPECT_EQ(dialog.combo_time_signature->currentText(), "3/4");
  EXPECT_EQ(dialog.combo_subdivision->currentText(), "eighth");
  EXPECT_EQ(dialog.combo_mode->currentText(), "stopwatch");

  dialog.spin_bpm->setValue(140);
  const std::string asset_where = " FROM assets WHERE id = " + std::to_string(etude);
  EXPECT_EQ(text("SELECT practice_time || ' ' || default_bpm || ' ' || metronome_subdivision || ' ' || "
                 "time_signature || ' ' || timer_mode" +
                 asset_where),
            "25 140 eighth 3/4 stopwatch");
  EXPECT_EQ(text("SELECT bpm || ' ' || metronome_subdivision || ' ' || time_signature FROM playlist_items "
                 "WHERE item_type = 'asset' AND item_id = " +
                 std::to_string(etude)),
            "140 eighth 3/4");

  dialog.table->selectRow(0);
  dialog.combo_time_signature->setCurrentText("6/8");
  EXPECT_EQ(text("SELECT practice_time || ' ' || default_bpm || ' ' || time_signature || ' ' || timer_mode "
                 "FROM collections WHERE id = " +
                 std::to_string(warm_up)),
            "10 120 6/8 countdown");
  EXPECT_EQ(text("SELECT bpm || ' ' || time_signature FROM playlist_items WHERE item_type = 'collection'"),
            "120 6/8");
}

TEST_F(ItemEditor, NotesShowShortenedAndAreEditedInTheirOwnWindow) {
  const std::string long_notes(51, 'n');
  store.update_asset_notes(etude, long_notes);
  ItemEditDialog dialog({asset_row(etude, "Etude"), asset_row(tab, "Tab")}, store);
  const int notes = dialog.notes_column();
  EXPECT_EQ(dialog.table->item(0, notes)->text(), QString(50, 'n') + "...");
  EXPECT_EQ(dialog.table->item(0, notes)->toolTip(), QString(51, 'n'));
  EXPECT_EQ(dialog.table->item(1, notes)->text(), "Click to add notes");
  EXPECT_EQ(dialog.table->item(1, notes)->foreground().color(), QColor("#666666"));

  DialogScript script;
  script.then<NotesEditDialog>([](NotesEditDialog& notes_dialog) {
    EXPECT_EQ(notes_dialog.windowTitle(), "Edit Notes - Tab");
    EXPECT_TRUE(notes_dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    notes_dialog.editor->setPlainText("Palm mute the verse");
    notes_dialog.save_button->click();
    return notes_dialog.result();
  });
  script.then_cancel();  // closed without Save: nothing stored
  emit dialog.table->cellClicked(1, notes);
  EXPECT_EQ(text("SELECT notes FROM assets WHERE id = " + std::to_string(tab)), "Palm mute the verse");
  EXPECT_EQ(dialog.table->item(1, notes)->text(), "Palm mute the verse");
  EXPECT_EQ(dialog.table->item(1, notes)->foreground().color(), QColor("#000000"));
  emit dialog.table->cellClicked(1, notes);
  EXPECT_EQ(text("SELECT notes FROM assets WHERE id = " + std::to_string(tab)), "Palm mute the verse");
  EXPECT_TRUE(script.done());
}

// Names are written on Save only, trimmed, and only when every one of them can be: a blank name or a
// collection name another collection has is refused before any row is written, and says why.
TEST_F(ItemEditor, NamesAreWrittenOnlyOnSaveTrimmedAndAllOrNone) {
  const auto scales = store.create_collection("Scales", {etude}).id;
  const struct {
    const char* what;
    const char* collection;
    const char* asset;
    const char* refusal;  // the box's title, or nullptr when saved
  } cases[] = {
      {"a blank name", "Warm-up in G", "  ", "Invalid Name"},
      {"a collection name that is taken", "Scales", "Etude in A", "Name Taken"},
      {"saved, trimmed", "  Warm-up in G ", " Etude in A", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts.messages.clear();
    ItemEditDialog dialog({asset_row(etude, "Etude"), collection_row(warm_up, "Warm-up")}, store);
    for (int row = 0; row < dialog.table->rowCount(); ++row) {
      QTableWidgetItem* name = dialog.table->item(row, 0);
      if (name->text() == "Warm-up") name->setText(c.collection);
      if (name->text() == "Etude") name->setText(c.asset);
    }
    EXPECT_EQ(text("SELECT name FROM collections WHERE id = " + std::to_string(warm_up)), "Warm-up");
    dialog.save_button->click();
    if (c.refusal != nullptr) {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].title, c.refusal);
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(text("SELECT name FROM collections WHERE id = " + std::to_string(warm_up)), "Warm-up");
      EXPECT_EQ(text("SELECT name FROM assets WHERE id = " + std::to_string(etude)), "Etude");
    } else {
      EXPECT_TRUE(prompts.messages.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(text("SELECT name FROM collections WHERE id = " + std::to_string(warm_up)), "Warm-up in G");
      EXPECT_EQ(text("SELECT name FROM assets WHERE id = " + std::to_string(etude)), "Etude in A");
    }
  }
  EXPECT_EQ(text("SELECT name FROM collections WHERE id = " + std::to_string(scales)), "Scales");
}

TEST_F(ItemEditor, CancellingACollectionBeingCreatedDeletesItButKeepsItsFiles) {
  ItemEditDialog dialog(
      {collection_row(warm_up, "Warm-up"), asset_row(backing, "Backing"), asset_row(tab, "Tab")}, store,
      nullptr, ItemEditDialog::MODE_CREATE_COLLECTION, warm_up);
  dialog.tag_checkbox(1, 0)->click();
  dialog.cancel_button->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(count("FROM collections"), 0);
  EXPECT_EQ(count("FROM collection_items"), 0);
  EXPECT_EQ(count("FROM assets"), 3);
  EXPECT_EQ(count("FROM asset_tags WHERE asset_id = " + std::to_string(backing)), 1);
}

TEST_F(ItemEditor, AWriteThatFailsIsReportedAndTheTickShowsWhatTheLibraryHolds) {
  ItemEditDialog dialog({asset_row(etude, "Etude"), asset_row(tab, "Tab")}, store);
  peek.exec("DELETE FROM assets WHERE id = " + std::to_string(tab));  // gone behind the editor's back
  dialog.tag_checkbox(1, tag_index_song)->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "Error Updating Item");
  EXPECT_FALSE(dialog.tag_checkbox(1, tag_index_song)->isChecked());
  EXPECT_EQ(count("FROM asset_tags"), 0);
  // The editor stays usable.
  dialog.tag_checkbox(0, tag_index_song)->click();
  EXPECT_EQ(count("FROM asset_tags WHERE asset_id = " + std::to_string(etude)), 1);
}

TEST_F(ItemEditor, TheTableShowsUpToTwelveRowsReservesThreeAndScrollsPastTwelve) {
  std::vector<LibraryRow> many;
  for (int i = 0; i < 20; ++i) many.push_back(asset_row(add_file("f" + std::to_string(i) + ".pdf"), "f"));
  for (const int rows : {2, 5, 20}) {
    ItemEditDialog dialog({many.begin(), many.begin() + rows}, store);
    dialog.calculate_optimal_size();
    const int row_height = dialog.table->rowHeight(0);
    const int header = dialog.header->height();
    EXPECT_EQ(header, 42);
    const int shown = rows > 12 ? 14 : std::max(rows, 3);
    const int table_height = header + row_height * shown + 4;
    EXPECT_EQ(dialog.table->minimumHeight(), rows > 12 ? 0 : table_height) << rows;
    const int limit = static_cast<int>(QGuiApplication::primaryScreen()->availableGeometry().height() * 0.8);
    EXPECT_EQ(dialog.height(), std::max(std::min(40 + 40 + table_height + 80 + 50 + 24, limit),
                                        dialog.minimumSizeHint().height()))
        << rows;
  }
}

}  // namespace
}  // namespace lumetto
