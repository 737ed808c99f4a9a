// The library's item models as the views see them: rows, order, texts, tooltips, sorting, drag and
// drop of playlists, and what they write. Checked against a real library file.

#include <gtest/gtest.h>

#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/database/store.h"
#include "support/sqlite_peek.h"
#include "support/test_environment.h"
#include "ui/library/asset_table_model.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/playlist_items_model.h"
#include "ui/library/playlist_list_model.h"

namespace lumetto {
namespace {

using testing::SqlitePeek;

// Runs the library's item models against a SQLite file in a temporary folder. A test writes
// through the store, or through the peek connection when it needs a state the store has no call
// for here, and then reads the model back by row, column and role as a view would. The models load
// when built and again on refresh(), so data must be in place before one of the two. The drop
// tests also go the other way: they hand a model a drag payload and read the stored order from the
// database.
QString text_of(const QAbstractItemModel& model, int row, int column = 0, int role = Qt::DisplayRole) {
  return model.data(model.index(row, column), role).toString();
}

// Collects one column from top to bottom, so a single comparison checks row order and row count
// together with the texts.
QStringList column_texts(const QAbstractItemModel& model, int column = 0, int role = Qt::DisplayRole) {
  QStringList texts;
  for (int row = 0; row < model.rowCount(); ++row) texts << text_of(model, row, column, role);
  return texts;
}

// GoogleTest builds a new fixture object for each test, so the folder, store and second connection
// below are set up again each time and rows from one test don't reach the next.
class LibraryModels : public ::testing::Test {
 protected:
  // Writes a one-byte file before adding it, so the asset points at a path that exists. at(0)
  // throws if the store returned no asset, which stops the test instead of letting it go on with a
  // made-up id.
  std::int64_t add_file(const std::string& name) {
    const auto file = dir / name;
    testing::write_file(file, "x");
    return store.add_assets({file.string()}).at(0).id;
  }
  // Gives the type "url" outright, since there is no file behind a link. The result is
  // dereferenced without a check, so the caller must pass a name and address the store accepts.
  std::int64_t add_link(const std::string& name, const std::string& url) {
    return store.add_asset(name, url, "url")->id;
  }
  // Creation times are whole seconds; tests that need an order set them.
  void set_created(const char* table, std::int64_t id, const std::string& time) {
    // Table name and time are pasted into the SQL as they stand, so the time must be plain
    // "YYYY-MM-DD HH:MM:SS" text. A model built earlier shows the new time only after refresh().
    peek.exec("UPDATE " + std::string(table) + " SET created_at = '" + time +
              "' WHERE id = " + std::to_string(id));
  }
  std::string path_of(const std::string& name) const { return (dir / name).string(); }

