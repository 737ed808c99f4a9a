// The settings, default-applications and tag dialogs and the playlist archive on a real X server with
// the program's look: each is shown, fits the screen and keeps its size. With LUMETTO_SCREENSHOT_DIR
// set, their pictures are saved for a person to look at.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "core/database/store.h"
#include "support/app_style.h"
#include "support/fake_prompts.h"
#include "support/screenshots.h"
#include "support/test_environment.h"
#include "ui/archive/playlist_archive_window.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/dialogs/tag_management_dialog.h"
#include "ui/library/playlist_list_model.h"

namespace lumetto::testing {
namespace {

// Shows the dialog for real, checks it is on screen and within it, and takes its picture.
void show_and_picture(QDialog& dialog, const QString& name) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << name.toStdString();
  QTest::qWait(250);
  const QRect screen = dialog.screen()->availableGeometry();
  EXPECT_LE(dialog.frameGeometry().width(), screen.width()) << name.toStdString();
  EXPECT_LE(dialog.frameGeometry().height(), screen.height()) << name.toStdString();
  save_shot(dialog.grab(), name);
}

class DialogsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    apply_app_style_once();
  }
  std::filesystem::path dir = make_temp_dir("dialogs-x11");
  Store store{(dir / "library.sqlite3").string()};
  ScopedFakePrompts prompts;
};

TEST_F(DialogsX11, SettingsTabsAndDefaultApps) {
  SettingsDialog settings(nullptr);
  EXPECT_EQ(settings.size(), QSize(700, 550));
  for (int tab = 0; tab < settings.tabs->count(); ++tab) {
    settings.tabs->setCurrentIndex(tab);
    show_and_picture(settings, QStringLiteral("settings_%1.png").arg(settings.tabs->tabText(tab).toLower()));
  }

  const AppMapping mapping = {{".pdf", "Preview"},
                              {".mp3", "/usr/bin/vlc"},
                              {".gp5", std::nullopt},
                              {".mscz", "/Applications/MuseScore 4.app"}};
  DefaultAppsDialog apps(mapping, {{".mp4", "C:\\Program Files\\VideoLAN\\VLC\\vlc.exe"}},
                         {{"/usr/bin/vlc", 3.5}}, nullptr);
  EXPECT_EQ(apps.size(), QSize(700, 500));
  show_and_picture(apps, QStringLiteral("default_apps.png"));
}

TEST_F(DialogsX11, TagEditorAndAddTag) {
  store.add_tag_definition("sight-reading", "#9333ea", "👁️");
  TagManagementDialog editor(store, nullptr);
  editor.name_edit_at(1)->setText("drills");
  editor.table->selectRow(2);
  show_and_picture(editor, QStringLiteral("tag_editor.png"));

  AddTagDialog add({"song", "exercise", "scales"}, nullptr);
  add.preset_combo->setCurrentIndex(3);
  show_and_picture(add, QStringLiteral("add_tag.png"));
}

TEST_F(DialogsX11, ArchiveWithAFilteredPlaylist) {
  const std::int64_t blues = store.add_assets({(dir / "Blues Shuffle.pdf").string()}).at(0).id;
  const std::int64_t drill = store.add_assets({(dir / "Scale Drill.mp3").string()}).at(0).id;
  const std::int64_t track = store.add_asset("Backing Track", "https://example.com/track", "url")->id;
  store.add_asset_tag(blues, "scales");
  const std::int64_t grooves = store.create_collection("Grooves", {blues, drill}).id;
  for (const char* name : {"Warm-ups", "Autumn Recital", "Jazz Standards", "Old Exercises"}) {
    const std::int64_t id = store.create_playlist(name).id;
    store.add_to_playlist(id, {blues, drill, track});
    store.add_to_playlist(id, {grooves}, std::string(ITEM_TYPE_COLLECTION));
    store.archive_playlist(id);
  }
  PlaylistArchiveWindow archive(store, nullptr);
  archive.findChild<QLineEdit*>(QLatin1String(PlaylistArchiveWindow::SEARCH_NAME))->setText("a");
  auto* types = archive.findChild<QComboBox*>(QLatin1String(PlaylistArchiveWindow::TYPE_FILTER_NAME));
  types->setCurrentIndex(types->findData(".pdf"));
  auto* list = archive.findChild<QListView*>(QLatin1String(PlaylistArchiveWindow::PLAYLIST_LIST_NAME));
  list->setCurrentIndex(archive.playlist_model()->index(1));
  emit list->clicked(archive.playlist_model()->index(1));
  show_and_picture(archive, QStringLiteral("playlist_archive.png"));
  EXPECT_EQ(archive.count_text(), "Showing 4 of 4 playlists");
}

}  // namespace
}  // namespace lumetto::testing
