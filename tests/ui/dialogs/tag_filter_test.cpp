// The tag filter: its menu built from the library's tag definitions, ticking and clearing, what it
// announces and what its button says.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <filesystem>

#include "core/database/store.h"
#include "core/shared_tables.h"
#include "support/qt_print.h"
#include "support/sqlite_peek.h"
#include "support/test_environment.h"
#include "support/widget_texts.h"
#include "ui/dialogs/tag_filter_widget.h"

namespace lumetto {
namespace {

using testing::menu_action;

const QString ARROW = QStringLiteral("  ▾");

QStringList menu_texts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? "---" : action->text());
  return texts;
}

class TagFilter : public ::testing::Test {
 protected:
  std::filesystem::path dir = testing::make_temp_dir("tags");
  std::string db_path = (dir / "library.sqlite3").string();
  Store store{db_path};
};

TEST_F(TagFilter, WithoutTagsTheMenuSaysSo) {
  testing::SqlitePeek(db_path).exec("DELETE FROM tag_definitions");
  TagFilterWidget filter(store, nullptr, false);
  EXPECT_EQ(menu_texts(filter.menu), (QStringList{"No tags defined"}));
  EXPECT_FALSE(filter.menu->actions().front()->isEnabled());
  EXPECT_EQ(filter.button->text(), "All tags" + ARROW);
  EXPECT_EQ(filter.button->objectName(), "TagFilterButton");
}

TEST_F(TagFilter, ListsEveryTagWithItsIconAndTitleCasedName) {
  store.add_tag_definition("sight-reading", "#999999", "");
  TagFilterWidget filter(store);
  EXPECT_EQ(menu_texts(filter.menu),
            (QStringList{"Select All", "Select None", "---", "🎵 Song", "💪 Exercise", "🎼 Scales", "👨🏫 Lesson",
                         "🥁 Rhythm", "🎯 Technique", "Sight-Reading", "---", "Clear"}));
  EXPECT_FALSE(menu_action(filter.menu, "Clear")->isEnabled());
}

TEST_F(TagFilter, TickingAnnouncesTheSortedNamesAndNamesThemOnTheButton) {
  TagFilterWidget filter(store, nullptr, false);
  QSignalSpy announced(&filter, &TagFilterWidget::filter_changed);
  filter.tag_actions.value("song")->trigger();
  filter.tag_actions.value("rhythm")->trigger();
  ASSERT_EQ(announced.size(), 2);
  EXPECT_EQ(announced.at(0).at(0).toStringList(), (QStringList{"song"}));
  EXPECT_EQ(announced.at(1).at(0).toStringList(), (QStringList{"rhythm", "song"}));
  EXPECT_EQ(filter.button->text(), "Tags: rhythm, song" + ARROW);
  EXPECT_TRUE(filter.clear_action->isEnabled());

  filter.tag_actions.value("scales")->trigger();
  EXPECT_EQ(filter.button->text(), "Tags: rhythm, scales +1" + ARROW);
  filter.tag_actions.value("song")->trigger();  // unticked again
  EXPECT_EQ(filter.get_active_filters(), (QStringList{"rhythm", "scales"}));
  EXPECT_EQ(announced.last().at(0).toStringList(), (QStringList{"rhythm", "scales"}));
}

TEST_F(TagFilter, SelectAllNoneClearAndRefresh) {
  for (std::size_t i = DEFAULT_TAG_COUNT; i < TAG_PRESETS.size(); ++i) {
    store.add_tag_definition(std::string(TAG_PRESETS[i].name), std::string(TAG_PRESETS[i].color),
                             std::string(TAG_PRESETS[i].icon));
  }
  TagFilterWidget filter(store, nullptr, false);
  QSignalSpy announced(&filter, &TagFilterWidget::filter_changed);

  menu_action(filter.menu, "Select All")->trigger();
  QStringList all;
  for (const TagPreset& preset : TAG_PRESETS) all << QString::fromUtf8(preset.name);
  all.sort();
  EXPECT_EQ(announced.last().at(0).toStringList(), all);
  EXPECT_EQ(filter.button->text(), "Tags: arpeggios, bowing +18" + ARROW);

  for (const char* entry : {"Select None", "Clear"}) {
    menu_action(filter.menu, "Select All")->trigger();
    const qsizetype before = announced.size();
    menu_action(filter.menu, entry)->trigger();
    ASSERT_EQ(announced.size(), before + 1) << entry;
    EXPECT_TRUE(announced.last().at(0).toStringList().isEmpty()) << entry;
    EXPECT_FALSE(menu_action(filter.menu, "Clear")->isEnabled()) << entry;
    EXPECT_FALSE(filter.tag_actions.value("song")->isChecked()) << entry;
    EXPECT_EQ(filter.button->text(), "All tags" + ARROW) << entry;
  }

  // A refresh announces the empty list even when nothing was ticked, and follows the definitions.
  store.delete_tag_definition("bowing");
  const qsizetype before = announced.size();
  filter.refresh();
  ASSERT_EQ(announced.size(), before + 1);
  EXPECT_TRUE(announced.last().at(0).toStringList().isEmpty());
  EXPECT_FALSE(filter.tag_actions.contains("bowing"));
  EXPECT_EQ(filter.tag_actions.size(), 19);
}

}  // namespace
}  // namespace lumetto
