#include "ui/dialogs/delete_items_dialog.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/database/store.h"
#include "ui/library/library_texts.h"
#include "ui/style.h"

namespace lumetto {

namespace {

constexpr int NAME_COLUMN = 0;
constexpr int TYPE_COLUMN = 1;
constexpr int USED_IN_COLUMN = 2;
// How many names a tooltip line shows before it says how many more there are.
constexpr int USAGE_NAMES_SHOWN = 5;

const QString COLLECTION_TYPE = QStringLiteral("collection");
const QString ASSET_TYPE = QStringLiteral("asset");

QStringList sorted_ignoring_case(QStringList names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  return names;
}

QStringList to_qt(const std::vector<std::string>& names) {
  QStringList out;
  for (const std::string& name : names) out << qstr(name);
  return out;
}

QString name_list(const QStringList& names) {
  QString text = names.mid(0, USAGE_NAMES_SHOWN).join(QStringLiteral(", "));
  if (names.size() > USAGE_NAMES_SHOWN) {
    text += QStringLiteral(" and %1 more").arg(names.size() - USAGE_NAMES_SHOWN);
  }
  return text;
}

QString row_type(const QTreeWidgetItem* item) {
  return item->data(NAME_COLUMN, Qt::UserRole).toMap().value(QStringLiteral("type")).toString();
}

std::int64_t row_id(const QTreeWidgetItem* item) {
  return item->data(NAME_COLUMN, Qt::UserRole).toMap().value(QStringLiteral("id")).toLongLong();
}

QString counted(qsizetype count, const QString& word) {
  return QStringLiteral("%1 %2%3").arg(count).arg(word, count == 1 ? QString() : QStringLiteral("s"));
}

// Every row of the tree, top-level rows before their children.
template <typename Visit>
void for_each_row(QTreeWidget* tree, Visit visit) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    visit(top);
    for (int j = 0; j < top->childCount(); ++j) visit(top->child(j));
  }
}

}  // namespace

QString usage_text(const UsageInfo& usage) {
  QStringList parts;
  if (!usage.playlists.isEmpty()) parts << QStringLiteral("🎵 %1").arg(usage.playlists.size());
  if (!usage.collections.isEmpty()) parts << QStringLiteral("📁 %1").arg(usage.collections.size());
  return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral("  "));
}

QString usage_tooltip(const UsageInfo& usage) {
  QStringList lines;
  if (!usage.collections.isEmpty()) {
    lines << QStringLiteral("📁 Collections: ") + name_list(usage.collections);
    if (!usage.via_collection_playlists.isEmpty()) {
      lines << QStringLiteral("  ↳ 🎵 In playlists (via collection): ") +
                   name_list(usage.via_collection_playlists);
    }
  }
  if (!usage.playlists.isEmpty())
    lines << QStringLiteral("🎵 Playlists (direct): ") + name_list(usage.playlists);
  return lines.isEmpty() ? QStringLiteral("Not used in any playlists or collections")
                         : lines.join(QLatin1Char('\n'));
}

