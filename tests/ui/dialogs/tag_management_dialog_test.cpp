// The tag editor: its working copy reaches the library only on Save, deletions before additions,
// refused renames keep their names while the new order is stored, at most ten tags, and the add
// dialog's presets and checks.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/database/store.h"
#include "support/dialog_script.h"
#include "support/fake_prompts.h"
#include "support/qt_print.h"
#include "support/test_environment.h"
#include "support/widget_texts.h"
#include "ui/dialogs/tag_management_dialog.h"

namespace lumetto {
namespace {

using testing::combo_texts;

using testing::DialogScript;
using testing::ScopedFakePrompts;

// (name, colour, icon, order) of every definition, by display order.
using Definition = std::tuple<std::string, std::string, std::string, int>;
std::vector<Definition> definitions(Store& store) {
  std::vector<Definition> out;
  for (const TagDefinition& t : store.list_tag_definitions())
    out.emplace_back(t.name, t.color.value_or("-"), t.icon.value_or("-"), t.display_order.value_or(-1));
  return out;
}

std::vector<std::string> names(Store& store) {
  std::vector<std::string> out;
  for (const TagDefinition& t : store.list_tag_definitions()) out.push_back(t.name);
  return out;
}

int row_of(const TagManagementDialog& dialog, const QString& name) {
  for (int r = 0; r < dialog.table->rowCount(); ++r)
    if (dialog.name_edit_at(r)->text() == name) return r;
  ADD_FAILURE() << "no row " << name.toStdString();
  return -1;
}

// A step for the add dialog: pick the preset shown as `preset` (or none), then type what is given.
std::function<int(AddTagDialog&)> add_tag(const QString& preset, const QString& name = {},
                                          const QString& icon = {}) {
  return [preset, name, icon](AddTagDialog& dialog) {
    if (!preset.isEmpty()) dialog.preset_combo->setCurrentIndex(dialog.preset_combo->findText(preset));
    if (!name.isEmpty()) dialog.name_edit->setText(name);
    if (!icon.isEmpty()) dialog.icon_edit->setText(icon);
    dialog.add_button->click();
    return dialog.result();
  };
}

class TagEditor : public ::testing::Test {
 protected:
  std::filesystem::path dir = testing::make_temp_dir("tag-editor");
  Store store{(dir / "library.sqlite3").string()};
  ScopedFakePrompts prompts;
  const std::vector<std::string> seeded = {"song", "exercise", "scales", "lesson", "rhythm", "technique"};
};

TEST_F(TagEditor, SwappedNamesAreBothKeptWhileTheNewOrderAndOtherRenamesAreStored) {
  const Asset a = store.add_assets({(dir / "tune.pdf").string()}).at(0);
  store.add_asset_tag(a.id, "song");
  store.add_asset_tag(a.id, "lesson");
  const Collection c = store.create_collection("Set", {a.id});
  store.add_collection_tag(c.id, "lesson");

  TagManagementDialog editor(store, nullptr);
  editor.name_edit_at(0)->setText("exercise");
  editor.name_edit_at(1)->setText("song");
  editor.name_edit_at(3)->setText("  Lessons ");
  editor.table->selectRow(0);
  editor.down_button->click();
  EXPECT_EQ(editor.table->selectionModel()->selectedRows().front().row(), 1);
  editor.save_button->click();

  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(names(store),
            (std::vector<std::string>{"exercise", "song", "scales", "lessons", "rhythm", "technique"}));
  EXPECT_EQ(std::get<3>(definitions(store)[0]), 1);
  EXPECT_EQ(std::get<3>(definitions(store)[1]), 2);
  std::vector<std::string> asset_tags = store.get_asset_tags(a.id);
  std::sort(asset_tags.begin(), asset_tags.end());
  EXPECT_EQ(asset_tags, (std::vector<std::string>{"lessons", "song"}));
  EXPECT_EQ(store.get_collection_tags(c.id), (std::vector<std::string>{"lessons"}));
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(TagEditor, ATagDeletedAndAddedAgainInOneSaveIsNewAndLosesItsAssignments) {
  const Asset a = store.add_assets({(dir / "groove.mp3").string()}).at(0);
  store.add_asset_tag(a.id, "rhythm");
  TagManagementDialog editor(store, nullptr);

  prompts.button_answers = {"Yes"};
  editor.delete_button_at(row_of(editor, "rhythm"))->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "Delete Tag");
  EXPECT_EQ(prompts.messages[0].text, "The tag 'rhythm' is assigned to 1 item.\n\nDelete it anyway?");
  EXPECT_EQ(prompts.messages[0].buttons[prompts.messages[0].default_button], "No");

  DialogScript script;
  script.then<AddTagDialog>(add_tag(QStringLiteral("🥁  Rhythm")));
  editor.add_button->click();
  EXPECT_TRUE(script.done());
  editor.save_button->click();

  EXPECT_EQ(definitions(store).back(), (Definition{"rhythm", "#ef4444", "🥁", 6}));
  EXPECT_EQ(names(store),
            (std::vector<std::string>{"song", "exercise", "scales", "lesson", "technique", "rhythm"}));
  EXPECT_TRUE(store.get_asset_tags(a.id).empty());
}

TEST_F(TagEditor, DeletingAsksOnlyForTagsOnFilesAndNoStopsIt) {
  const Asset a = store.add_assets({(dir / "a.pdf").string()}).at(0);
  const Asset b = store.add_assets({(dir / "b.pdf").string()}).at(0);
  store.add_asset_tag(a.id, "scales");
  store.add_asset_tag(b.id, "scales");
  const Collection c = store.create_collection("Only collections", {a.id});
  store.add_collection_tag(c.id, "technique");
  TagManagementDialog editor(store, nullptr);

  prompts.button_answers = {"No"};
  editor.delete_button_at(row_of(editor, "scales"))->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "The tag 'scales' is assigned to 2 items.\n\nDelete it anyway?");
  EXPECT_EQ(editor.table->rowCount(), 6);

