// The small dialogs of the library window: the name suggested for a web address, the collection and
// web-address dialogs, the collection question, and the delete confirmation with each file's usage.

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/store.h"
#include "support/dialog_script.h"
#include "support/fake_prompts.h"
#include "support/qt_print.h"
#include "support/test_environment.h"
#include "ui/dialogs/delete_items_dialog.h"
#include "ui/dialogs/small_dialogs.h"

namespace lumetto {
namespace {

using testing::DialogScript;
using testing::ScopedFakePrompts;

TEST(SuggestNameFromUrl, TakesTheLastPathSegmentElseTheHost) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://example.com/files/blues_shuffle-2.pdf", "Blues Shuffle 2"},
      {"https://site.org/lessons/lesson_one.html", "Lesson One"},
      {"https://www.youtube.com/watch?v=abc123", "Watch"},
      {"https://www.example.com", "Example"},
      {"https://www.example.com///", "Example"},
      {"https://user@www.music.example.com:8080/", "Music"},
      {"www.example.com/tabs/3rd_etude", "3Rd Etude"},  // no scheme: all of it is path
      {"https://example.com/ABC", "Abc"},
      {"https://example.com/a%2Db_c", "A-B C"},  // an encoded hyphen stays a hyphen
      {"https://example.com/caf%C3%A9-au-lait.mp3", "Café Au Lait"},
      {"https://example.com/doc.final.v2", "Doc.Final"},
      {"", ""},
      {"https://", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suggest_name_from_url(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
  }
}

TEST(AddAsCollectionDialog, AsksWithYesAsDefaultAndAnswersTrueOnlyForYes) {
  ScopedFakePrompts prompts;
  prompts.button_answers = {"Yes", "No"};
  EXPECT_TRUE(AddAsCollectionDialog::ask(3, nullptr));
  EXPECT_FALSE(AddAsCollectionDialog::ask(3, nullptr));
  EXPECT_FALSE(AddAsCollectionDialog::ask(3, nullptr));  // dismissed
  const auto& shown = prompts.messages.at(0);
  EXPECT_EQ(shown.title, "Add as Collection?");
  EXPECT_EQ(shown.text, "Add these 3 files as a collection?");
  EXPECT_EQ(shown.informative_text,
            "Collections group multiple files (PDF, video, audio) that open together as a single practice "
            "unit.\n\nClick 'Yes' to create a collection, or 'No' to add files individually.");
  EXPECT_EQ(shown.buttons, (QStringList{"Yes", "No"}));
  EXPECT_EQ(shown.default_button, 0);
}

TEST(CreateCollectionDialog, OkNeedsANameAndTheNameComesBackTrimmed) {
  CreateCollectionDialog dialog(2, QStringList{"Etude.pdf", "Backing.mp3"}, nullptr);
  EXPECT_EQ(dialog.count_label->text(), "Creating a collection with 2 file(s):");
  ASSERT_NE(dialog.files_box, nullptr);
  EXPECT_EQ(dialog.files_box->toPlainText(), "• Etude.pdf\n• Backing.mp3");
  EXPECT_FALSE(dialog.ok_button->isEnabled());
  dialog.name_edit->setText("   ");
  EXPECT_FALSE(dialog.ok_button->isEnabled());
  dialog.name_edit->setText("  Etudes  ");
  EXPECT_TRUE(dialog.ok_button->isEnabled());

  DialogScript script;
  script.then<CreateCollectionDialog>([](CreateCollectionDialog& d) {
    d.name_edit->setText("  Etudes  ");
    d.ok_button->click();
    return d.result();
  });
  EXPECT_EQ(CreateCollectionDialog::ask(2, std::nullopt, nullptr), "Etudes");
  script.then_cancel();
  EXPECT_EQ(CreateCollectionDialog::ask(2, std::nullopt, nullptr), "");
  EXPECT_EQ(script.titles, (QStringList{"Create Collection", "Create Collection"}));
}

TEST(AddUrlDialog, ProposesANameAndReturnsWhatWasAccepted) {
  AddUrlDialog dialog("https://example.com/backing_track.mp3", nullptr);
  EXPECT_EQ(dialog.name_edit->text(), "Backing Track");
  EXPECT_EQ(dialog.name_edit->selectedText(), "Backing Track");
  EXPECT_TRUE(dialog.add_button->isEnabled());

  DialogScript script;
  script.then<AddUrlDialog>([](AddUrlDialog& d) {
    d.name_edit->setText("  My Track ");
    d.add_button->click();
    return d.result();
  });
  EXPECT_EQ(AddUrlDialog::ask("https://example.com/x", nullptr), "My Track");
  script.then<AddUrlDialog>([](AddUrlDialog& d) {
    d.name_edit->clear();
    d.add_button->click();
    return d.result();
  });
  EXPECT_EQ(AddUrlDialog::ask("https://example.com/x", nullptr), "");
  script.then_cancel();
  EXPECT_EQ(AddUrlDialog::ask("https://example.com/x", nullptr), "");
}

// The library takes only what Lumetto can open as a web address, by the rule the bar's address edit
// keeps too: anything else would be stored and later fail to open as a file named after it.
TEST(AddUrlWithInputDialog, OnlyAnAddressThatOpensAsOneIsAccepted) {
  const std::pair<const char*, bool> cases[] = {
      {"https://www.youtube.com/watch?v=tutorial", true},
      {"http://example.com/lesson", true},
      {"ftp://example.com/backing.mp3", false},
      {"mailto:teacher@example.com", false},
      {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", false},
      {"www.example.com/lesson", false},
      {"example.com/lesson", false},
  };
  for (const auto& [address, accepted] : cases) {
    SCOPED_TRACE(address);
    ScopedFakePrompts prompts;
    AddUrlWithInputDialog dialog(nullptr);
    dialog.url_edit->setText(address);
    dialog.add_button->click();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted);
    if (accepted) {
      EXPECT_TRUE(prompts.messages.empty());
    } else {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].title, "Invalid URL");
      EXPECT_EQ(prompts.messages[0].text, "URL must start with http:// or https://");
    }
  }
}