  // Members are initialised in the order they are declared: the path needs the folder, and both
  // connections need the path. Keep this order when adding members.
  std::filesystem::path dir = testing::make_temp_dir("library");
  std::string db_path = (dir / "library.sqlite3").string();
  Store store{db_path};
  SqlitePeek peek{db_path};
};

// ---------------------------------------------------------------------------------------------------
// AssetTableModel

TEST_F(LibraryModels, LibraryTableListsNewestFirstWithAssetsBeforeCollectionsOfTheSameSecond) {
  const auto old_score = add_file("Old Score.pdf");
  const auto same_second_asset = add_file("Tab.gp5");
  const auto same_second_collection = store.create_collection("Warm-up", {old_score, same_second_asset}).id;
  const auto newest_collection = store.create_collection("Scales", {}).id;
  set_created("assets", old_score, "2024-01-01 10:00:00");
  set_created("assets", same_second_asset, "2024-02-01 10:00:00");
  // Same second as Tab, which forces the tie that the asset-before-collection rule has to settle.
  set_created("collections", same_second_collection, "2024-02-01 10:00:00");
  set_created("collections", newest_collection, "2024-03-01 10:00:00");

  AssetTableModel model(store);
  // From March back to January: Scales comes first, then the February tie with Tab (asset) ahead
  // of Warm-up (collection), then Old Score. Collections carry their file count in the name, files
  // lose their extension.
  EXPECT_EQ(column_texts(model, AssetTableModel::NAME_COLUMN),
            (QStringList{"Scales (0 files)", "Tab", "Warm-up (2 files)", "Old Score"}));
  EXPECT_TRUE(model.is_collection(0));
  EXPECT_EQ(model.item_at(1).type, QStringLiteral("asset"));
  EXPECT_EQ(model.item_at(2).file_count, 2);

  // A sort is undone by the next refresh.
  model.sort(AssetTableModel::NAME_COLUMN, Qt::AscendingOrder);
  // By name the order is Old Score, Scales, Tab, Warm-up, so row 0 differs from the newest-first
  // order and shows that the sort took effect.
  EXPECT_EQ(text_of(model, 0, AssetTableModel::NAME_COLUMN), QStringLiteral("Old Score"));
  model.refresh();
  EXPECT_EQ(text_of(model, 0, AssetTableModel::NAME_COLUMN), QStringLiteral("Scales (0 files)"));

  // Filters keep only the ids they hold; an absent filter keeps everything of its kind.
  model.refresh(QSet<std::int64_t>{old_score}, std::nullopt);
  // The asset set holds just Old Score, so Tab drops out, while both collections stay because
  // their filter is absent.
  EXPECT_EQ(column_texts(model, AssetTableModel::NAME_COLUMN),
            (QStringList{"Scales (0 files)", "Warm-up (2 files)", "Old Score"}));
  // An empty set is not the same as no filter: it keeps no collection at all. Tab is back as well,
  // so the asset filter of the previous refresh is not remembered.
  model.refresh(std::nullopt, QSet<std::int64_t>{});
  EXPECT_EQ(column_texts(model, AssetTableModel::NAME_COLUMN), (QStringList{"Tab", "Old Score"}));
}

TEST_F(LibraryModels, LibraryTableCellsAndTooltips) {
  const auto no_extension = add_file("Take Five");
  const auto upper_case = add_file("Etude.PDF");
  const auto link = add_link("Lesson video", "https://example.com/lesson");
  store.update_practice_time(upper_case, 25);
  peek.exec("UPDATE assets SET practice_time = NULL WHERE id = " + std::to_string(link));  // shown as 0
  AssetTableModel model(store);
  // Finds a row by asset id. Assets and collections live in separate tables and can share an id
  // number, hence the check for the kind before the id is compared. A result of -1 gives an
  // invalid index, which shows up as empty texts in the checks.
  auto row_of = [&](std::int64_t id) {
    for (int row = 0; row < model.rowCount(); ++row) {
      if (!model.is_collection(row) && model.item_at(row).id == id) return row;
    }
    return -1;
  };

  // What one asset must show in its three columns. Files have no text in the type column and name
  // their extension in the tooltip instead; a link shows "URL" in both places.
  struct Case {
    std::int64_t id;
    QString type_text;
    QString type_tooltip;
    QString name_tooltip;
    int minutes;
  };
  const std::vector<Case> cases{
      {no_extension, "", "(no extension)\n" + QString::fromStdString(path_of("Take Five")),
       "Type: No extension\nPath: " + QString::fromStdString(path_of("Take Five")), 10},
      {upper_case, "", ".pdf\n" + QString::fromStdString(path_of("Etude.PDF")),
       "Type: .pdf\nPath: " + QString::fromStdString(path_of("Etude.PDF")), 25},
      {link, "URL", "URL\nhttps://example.com/lesson", "Type: URL\nPath: https://example.com/lesson", 0},
  };
  for (const Case& c : cases) {
    const int row = row_of(c.id);
    SCOPED_TRACE(row);
    EXPECT_EQ(text_of(model, row, AssetTableModel::TYPE_COLUMN), c.type_text);
    EXPECT_EQ(text_of(model, row, AssetTableModel::TYPE_COLUMN, Qt::ToolTipRole), c.type_tooltip);
    EXPECT_EQ(text_of(model, row, AssetTableModel::NAME_COLUMN, Qt::ToolTipRole), c.name_tooltip);
    // Covers three sources of minutes: 10 for a file whose time was never set, 25 for the one
    // updated through the store, and 0 for the link whose stored value is NULL.
    EXPECT_EQ(model.data(model.index(row, AssetTableModel::MINUTES_COLUMN)).toInt(), c.minutes);
    EXPECT_EQ(text_of(model, row, AssetTableModel::MINUTES_COLUMN, Qt::ToolTipRole),
              QStringLiteral("Practice duration is set per playlist item.\n"
                             "Open the Practice window, select this item in a playlist,\n"
                             "and adjust the minutes there."));
    // Both files and links need an icon. For files it is the sole content of the type cell, as
    // their display text is empty.
    EXPECT_FALSE(model.data(model.index(row, AssetTableModel::TYPE_COLUMN), Qt::DecorationRole).isNull());
  }
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Type"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Minutes"));
  // Qt's base model numbers header sections from 1, so without an override vertical section 0
  // would read "1". The empty text pins down that the model answers for itself here.
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QString());
}

