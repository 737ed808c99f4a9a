#include "ui/dialogs/tag_management_dialog.h"

#include "ui/dialogs/dialog_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "core/database/store.h"
#include "core/logging.h"
#include "core/shared_tables.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/prompts.h"

namespace lumetto {

namespace {

QString from_view(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* centred_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Adding a tag

AddTagDialog::AddTagDialog(const QSet<QString>& names_in_use, QWidget* parent)
    : QDialog(parent), names_in_use_(names_in_use) {
  setWindowTitle(QStringLiteral("Add Tag"));
  setModal(true);
  setFixedWidth(360);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;

  preset_combo = new QComboBox(this);
  preset_combo->addItem(QStringLiteral("— Custom —"), -1);
  for (std::size_t i = 0; i < TAG_PRESETS.size(); ++i) {
    const TagPreset& preset = TAG_PRESETS[i];
    if (names_in_use_.contains(from_view(preset.name).toLower())) continue;
    preset_combo->addItem(from_view(preset.icon) + QStringLiteral("  ") + title_case(from_view(preset.name)),
                          static_cast<int>(i));
  }
  form->addRow(QStringLiteral("Preset:"), preset_combo);

  name_edit = new QLineEdit(this);
  name_edit->setPlaceholderText(QStringLiteral("tag name (lowercase)"));
  form->addRow(QStringLiteral("Name:"), name_edit);

  icon_edit = new QLineEdit(this);
  icon_edit->setPlaceholderText(QStringLiteral("emoji"));
  icon_edit->setFixedWidth(55);
  form->addRow(QStringLiteral("Icon:"), icon_edit);
  layout->addLayout(form);

  add_button = dialog_button(QStringLiteral("Add"), "DialogSaveButton", this);
  add_button->setDefault(true);
  cancel_button = dialog_button(QStringLiteral("Cancel"), "DialogCancelButton", this);
  layout->addLayout(button_row(add_button, cancel_button));

  connect(preset_combo, &QComboBox::currentIndexChanged, this, &AddTagDialog::on_preset_changed);
  connect(add_button, &QPushButton::clicked, this, &AddTagDialog::on_add);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void AddTagDialog::on_preset_changed(int index) {
  const int preset = preset_combo->itemData(index).toInt();
  // Going back to "— Custom —" keeps what the fields hold, so a tweaked preset is not lost.
  if (preset < 0 || preset >= static_cast<int>(TAG_PRESETS.size())) return;
  const TagPreset& chosen = TAG_PRESETS[static_cast<std::size_t>(preset)];
  name_edit->setText(from_view(chosen.name));
  icon_edit->setText(from_view(chosen.icon));
  color_ = from_view(chosen.color);
}

void AddTagDialog::on_add() {
  const QString name = name_edit->text().trimmed().toLower();
  if (name.isEmpty()) {
    prompts().warning(this, QStringLiteral("Missing Name"), QStringLiteral("Please enter a tag name."));
    return;
  }
  if (names_in_use_.contains(name)) {
    prompts().warning(this, QStringLiteral("Duplicate Name"),
                      QStringLiteral("A tag named '%1' already exists.").arg(name));
    return;
  }
  accept();
}

AddTagDialog::NewTag AddTagDialog::get_tag() const {
  return {name_edit->text().trimmed().toLower(), color_, icon_edit->text().trimmed()};
}

// ---------------------------------------------------------------------------------------------------
// The editor

TagManagementDialog::TagManagementDialog(Store& store, QWidget* parent) : QDialog(parent), store_(store) {
  setWindowTitle(QStringLiteral("Manage Tags"));
  setModal(true);
  resize(500, 420);
  auto* layout = new QVBoxLayout(this);

  auto* intro = new QLabel(
      QStringLiteral("Add, rename, reorder, or delete tags. Changes take effect when you click Save."), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* middle = new QHBoxLayout;
  table = new QTableWidget(0, 3, this);
  table->setHorizontalHeaderLabels({QStringLiteral("Icon"), QStringLiteral("Name"), QString()});
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // Cell widgets do not size their column; this one is as wide as its delete button and a margin.
  table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  table->setColumnWidth(2, 40);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setDefaultSectionSize(34);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  middle->addWidget(table, 1);

  auto* arrows = new QVBoxLayout;
  arrows->setContentsMargins(4, 0, 0, 0);
  up_button = new QPushButton(QStringLiteral("↑"), this);
  up_button->setToolTip(QStringLiteral("Move selected tag up"));
  down_button = new QPushButton(QStringLiteral("↓"), this);
  down_button->setToolTip(QStringLiteral("Move selected tag down"));
  // The look's button padding would leave no room for the arrow in a 32-pixel square. The size comes
  // after the style sheet, which sets minimum sizes of its own.
  for (QPushButton* arrow : {up_button, down_button}) {
    arrow->setStyleSheet(QStringLiteral("padding: 0px; min-height: 0px;"));
    arrow->setFixedSize(32, 32);
  }
  arrows->addWidget(up_button);
  arrows->addWidget(down_button);
  arrows->addStretch(1);
  middle->addLayout(arrows);
  layout->addLayout(middle, 1);

  auto* add_row = new QHBoxLayout;
  add_button = dialog_button(QStringLiteral("+ Add Tag"), "AddTagButton", this);
  add_button->setFixedWidth(120);
  count_label = new QLabel(this);
  count_label->setStyleSheet(QStringLiteral("color: #888; font-size: 12px;"));
  add_row->addWidget(add_button);
  add_row->addWidget(count_label);
  add_row->addStretch(1);
  layout->addLayout(add_row);

  save_button = dialog_button(QStringLiteral("Save"), "DialogSaveButton", this);
  save_button->setDefault(true);
  cancel_button = dialog_button(QStringLiteral("Cancel"), "DialogCancelButton", this);
  layout->addLayout(button_row(save_button, cancel_button));

  connect(up_button, &QPushButton::clicked, this, [this] { move_selected(-1); });
  connect(down_button, &QPushButton::clicked, this, [this] { move_selected(1); });
  connect(add_button, &QPushButton::clicked, this, [this] { add_tag(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

  for (const TagDefinition& tag : store_.list_tag_definitions()) {
    const QString name = QString::fromStdString(tag.name);
    rows.push_back({name, name, QString::fromStdString(tag.color.value_or(AddTagDialog::DEFAULT_COLOR)),
                    QString::fromStdString(tag.icon.value_or(std::string()))});
  }
  rebuild_table();
}

QLineEdit* TagManagementDialog::name_edit_at(int row) const {
  return qobject_cast<QLineEdit*>(table->cellWidget(row, 1));
}

QPushButton* TagManagementDialog::delete_button_at(int row) const {
  QWidget* cell = table->cellWidget(row, 2);
  return cell != nullptr ? cell->findChild<QPushButton*>() : nullptr;
}

void TagManagementDialog::rebuild_table() {
  table->clearContents();
  table->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const Row& row = rows[static_cast<std::size_t>(r)];
    table->setCellWidget(r, 0, centred_label(row.icon, table));
    auto* name_edit = new QLineEdit(row.name, table);
    table->setCellWidget(r, 1, name_edit);
    auto* delete_button = new QPushButton(QStringLiteral("🗑"), table);
    delete_button->setStyleSheet(QStringLiteral("font-size: 12px; padding: 0px; min-height: 0px;"));
    delete_button->setFixedSize(28, 24);
    delete_button->setToolTip(QStringLiteral("Delete this tag"));
    connect(delete_button, &QPushButton::clicked, this, [this, r] { delete_row(r); });
    table->setCellWidget(r, 2, centred_cell(delete_button, table));
  }
  const int count = static_cast<int>(rows.size());
  if (count < MAX_TAGS) {
    count_label->setText(QStringLiteral("%1 / %2 tags").arg(count).arg(MAX_TAGS));
    add_button->setEnabled(true);
  } else {
    count_label->setText(QStringLiteral("Maximum of %1 tags reached.").arg(MAX_TAGS));
    add_button->setEnabled(false);
  }
}

void TagManagementDialog::read_back() {
  for (int r = 0; r < static_cast<int>(rows.size()) && r < table->rowCount(); ++r) {
    Row& row = rows[static_cast<std::size_t>(r)];
    if (auto* icon = qobject_cast<QLabel*>(table->cellWidget(r, 0))) row.icon = icon->text().trimmed();
    if (QLineEdit* name = name_edit_at(r)) row.name = name->text().trimmed().toLower();
  }
}

void TagManagementDialog::add_tag() {
  read_back();
  // Add is only offered below the limit; a click that arrives anyway adds nothing.
  if (static_cast<int>(rows.size()) >= MAX_TAGS) return;
  QSet<QString> in_use;
  for (const Row& row : rows) in_use.insert(row.name);
  AddTagDialog dialog(in_use, this);
  if (run_dialog(dialog) != QDialog::Accepted) return;
  const AddTagDialog::NewTag tag = dialog.get_tag();
  rows.push_back({std::nullopt, tag.name, tag.color, tag.icon});
  rebuild_table();
  table->selectRow(static_cast<int>(rows.size()) - 1);
}

void TagManagementDialog::delete_row(int row) {
  read_back();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const Row& doomed = rows[static_cast<std::size_t>(row)];
  if (doomed.stored_name) {
    std::size_t count = 0;
    try {
      count = store_.get_assets_by_tag(doomed.stored_name->toStdString()).size();
    } catch (const std::exception& error) {
      prompts().critical(
          this, QStringLiteral("Delete Tag"),
          QStringLiteral("Could not read the tag's items:\n%1").arg(QString::fromUtf8(error.what())));
      return;
    }
    if (count > 0) {
      const auto answer =
          prompts().question(this, QStringLiteral("Delete Tag"),
                             QStringLiteral("The tag '%1' is assigned to %2 item%3.\n\nDelete it anyway?")
                                 .arg(*doomed.stored_name)
                                 .arg(count)
                                 .arg(count == 1 ? QString() : QStringLiteral("s")),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
      if (answer != QMessageBox::Yes) return;
    }
    deleted_names << *doomed.stored_name;
  }
  rows.erase(rows.begin() + row);
  rebuild_table();
}

void TagManagementDialog::move_selected(int offset) {
  read_back();
  const QModelIndexList selected = table->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  const int row = selected.front().row();
  const int target = row + offset;
  if (target < 0 || target >= static_cast<int>(rows.size())) return;
  std::swap(rows[static_cast<std::size_t>(row)], rows[static_cast<std::size_t>(target)]);
  rebuild_table();
  table->selectRow(target);
}

void TagManagementDialog::save() {
  read_back();
  QSet<QString> seen;
  for (const Row& row : rows) {
    if (row.name.isEmpty()) {
      prompts().warning(this, QStringLiteral("Empty Name"), QStringLiteral("Tag names cannot be blank."));
      return;
    }
  }
  for (const Row& row : rows) {
    if (seen.contains(row.name)) {
      prompts().warning(this, QStringLiteral("Duplicate Names"), QStringLiteral("Tag names must be unique."));
      return;
    }
    seen.insert(row.name);
  }

  // One unit of work: a save that fails half-way would leave some tags renamed and others not.
  try {
    auto session = store_.session();
    for (const QString& name : deleted_names) store_.delete_tag_definition(name.toStdString());
    // Every rename before any new tag: a new tag may take the name an existing one is giving up.
    std::vector<QString> final_names;
    for (const Row& row : rows) {
      if (!row.stored_name) {
        final_names.push_back(row.name);
        continue;
      }
      QString name = *row.stored_name;
      if (row.name != name) {
        try {
          store_.rename_tag(name.toStdString(), row.name.toStdString());
          name = row.name;
        } catch (const StoreError&) {
          // The new name is still another tag's (two tags swapping names): this one keeps its own.
        }
      }
      final_names.push_back(name);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      const int order = static_cast<int>(i) + 1;
      const std::optional<std::string> icon =
          row.icon.isEmpty() ? std::nullopt : std::optional<std::string>(row.icon.toStdString());
      if (!row.stored_name) {
        store_.add_tag_definition(row.name.toStdString(), row.color.toStdString(), icon, order);
      } else {
        store_.update_tag_definition(final_names[i].toStdString(), row.color.toStdString(), icon, order);
      }
    }
    session.commit();
  } catch (const std::exception& error) {
    log::root()->warn("Saving tags failed: {}", error.what());
    prompts().critical(this, QStringLiteral("Save Failed"),
                       QStringLiteral("Could not save the tags:\n%1").arg(QString::fromUtf8(error.what())));
    return;
  }
  accept();
}

bool show_tag_manager(Store& store, QWidget* parent) {
  TagManagementDialog dialog(store, parent);
  return run_dialog(dialog) == QDialog::Accepted;
}

}  // namespace lumetto