TEST(AddUrlWithInputDialog, SuggestsOnlyIntoAnEmptyNameAndFallsBackToTheAddress) {
  {
    AddUrlWithInputDialog dialog(nullptr);
    EXPECT_FALSE(dialog.add_button->isEnabled());
    dialog.url_edit->setText("   ");
    EXPECT_FALSE(dialog.add_button->isEnabled());
    EXPECT_EQ(dialog.name_edit->text(), "");
    // A pasted address gives its whole suggestion.
    dialog.url_edit->setText("https://example.com/lesson_one.html");
    EXPECT_TRUE(dialog.add_button->isEnabled());
    EXPECT_EQ(dialog.name_edit->text(), "Lesson One");
    dialog.url_edit->setText("https://example.com/other");
    EXPECT_EQ(dialog.name_edit->text(), "Lesson One");
  }
  {
    // Typing suggests from the first character typed, and then keeps it.
    AddUrlWithInputDialog dialog(nullptr);
    QTest::keyClicks(dialog.url_edit, "https://x.org/a");
    EXPECT_EQ(dialog.name_edit->text(), "H");
  }
  DialogScript script;
  script.then<AddUrlWithInputDialog>([](AddUrlWithInputDialog& d) {
    d.url_edit->setText("  https://example.com/song  ");
    d.name_edit->clear();
    d.add_button->click();
    return d.result();
  });
  EXPECT_EQ(AddUrlWithInputDialog::ask(nullptr),
            (std::pair<QString, QString>{"https://example.com/song", "https://example.com/song"}));
  script.then_cancel();
  EXPECT_EQ(AddUrlWithInputDialog::ask(nullptr), (std::pair<QString, QString>{}));
}

// ---------------------------------------------------------------------------------------------------
// DeleteItemsDialog

class DeleteDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    chord = add_file("Chord Chart.pdf");
    backing = add_file("Backing.mp3");
    scale = add_file("Scale.pdf");
    link = store.add_asset("Lesson", "https://example.com/lesson", "url")->id;
    warm_up = store.create_collection("Warm-up", {chord, backing}).id;
    const auto direct = store.create_playlist("Direct").id;
    store.add_to_playlist(direct, {chord});
    const auto via = store.create_playlist("Via Warm-up").id;
    store.add_to_playlist(via, {warm_up}, "collection");
    // Scale sits directly in seven playlists, named so the order ignores case.
    for (const char* name : {"g", "B", "a", "F", "c", "E", "d"}) {
      store.add_to_playlist(store.create_playlist(name).id, {scale});
    }
  }

  std::int64_t add_file(const std::string& name) {
    const auto file = dir / name;
    testing::write_file(file, "x");
    return store.add_assets({file.string()}).at(0).id;
  }

  static LibraryRow row(std::int64_t id, const QString& name) {
    LibraryRow r;
    r.id = id;
    r.name = name;
    return r;
  }

  std::filesystem::path dir = testing::make_temp_dir("delete");
  Store store{(dir / "library.sqlite3").string()};
  std::int64_t chord = 0, backing = 0, scale = 0, link = 0, warm_up = 0;
};

QStringList row_texts(const QTreeWidgetItem* item) { return {item->text(0), item->text(1), item->text(2)}; }