TEST_F(LibraryModels, CollectionTooltipListsMembersAndPlaylists) {
  std::vector<std::int64_t> members;
  // Upper and lower case alternate on purpose: a plain byte comparison would put all the capitals
  // first, so the tooltip's order shows whether case is ignored.
  for (const char* name :
       {"delta", "Alpha", "charlie", "Bravo", "echo", "Foxtrot", "golf", "Hotel", "india", "Juliet"}) {
    members.push_back(add_file(std::string(name) + ".pdf"));
  }
  const auto big = store.create_collection("Big", members).id;
  const auto empty = store.create_collection("Empty", {}).id;
  const auto archived_only = store.create_collection("Archived only", {members[0]}).id;
  const auto morning = store.create_playlist("Morning").id;
  const auto evening = store.create_playlist("Evening").id;
  const auto old = store.create_playlist("Old").id;
  store.add_to_playlist(morning, {big}, "collection");
  store.add_to_playlist(evening, {big}, "collection");
  store.add_to_playlist(old, {archived_only}, "collection");
  // Archiving comes after the collection was added, so the entry still exists in Old and the
  // playlist's archived state is what keeps it out of the tooltip.
  store.archive_playlist(old);

  AssetTableModel model(store);
  // Looks for collection rows only, the mirror of row_of above, since an asset could carry the
  // same id number. An empty string means the collection was not listed.
  auto tooltip_of = [&](std::int64_t id) {
    for (int row = 0; row < model.rowCount(); ++row) {
      if (model.is_collection(row) && model.item_at(row).id == id) {
        return text_of(model, row, AssetTableModel::NAME_COLUMN, Qt::ToolTipRole);
      }
    }
    return QString();
  };
  // Ten members are sorted ignoring case and cut after eight, so india and Juliet become "…and 2
  // more". Playlists are sorted by name too: Evening precedes Morning although it was created
  // later.
  EXPECT_EQ(
      tooltip_of(big),
      QStringLiteral("Files in this collection:\n• Alpha\n• Bravo\n• charlie\n• delta\n• echo\n• Foxtrot\n"
                     "• golf\n• Hotel\n…and 2 more\n\nIn Playlists:\n• Evening\n• Morning"));
  // Both headings stay when there is nothing under them, each with a placeholder line of its own.
  EXPECT_EQ(tooltip_of(empty),
            QStringLiteral("Files in this collection:\n• (no files)\n\nIn Playlists:\n• (none)"));
  EXPECT_EQ(tooltip_of(archived_only),
            QStringLiteral("Files in this collection:\n• delta\n\nIn Playlists:\n• (none)"));

  // Built once and kept until the next refresh.
  store.remove_assets_from_collection(archived_only, {members[0]});
  // The store was changed behind the model's back, so the text built for the earlier lookup still
  // names delta.
  EXPECT_EQ(tooltip_of(archived_only),
            QStringLiteral("Files in this collection:\n• delta\n\nIn Playlists:\n• (none)"));
  model.refresh();
  EXPECT_EQ(tooltip_of(archived_only),
            QStringLiteral("Files in this collection:\n• (no files)\n\nIn Playlists:\n• (none)"));
}