DeleteItemsDialog::DeleteItemsDialog(Store& store, const std::vector<LibraryRow>& assets,
                                     const std::vector<LibraryRow>& collections, QWidget* parent)
    : QDialog(parent), store_(store) {
  setWindowTitle(QStringLiteral("Delete from Library"));
  setModal(true);
  setMinimumSize(650, 500);
  auto* layout = new QVBoxLayout(this);
  apply_standard_margins(layout);
  layout->addWidget(build_dialog_header(
      QStringLiteral("Delete from Library"),
      QStringLiteral("Uncheck anything you want to keep. Deleting a collection does not delete its files "
                     "unless those files are also selected."),
      this));

  auto* quick_row = new QHBoxLayout;
  const std::pair<const char*, void (DeleteItemsDialog::*)()> quick_buttons[] = {
      {"Select All", &DeleteItemsDialog::select_all},
      {"Select None", &DeleteItemsDialog::select_none},
      {"Only Collections", &DeleteItemsDialog::only_collections},
      {"Only Items", &DeleteItemsDialog::only_items},
  };
  for (const auto& [label, handler] : quick_buttons) {
    auto* button = new QPushButton(QString::fromUtf8(label), this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    quick_row->addWidget(button);
  }
  quick_row->addStretch(1);
  layout->addLayout(quick_row);

  tree = new QTreeWidget(this);
  tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Used In")});
  tree->header()->setMinimumSectionSize(80);
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(NAME_COLUMN, QHeaderView::Stretch);
  tree->header()->setSectionResizeMode(TYPE_COLUMN, QHeaderView::ResizeToContents);
  tree->header()->setSectionResizeMode(USED_IN_COLUMN, QHeaderView::ResizeToContents);
  tree->setAlternatingRowColors(true);
  tree->setUniformRowHeights(true);
  tree->setIndentation(20);
  layout->addWidget(tree, 1);
  build_tree(assets, collections);
  tree->expandAll();

  summary_label = new QLabel(this);
  summary_label->setObjectName(QStringLiteral("InfoLabel"));
  summary_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(summary_label);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_button->setObjectName(QStringLiteral("DialogCancelButton"));
  cancel_button->setAutoDefault(false);
  delete_button = new QPushButton(QStringLiteral("Delete Selected"), this);
  delete_button->setObjectName(QStringLiteral("DangerButton"));
  delete_button->setDefault(true);
  buttons->addWidget(cancel_button);
  buttons->addWidget(delete_button);
  layout->addLayout(buttons);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  connect(delete_button, &QPushButton::clicked, this, &QDialog::accept);

  connect(tree, &QTreeWidget::itemChanged, this, [this] { refresh_summary(); });
  refresh_summary();
}

UsageInfo DeleteItemsDialog::usage_of(std::int64_t asset_id) {
  const AssetUsage usage = store_.get_asset_usage(asset_id);
  return {to_qt(usage.playlists), to_qt(usage.collections),
          sorted_ignoring_case(to_qt(store_.get_asset_playlists_via_collections(asset_id)))};
}

QTreeWidgetItem* DeleteItemsDialog::asset_item(std::int64_t asset_id, const QString& name, bool is_url,
                                                bool ticked) {
  auto* item = new QTreeWidgetItem;
  item->setText(NAME_COLUMN, name);
  item->setText(TYPE_COLUMN, is_url ? QStringLiteral("URL") : QStringLiteral("File"));
  item->setIcon(NAME_COLUMN, is_url ? item_icons().network : item_icons().file);
  const UsageInfo usage = usage_of(asset_id);
  item->setText(USED_IN_COLUMN, usage_text(usage));
  const QString tooltip = usage_tooltip(usage);
  item->setToolTip(USED_IN_COLUMN, tooltip);
  item->setToolTip(NAME_COLUMN, tooltip);
  item->setData(NAME_COLUMN, Qt::UserRole,
                QVariantMap{{QStringLiteral("type"), ASSET_TYPE},
                            {QStringLiteral("id"), QVariant::fromValue(asset_id)}});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(NAME_COLUMN, ticked ? Qt::Checked : Qt::Unchecked);
  return item;
}

void DeleteItemsDialog::build_tree(const std::vector<LibraryRow>& assets,
                                    const std::vector<LibraryRow>& collections) {
  std::set<std::int64_t> members;
  // Deleting a collection does not delete its files unless those files are also selected: a member
  // starts ticked only when the musician selected that file too.
  std::set<std::int64_t> selected_files;
  for (const LibraryRow& asset : assets) selected_files.insert(asset.id);
  QFont bold = tree->font();
  bold.setBold(true);
  for (const LibraryRow& collection : collections) {
    auto* top = new QTreeWidgetItem(tree);
    top->setText(NAME_COLUMN, collection.name);
    top->setFont(NAME_COLUMN, bold);
    top->setText(TYPE_COLUMN, QStringLiteral("Collection"));
    top->setIcon(NAME_COLUMN, item_icons().folder);
    top->setData(NAME_COLUMN, Qt::UserRole,
                 QVariantMap{{QStringLiteral("type"), COLLECTION_TYPE},
                             {QStringLiteral("id"), QVariant::fromValue(collection.id)}});
    // Ticks are independent: a collection's tick never changes its files' ticks, nor theirs its own.
    top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    top->setCheckState(NAME_COLUMN, Qt::Checked);
    for (const CollectionItem& member : store_.get_collection_items(collection.id)) {
      members.insert(member.asset_id);
      const QString name = member.asset ? qstr(member.asset->name) : QString();
      const bool is_url = member.asset && member.asset->kind == "url";
      top->addChild(asset_item(member.asset_id, name, is_url, selected_files.contains(member.asset_id)));
    }
  }
  for (const LibraryRow& asset : assets) {
    if (members.contains(asset.id)) continue;
    const std::optional<Asset> record = store_.get_asset(asset.id);
    tree->addTopLevelItem(asset_item(asset.id, asset.name, record && record->kind == "url", true));
  }
}

void DeleteItemsDialog::set_ticks(bool collections, bool assets) {
  {
    const QSignalBlocker quiet(tree);
    for_each_row(tree, [&](QTreeWidgetItem* item) {
      const bool tick = row_type(item) == COLLECTION_TYPE ? collections : assets;
      item->setCheckState(NAME_COLUMN, tick ? Qt::Checked : Qt::Unchecked);
    });
  }
  refresh_summary();
}

void DeleteItemsDialog::select_all() { set_ticks(true, true); }
void DeleteItemsDialog::select_none() { set_ticks(false, false); }
void DeleteItemsDialog::only_collections() { set_ticks(true, false); }
void DeleteItemsDialog::only_items() { set_ticks(false, true); }

void DeleteItemsDialog::refresh_summary() {
  if (refreshing_) return;
  refreshing_ = true;
  int collections = 0;
  int assets = 0;
  int kept = 0;
  for_each_row(tree, [&](QTreeWidgetItem* item) {
    if (item->checkState(NAME_COLUMN) != Qt::Checked) {
      ++kept;
    } else if (row_type(item) == COLLECTION_TYPE) {
      ++collections;
    } else {
      ++assets;
    }
  });
  QStringList deleting;
  if (collections > 0) deleting << counted(collections, QStringLiteral("collection"));
  if (assets > 0) deleting << counted(assets, QStringLiteral("item"));
  QString text = QStringLiteral("Deleting: ") +
                 (deleting.isEmpty() ? QStringLiteral("nothing") : deleting.join(QStringLiteral(", ")));
  if (kept > 0) text += QStringLiteral("  •  Keeping: ") + counted(kept, QStringLiteral("item"));
  summary_label->setText(text);
  refreshing_ = false;
}

DeletionChoice DeleteItemsDialog::get_selections() const {
  DeletionChoice choice;
  for_each_row(tree, [&](QTreeWidgetItem* item) {
    if (item->checkState(NAME_COLUMN) != Qt::Checked) return;
    if (row_type(item) == COLLECTION_TYPE) {
      choice.collections_to_delete.insert(row_id(item));
    } else {
      choice.assets_to_delete.insert(row_id(item));
    }
  });
  return choice;
}

}  // namespace lumetto