TEST_F(DeleteDialog, ListsCollectionsWithTheirFilesThenOtherFilesWithWhereTheyAreUsed) {
  // Chord Chart is selected directly too, but shows only under its collection.
  DeleteItemsDialog dialog(store, {row(chord, "Chord Chart"), row(scale, "Scale"), row(link, "Lesson")},
                           {row(warm_up, "Warm-up")});
  QTreeWidget* tree = dialog.tree;
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  const QTreeWidgetItem* collection = tree->topLevelItem(0);
  EXPECT_EQ(row_texts(collection), (QStringList{"Warm-up", "Collection", ""}));
  EXPECT_TRUE(collection->font(0).bold());
  EXPECT_TRUE(collection->isExpanded());
  ASSERT_EQ(collection->childCount(), 2);
  EXPECT_EQ(row_texts(collection->child(0)), (QStringList{"Chord Chart", "File", "🎵 1  📁 1"}));
  EXPECT_EQ(row_texts(collection->child(1)), (QStringList{"Backing", "File", "📁 1"}));
  EXPECT_EQ(row_texts(tree->topLevelItem(1)), (QStringList{"Scale", "File", "🎵 7"}));
  EXPECT_EQ(row_texts(tree->topLevelItem(2)), (QStringList{"Lesson", "URL", "—"}));

  EXPECT_EQ(collection->child(0)->toolTip(2),
            "📁 Collections: Warm-up\n  ↳ 🎵 In playlists (via collection): Via Warm-up\n🎵 Playlists (direct): "
            "Direct");
  EXPECT_EQ(tree->topLevelItem(1)->toolTip(2), "🎵 Playlists (direct): a, B, c, d, E and 2 more");
  EXPECT_EQ(tree->topLevelItem(2)->toolTip(2), "Not used in any playlists or collections");

  // Backing, in the collection but not selected itself, stays unless ticked: the dialog's own subtitle
  // says a collection's files go only when they are selected too.
  EXPECT_EQ(collection->child(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(collection->child(1)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.summary_label->text(), "Deleting: 1 collection, 3 items  •  Keeping: 1 item");
  EXPECT_EQ(dialog.delete_button->objectName(), "DangerButton");
  EXPECT_TRUE(dialog.delete_button->isDefault());
}

TEST_F(DeleteDialog, TicksAreIndependentAndDecideWhatIsDeleted) {
  DeleteItemsDialog dialog(store, {row(scale, "Scale")}, {row(warm_up, "Warm-up")});
  QTreeWidgetItem* collection = dialog.tree->topLevelItem(0);

  // Only the collection was selected, not its files: they start unticked and stay in the library.
  EXPECT_EQ(dialog.summary_label->text(), "Deleting: 1 collection, 1 item  •  Keeping: 2 items");
  DeletionChoice choice = dialog.get_selections();
  EXPECT_EQ(choice.collections_to_delete, (std::set<std::int64_t>{warm_up}));
  EXPECT_EQ(choice.assets_to_delete, (std::set<std::int64_t>{scale}));

  // Ticking its files and unticking the collection: they go, the collection stays.
  collection->child(0)->setCheckState(0, Qt::Checked);
  collection->child(1)->setCheckState(0, Qt::Checked);
  collection->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(collection->child(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.summary_label->text(), "Deleting: 3 items  •  Keeping: 1 item");
  choice = dialog.get_selections();
  EXPECT_TRUE(choice.collections_to_delete.empty());
  EXPECT_EQ(choice.assets_to_delete, (std::set<std::int64_t>{chord, backing, scale}));

  const struct {
    void (DeleteItemsDialog::*button)();
    const char* summary;
    std::set<std::int64_t> collections;
    std::set<std::int64_t> assets;
  } buttons[] = {
      {&DeleteItemsDialog::only_collections, "Deleting: 1 collection  •  Keeping: 3 items", {warm_up}, {}},
      {&DeleteItemsDialog::only_items, "Deleting: 3 items  •  Keeping: 1 item", {}, {chord, backing, scale}},
      {&DeleteItemsDialog::select_none, "Deleting: nothing  •  Keeping: 4 items", {}, {}},
      {&DeleteItemsDialog::select_all, "Deleting: 1 collection, 3 items", {warm_up}, {chord, backing, scale}},
  };
  for (const auto& b : buttons) {
    (dialog.*b.button)();
    EXPECT_EQ(dialog.summary_label->text(), b.summary);
    choice = dialog.get_selections();
    EXPECT_EQ(choice.collections_to_delete, b.collections) << b.summary;
    EXPECT_EQ(choice.assets_to_delete, b.assets) << b.summary;
  }
}

TEST_F(DeleteDialog, AFileUnderTwoCollectionsCountsTwiceAndGoesWhenTickedUnderEither) {
  const auto second = store.create_collection("Second", {chord}).id;
  DeleteItemsDialog dialog(store, {}, {row(warm_up, "Warm-up"), row(second, "Second")});
  EXPECT_EQ(dialog.summary_label->text(), "Deleting: 2 collections  •  Keeping: 3 items");
  EXPECT_TRUE(dialog.get_selections().assets_to_delete.empty());
  dialog.tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);  // Chord Chart under Second
  EXPECT_EQ(dialog.summary_label->text(), "Deleting: 2 collections, 1 item  •  Keeping: 2 items");
  EXPECT_EQ(dialog.get_selections().assets_to_delete, (std::set<std::int64_t>{chord}));
}

}  // namespace
}  // namespace lumetto