TEST_F(LibraryModels, SortingIsStableAndDescendingReversesTheComparison) {
  add_file("b tab.gp5");
  add_file("A score.pdf");
  add_link("c lesson", "https://example.com/c");
  add_link("B lesson", "https://example.com/b");
  store.create_collection("z set", {});
  store.create_collection("Y set", {});
  const auto minutes_a = add_file("same.pdf");
  const auto minutes_b = add_file("Same.mp3");
  // Clears the minutes of all rows, so that the two files updated next are the only ones above 0
  // in the minutes sort at the end.
  peek.exec("UPDATE assets SET practice_time = NULL");
  peek.exec("UPDATE collections SET practice_time = NULL");
  store.update_practice_time(minutes_a, 5);
  store.update_practice_time(minutes_b, 5);
  AssetTableModel model(store);

  model.sort(AssetTableModel::TYPE_COLUMN, Qt::AscendingOrder);
  const QStringList ascending = column_texts(model, AssetTableModel::NAME_COLUMN);
  // By type, collections come first, then files, then links, with names compared ignoring case
  // inside each group: Y set before z set.
  EXPECT_EQ(ascending.mid(0, 2), (QStringList{"Y set (0 files)", "z set (0 files)"}));
  EXPECT_EQ(ascending.mid(2, 2), (QStringList{"A score", "b tab"}));
  // Two collections and four files fill rows 0 to 5, so the links start at row 6. Rows 4 and 5
  // hold "same" and "Same", whose order depends on creation time and is checked separately below.
  EXPECT_EQ(ascending.mid(6), (QStringList{"B lesson", "c lesson"}));

  model.sort(AssetTableModel::TYPE_COLUMN, Qt::DescendingOrder);
  const QStringList descending = column_texts(model, AssetTableModel::NAME_COLUMN);
  // Descending turns round the names as well as the types: links lead, with c lesson ahead of B
  // lesson.
  EXPECT_EQ(descending.mid(0, 2), (QStringList{"c lesson", "B lesson"}));
  EXPECT_EQ(descending.mid(6), (QStringList{"z set (0 files)", "Y set (0 files)"}));

  // Equal keys keep their current order in both directions: "Same" (newer, so listed first) and
  // "same" compare equal by name.
  set_created("assets", minutes_a, "2024-01-01 10:00:00");
  // One day apart, so the refresh puts "Same" above "same" and the sorts start from a known order.
  set_created("assets", minutes_b, "2024-01-02 10:00:00");
  model.refresh();
  // The anchored pattern picks out just these two names and keeps their order, so the other rows
  // don't matter.
  auto same_order = [&] {
    return column_texts(model, AssetTableModel::NAME_COLUMN).filter(QRegularExpression("^[sS]ame$"));
  };
  model.sort(AssetTableModel::NAME_COLUMN, Qt::AscendingOrder);
  EXPECT_EQ(same_order(), (QStringList{"Same", "same"}));
  model.sort(AssetTableModel::NAME_COLUMN, Qt::DescendingOrder);
  // Reversing a finished ascending list would give "same", "Same" here. Swapping the comparison
  // while keeping the sort stable leaves equal names where they were.
  EXPECT_EQ(same_order(), (QStringList{"Same", "same"}));

  model.sort(AssetTableModel::MINUTES_COLUMN, Qt::DescendingOrder);
  EXPECT_EQ(model.data(model.index(0, AssetTableModel::MINUTES_COLUMN)).toInt(), 5);
  EXPECT_EQ(model.data(model.index(1, AssetTableModel::MINUTES_COLUMN)).toInt(), 5);
  // Rows without stored minutes sort as 0, below the two rows with 5.
  EXPECT_EQ(model.data(model.index(2, AssetTableModel::MINUTES_COLUMN)).toInt(), 0);
}

// ---------------------------------------------------------------------------------------------------
// PlaylistListModel

class PlaylistDrops : public LibraryModels {
 protected:
  // Reordering with the ids as created writes sort orders 0, 1 and 2, so the tests start from
  // First, Second, Third without relying on how new playlists are placed.
  void SetUp() override {
    for (const char* name : {"First", "Second", "Third"}) ids.push_back(store.create_playlist(name).id);
    store.reorder_playlists(ids);
  }
  // Builds what a drag would carry: the dragged row as decimal text. The format can be swapped to
  // imitate data from elsewhere. The caller owns the result and must keep it alive during the
  // drop.
  static std::unique_ptr<QMimeData> payload(const QByteArray& rows,
                                            const QString& format = PlaylistListModel::MIME_TYPE) {
    auto data = std::make_unique<QMimeData>();
    data->setData(format, rows);
    return data;
  }
  // Reads the value through the second connection, so the checks see what reached the database and
  // not what the model has in memory.
  std::optional<long long> sort_order(std::int64_t id) {
    return peek.number("SELECT sort_order FROM playlists WHERE id = " + std::to_string(id));
  }
  // Holds First, Second and Third in creation order. A drop does not touch this list, so ids[1]
  // stays Second wherever its row goes.
  std::vector<std::int64_t> ids;
};