  editor.delete_button_at(row_of(editor, "technique"))->click();
  EXPECT_EQ(prompts.messages.size(), 1u) << "a tag on collections only goes without a question";
  EXPECT_EQ(editor.table->rowCount(), 5);
}

TEST_F(TagEditor, TenTagsDisableAddUntilOneIsDeleted) {
  for (const char* name : {"a", "b", "c", "d"}) store.add_tag_definition(name);
  TagManagementDialog editor(store, nullptr);
  EXPECT_EQ(editor.count_label->text(), "Maximum of 10 tags reached.");
  EXPECT_FALSE(editor.add_button->isEnabled());

  editor.delete_button_at(row_of(editor, "d"))->click();
  EXPECT_EQ(editor.count_label->text(), "9 / 10 tags");
  EXPECT_TRUE(editor.add_button->isEnabled());

  DialogScript script;
  script.then<AddTagDialog>(add_tag({}, "e"));
  editor.add_button->click();
  EXPECT_FALSE(editor.add_button->isEnabled());
  EXPECT_EQ(editor.table->selectionModel()->selectedRows().front().row(), 9);
}

TEST_F(TagEditor, PresetsLeaveOutNamesInUseIncludingUnsavedRows) {
  TagManagementDialog editor(store, nullptr);
  DialogScript script;
  QStringList first_offer, second_offer, third_offer;
  script.then<AddTagDialog>([&](AddTagDialog& dialog) {
    first_offer = combo_texts(dialog.preset_combo);
    return add_tag(QStringLiteral("📖  Theory"))(dialog);
  });
  editor.add_button->click();
  script.then<AddTagDialog>([&](AddTagDialog& dialog) {
    second_offer = combo_texts(dialog.preset_combo);
    dialog.reject();
    return dialog.result();
  });
  editor.add_button->click();
  editor.delete_button_at(row_of(editor, "song"))->click();
  script.then<AddTagDialog>([&](AddTagDialog& dialog) {
    third_offer = combo_texts(dialog.preset_combo);
    dialog.reject();
    return dialog.result();
  });
  editor.add_button->click();

  const QStringList rest = {
      "🎸  Chords",        "🔺  Triads",     "🎻  Arpeggios",          "📋  Chord Sequences", "👂  Ear Training",
      "🎲  Improvisation", "📄  Reading",    "🤌  Fingerpicking",   "🏹  Bowing",       "🔊  Dynamics",
      "🎭  Expression",    "📚  Repertoire", "👁️  Sight-Reading"};
  EXPECT_EQ(first_offer, QStringList{"— Custom —"} + QStringList{"📖  Theory"} + rest);
  EXPECT_EQ(second_offer, QStringList{"— Custom —"} + rest);
  EXPECT_EQ(third_offer, QStringList({"— Custom —", "🎵  Song"}) + rest);
  EXPECT_EQ(editor.rows.back().name, "theory");
  EXPECT_EQ(editor.rows.back().color, "#f59e0b");
  EXPECT_EQ(editor.rows.back().stored_name, std::nullopt);
}

TEST_F(TagEditor, AddDialogRefusesEmptyAndUsedNamesAndKeepsTypedValues) {
  AddTagDialog dialog({"song"}, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Add Tag");
  dialog.add_button->click();
  dialog.name_edit->setText(" Song ");
  dialog.add_button->click();
  EXPECT_EQ(prompts.message_titles(), (QStringList{"Missing Name", "Duplicate Name"}));
  EXPECT_EQ(prompts.messages[0].text, "Please enter a tag name.");
  EXPECT_EQ(prompts.messages[1].text, "A tag named 'song' already exists.");
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // A preset fills the fields; going back to "— Custom —" keeps them and the preset's colour.
  dialog.preset_combo->setCurrentIndex(dialog.preset_combo->findText("🎸  Chords"));
  dialog.preset_combo->setCurrentIndex(0);
  dialog.name_edit->setText("  Power Chords ");
  dialog.add_button->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const AddTagDialog::NewTag tag = dialog.get_tag();
  EXPECT_EQ(tag.name, "power chords");
  EXPECT_EQ(tag.icon, "🎸");
  EXPECT_EQ(tag.color, "#ec4899");

  AddTagDialog typed({}, nullptr);
  typed.name_edit->setText("Drills");
  typed.icon_edit->setText(" 🔁 ");
  typed.add_button->click();
  EXPECT_EQ(typed.get_tag().color, "#999999");
  EXPECT_EQ(typed.get_tag().icon, "🔁");
}

TEST_F(TagEditor, NothingIsWrittenBeforeAValidSave) {
  const auto before = definitions(store);
  struct Case {
    const char* what;
    QString bad_name;  // given to the first row; empty keeps it
    const char* warning;
  };
  for (const Case& c : {Case{"blank name", "   ", "Empty Name"},
                        Case{"duplicate name", "Lesson", "Duplicate Names"}, Case{"cancel", {}, nullptr}}) {
    SCOPED_TRACE(c.what);
    prompts.messages.clear();
    TagManagementDialog editor(store, nullptr);
    // Edits of every kind first.
    editor.delete_button_at(row_of(editor, "technique"))->click();
    DialogScript script;
    script.then<AddTagDialog>(add_tag({}, "drills", "🔁"));
    editor.add_button->click();
    editor.name_edit_at(2)->setText("modes");
    editor.table->selectRow(1);
    editor.up_button->click();
    if (!c.bad_name.isNull()) editor.name_edit_at(0)->setText(c.bad_name);

    if (c.warning != nullptr) {
      editor.save_button->click();
      EXPECT_EQ(prompts.message_titles(), QStringList{c.warning});
      EXPECT_NE(editor.result(), QDialog::Accepted);
    } else {
      editor.cancel_button->click();
      EXPECT_EQ(editor.result(), QDialog::Rejected);
    }
    EXPECT_EQ(definitions(store), before);
  }
}

}  // namespace
}  // namespace lumetto
