#pragma once

// Shared by the library window's tests: a library on disk with a second connection to check what was
// written, scripted prompts and dialogs, no real commands, a desktop with no file associations (the
// machine's installed applications take no part), and the window built on them (optionally
// linked with a practice window on a recording window manager and a hand-cranked audio output).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/database/store.h"
#include "core/preferences.h"
#include "support/app_style.h"
#include "support/dialog_script.h"
#include "support/fake_prompts.h"
#include "support/fixture_desktop.h"
#include "support/named_child.h"
#include "support/sqlite_peek.h"
#include "support/test_environment.h"
#include "ui/dialogs/item_edit_dialog.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/library/asset_table_model.h"
#include "ui/library/library_views.h"
#include "ui/library/library_window.h"
#include "ui/library/welcome_panel.h"
#include "ui/practice/practice_test_support.h"
#include "ui/practice/practice_window.h"
#include "ui/style.h"

namespace lumetto::testing {

class LibraryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apply_app_style_once();
    prefs::open(prefs::group::LIBRARY_WINDOW)->clear();
    prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
  }

  void TearDown() override {
    window.reset();
    practice.reset();
  }

  // A file on disk (not yet in the library).
  std::string make_file(const std::string& name) {
    const auto file = dir / name;
    write_file(file, "x");
    return file.string();
  }
  std::int64_t add_file(const std::string& name) { return store.add_assets({make_file(name)}).at(0).id; }

  LibraryWindow& make_window() {
    window = std::make_unique<LibraryWindow>(store);
    return *window;
  }

  PracticeWindow& link_practice() {
    practice = std::make_unique<PracticeWindow>(store, &wm, output);
    link_windows(*window, *practice);
    return *practice;
  }

  // The window's widgets, found by their object names.
  template <typename Widget>
  Widget* child(const char* name) const {
    Widget* found = named_child<Widget>(*window, name);
    EXPECT_NE(found, nullptr) << "the library window has no " << name;
    return found;
  }
  AssetTableView* asset_table() const { return child<AssetTableView>(LibraryWindow::TABLE_NAME); }
  PlaylistItemsView* entries_view() const { return child<PlaylistItemsView>(LibraryWindow::ENTRIES_NAME); }
  CollectionItemsView* members_view() const {
    return child<CollectionItemsView>(LibraryWindow::MEMBERS_NAME);
  }
  QListView* playlist_list() const { return child<QListView>(LibraryWindow::PLAYLIST_LIST_NAME); }
  QLineEdit* search_edit() const { return child<QLineEdit>(LibraryWindow::SEARCH_NAME); }
  QComboBox* type_combo() const { return child<QComboBox>(LibraryWindow::TYPE_FILTER_NAME); }
  TagFilterWidget* tag_filter() const { return child<TagFilterWidget>(LibraryWindow::TAG_FILTER_NAME); }
  QStackedWidget* center_stack() const { return child<QStackedWidget>(LibraryWindow::CENTER_STACK_NAME); }
  QTabWidget* items_tabs() const { return child<QTabWidget>(LibraryWindow::ITEMS_TABS_NAME); }
  QLabel* playlist_title() const { return child<QLabel>(LibraryWindow::PLAYLIST_TITLE_NAME); }
  QLabel* collection_title() const { return child<QLabel>(LibraryWindow::COLLECTION_TITLE_NAME); }
  QLabel* total_time_label() const { return child<QLabel>(LibraryWindow::TOTAL_TIME_NAME); }
  QSplitter* splitter() const { return child<QSplitter>(LibraryWindow::SPLITTER_NAME); }
  QAction* action(const char* name) const { return child<QAction>(name); }
  WelcomePanel* welcome_panel() const { return window->findChild<WelcomePanel*>(); }

  // The table's names, as shown.
  QStringList table_names() const {
    QStringList names;
    const AssetTableModel& model = *window->asset_model();
    for (int row = 0; row < model.rowCount(); ++row)
      names << model.data(model.index(row, AssetTableModel::NAME_COLUMN)).toString();
    return names;
  }

  QSet<QString> table_set() const {
    const QStringList names = table_names();
    return {names.begin(), names.end()};
  }

  int row_of(const QString& name) const {
    const auto& rows = window->asset_model()->rows();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
      if (rows[static_cast<std::size_t>(row)].name == name) return row;
    ADD_FAILURE() << "no table row " << name.toStdString();
    return -1;
  }

  void select_rows(const QStringList& names) {
    // One change of the selection, as a click would make it.
    QItemSelection rows;
    for (const QString& name : names) {
      const QModelIndex index = window->asset_model()->index(row_of(name), 0);
      rows.select(index, index);
    }
    asset_table()->selectionModel()->select(rows,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  QString status_text() const { return window->statusBar()->currentMessage(); }

  // The batch editor, accepted (after `look` had a look at it) or cancelled.
  void accept_editor(std::function<void(ItemEditDialog&)> look = {}) {
    dialogs.then<ItemEditDialog>([look](ItemEditDialog& editor) {
      if (look) look(editor);
      editor.save_button->click();
      return editor.result();
    });
  }

  long long count(const std::string& sql) { return peek.number("SELECT COUNT(*) " + sql).value_or(-1); }
  std::optional<std::string> text(const std::string& sql) { return peek.text(sql); }

  std::filesystem::path dir = make_temp_dir("library");
  std::string db_path = (dir / "library.sqlite3").string();
  Store store{db_path};
  SqlitePeek peek{db_path};
  FixtureDesktop desktop;
  FakeCommandRunner commands;
  ScopedCommandRunner scoped_commands{commands};
  ScopedFakePrompts prompts;
  DialogScript dialogs;
  RecordingWindowManager wm;
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  std::unique_ptr<LibraryWindow> window;
  std::unique_ptr<PracticeWindow> practice;
};

}  // namespace lumetto::testing