TEST_F(PlaylistDrops, DraggingAPlaylistToAGapStoresTheNewOrder) {
  PlaylistListModel model(store);
  ASSERT_EQ(column_texts(model), (QStringList{"First", "Second", "Third"}));
  // A move signal lets views carry selection and current row along, which a model reset would
  // lose; the count further down expects one.
  QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

  // The payload the list hands out for a drag is what a drop reads.
  std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(0)}));
  EXPECT_EQ(dragged->data(PlaylistListModel::MIME_TYPE), QByteArray("0"));

  // First onto the gap below Second.
  ASSERT_TRUE(model.dropMimeData(dragged.get(), Qt::MoveAction, 2, 0, {}));
  // Gaps are counted before the dragged row is taken out. Gap 2 lies between Second and Third, and
  // once row 0 is gone First lands in row 1.
  EXPECT_EQ(column_texts(model), (QStringList{"Second", "First", "Third"}));
  EXPECT_EQ(moved.count(), 1);
  // The stored order equals the row number after the move, counted from 0 for the whole list.
  EXPECT_EQ(sort_order(ids[1]), 0);
  EXPECT_EQ(sort_order(ids[0]), 1);
  EXPECT_EQ(sort_order(ids[2]), 2);

  // Below the last row (-1).
  ASSERT_TRUE(model.dropMimeData(payload("0").get(), Qt::MoveAction, -1, 0, {}));
  // Row 0 is Second by now, so the payload "0" moves that one to the end and not First.
  EXPECT_EQ(column_texts(model), (QStringList{"First", "Third", "Second"}));
  EXPECT_EQ(sort_order(ids[1]), 2);
  // A new model loads from the store, so this order can't come from rows the first model kept in
  // memory.
  PlaylistListModel reread(store);
  EXPECT_EQ(column_texts(reread), (QStringList{"First", "Third", "Second"}));
}

TEST_F(PlaylistDrops, DropsThatChangeNothingOrCannotBeReadAreRefused) {
  PlaylistListModel model(store);
  QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
  struct Case {
    const char* why;
    std::unique_ptr<QMimeData> data;
    int row;
  };
  // A plain array, because the cases hold unique_ptrs: a vector filled from a braced list would
  // have to copy them. Row 1 touches gaps 1 and 2, and dropping it on either leaves the order as
  // it is.
  Case cases[] = {
      {"onto its own upper gap", payload("1"), 1},
      {"onto its own lower gap", payload("1"), 2},
      {"two rows", payload("0,1"), 3},
      {"not a number", payload("one"), 3},
      {"a row that is not there", payload("7"), 0},
      {"another format", payload("0", QStringLiteral("text/plain")), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(model.dropMimeData(c.data.get(), Qt::MoveAction, c.row, 0, {}));
  }
  // Not onto a row itself.
  EXPECT_FALSE(model.dropMimeData(payload("0").get(), Qt::MoveAction, -1, 0, model.index(2)));
  // An ignored action counts as handled and returns true, yet moves nothing. The payload alone
  // would be a valid move of First to the end.
  EXPECT_TRUE(model.dropMimeData(payload("0").get(), Qt::IgnoreAction, 3, 0, {}));
  // One spy watches all the drops above, so a single stray move in any of them shows here.
  EXPECT_EQ(moved.count(), 0);
  EXPECT_EQ(column_texts(model), (QStringList{"First", "Second", "Third"}));
  EXPECT_EQ(sort_order(ids[0]), 0);
  EXPECT_EQ(sort_order(ids[1]), 1);

  // The invalid index stands for the list itself. Drops are allowed there and not on rows, so a
  // view offers the gaps between playlists as targets.
  EXPECT_TRUE(model.flags(QModelIndex()).testFlag(Qt::ItemIsDropEnabled));
  EXPECT_FALSE(model.flags(model.index(0)).testFlag(Qt::ItemIsDropEnabled));
  EXPECT_TRUE(model.flags(model.index(0)).testFlag(Qt::ItemIsDragEnabled));
}

TEST_F(PlaylistDrops, ArchivedListShowsArchivedPlaylistsOnly) {
  store.archive_playlist(ids[1]);
  EXPECT_EQ(column_texts(PlaylistListModel(store, true)), (QStringList{"Second"}));
  // The remaining playlists close up in their old order when Second leaves the list.
  EXPECT_EQ(column_texts(PlaylistListModel(store, false)), (QStringList{"First", "Third"}));
}

// ---------------------------------------------------------------------------------------------------
// PlaylistItemsModel and CollectionItemsModel

TEST_F(LibraryModels, PlaylistEntriesShowNumberNameAndMinutes) {
  // QString::arg replaces markers in text inserted by an earlier call too, so building the line
  // with chained calls could swallow the "%3" of this name.
  const auto score = add_file("Score 100%3.pdf");  // a name that looks like a placeholder
  const auto warm_up = store.create_collection("Warm-up", {score}).id;
  const auto playlist = store.create_playlist("Daily").id;
  store.add_to_playlist(playlist, {score});
  store.add_to_playlist(playlist, {warm_up}, "collection");
  // An entry whose asset does not exist (its row was removed by another tool).
  peek.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position, practice_time) VALUES (" +
            std::to_string(playlist) + ", 'asset', 9999, 2, 10)");
  // Sets the collection entry to 0 minutes, to show that a zero is printed and not replaced by a
  // default.
  peek.exec("UPDATE playlist_items SET practice_time = 0 WHERE item_type = 'collection'");

  PlaylistItemsModel model(store, playlist);
  // The number is the row plus one and the minutes belong to the entry. The missing asset keeps
  // its place, number and minutes under the name Unknown.
  EXPECT_EQ(column_texts(model),
            (QStringList{"1. Score 100%3 — 10 min", "2. Warm-up — 0 min", "3. Unknown — 10 min"}));
  EXPECT_FALSE(model.data(model.index(0), Qt::DecorationRole).isNull());
  EXPECT_FALSE(model.data(model.index(1), Qt::DecorationRole).isNull());
  // With no asset behind the entry there is neither an icon nor, further down, a tooltip.
  EXPECT_TRUE(model.data(model.index(2), Qt::DecorationRole).isNull());
  EXPECT_EQ(text_of(model, 0, 0, Qt::ToolTipRole),
            "Type: .pdf\nPath: " + QString::fromStdString(path_of("Score 100%3.pdf")));
  // A collection entry has the same tooltip as in the library table, and the playlist being shown
  // is listed in it too.
  EXPECT_EQ(text_of(model, 1, 0, Qt::ToolTipRole),
            QStringLiteral("Files in this collection:\n• Score 100%3\n\nIn Playlists:\n• Daily"));
  EXPECT_TRUE(model.data(model.index(2), Qt::ToolTipRole).isNull());

  // Taking the playlist away empties the model at once, without a separate refresh.
  model.set_playlist(std::nullopt);
  EXPECT_EQ(model.rowCount(), 0);
  model.refresh();  // nothing to reload
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(LibraryModels, CollectionMembersAreAddedAndRemovedThroughTheModel) {
  const auto a = add_file("A.pdf");
  const auto b = add_file("B.gp5");
  const auto c = add_file("C.mp3");
  const auto collection = store.create_collection("Set", {a}).id;
  CollectionItemsModel model(store, collection);
  EXPECT_EQ(column_texts(model), (QStringList{"1. A"}));

  model.add_assets({c, b, a});
  // A is a member already and is not added twice. The new ones follow in the order they were
  // passed, C before B, not by name.
  EXPECT_EQ(column_texts(model), (QStringList{"1. A", "2. C", "3. B"}));
  EXPECT_EQ(text_of(model, 2, 0, Qt::ToolTipRole),
            "Type: .gp5\nPath: " + QString::fromStdString(path_of("B.gp5")));

  // The numbers are rows of the list as it stands before the call: 0 is A and 2 is B. Counting
  // again after A was gone would miss B. Row 17 does not exist and is passed over.
  model.remove_items({0, 2, 17});
  EXPECT_EQ(column_texts(model), (QStringList{"1. C"}));
  // Asks the store as well, so the removal is known to have been written and not just hidden from
  // the rows.
  EXPECT_EQ(store.get_collection_items(collection).size(), 1u);

  CollectionItemsModel unset(store);
  unset.add_assets({a});  // no collection: nothing happens
  EXPECT_EQ(unset.rowCount(), 0);
}

}  // namespace
}  // namespace lumetto
