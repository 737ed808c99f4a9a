#include "ui/dialogs/item_edit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <set>

#include "core/database/store.h"
#include "core/logging.h"
#include "core/shared_tables.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/practice_controls.h"
#include "ui/library/library_texts.h"
#include "ui/prompts.h"
#include "ui/style.h"

namespace lumetto {

namespace {

const QString EDIT_SUBTITLE = QStringLiteral(
    "Select a row to edit its settings below. Click tag column headers to apply tags to all items.");
const QString COLLECTION_SUBTITLE = QStringLiteral(
    "The collection and its files are shown below. Select a row to edit its settings. Click tag column "
    "headers to apply tags to all items.");
const QString NO_NOTES = QStringLiteral("Click to add notes");

constexpr int TAG_HEADER_FONT_PX = 10;
constexpr int OTHER_HEADER_FONT_PX = 11;
constexpr int CHECKBOX_SIZE = 16;

bool carries(const std::vector<std::string>& tags, const std::string& name) {
  const QString wanted = qstr(name).toLower();
  return std::any_of(tags.begin(), tags.end(),
                     [&](const std::string& tag) { return qstr(tag).toLower() == wanted; });
}

// The stored fields the editor shows and writes, whichever kind of item a row is.
struct ItemFields {
  std::string name;
  std::optional<std::string> notes;
  std::optional<int> practice_time;
  std::optional<int> default_bpm;
  std::optional<std::string> metronome_subdivision;
  std::optional<std::string> time_signature;
  std::optional<std::string> timer_mode;
};

template <typename Record>
ItemFields fields_of(const Record& record) {
  return {record.name,
          record.notes,
          record.practice_time,
          record.default_bpm,
          record.metronome_subdivision,
          record.time_signature,
          record.timer_mode};
}

std::optional<ItemFields> read_item(Store& store, const LibraryRow& row) {
  if (row.is_collection()) {
    if (const auto collection = store.get_collection(row.id)) return fields_of(*collection);
  } else if (const auto asset = store.get_asset(row.id)) {
    return fields_of(*asset);
  }
  return std::nullopt;
}

// Sets fields no named operation covers (name, minutes, notes) in one unit of work. A record that is
// gone is left alone.
template <typename Change>
void change_item(Store& store, const LibraryRow& row, Change change) {
  Store::Session session = store.session();
  if (row.is_collection()) {
    auto collection = session.get_collection(row.id);
    if (!collection) return;
    change(*collection);
    session.save(*collection);
  } else {
    auto asset = session.get_asset(row.id);
    if (!asset) return;
    change(*asset);
    session.save(*asset);
  }
  session.commit();
}

// The editor's table, with its viewport margins readable for fitting the dialog's size.
class EditTable : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  QMargins margins() const { return viewportMargins(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TagHeaderView

TagHeaderView::TagHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setFixedHeight(HEIGHT);
}

void TagHeaderView::setup_tag_checkboxes(int start_column, int count) {
  first_tag_column_ = start_column;
  checked_.assign(static_cast<std::size_t>(std::max(count, 0)), false);
  viewport()->update();
}

bool TagHeaderView::is_tag_column(int column) const {
  return column >= first_tag_column_ && column < first_tag_column_ + static_cast<int>(checked_.size());
}

bool TagHeaderView::is_checked(int column) const {
  return is_tag_column(column) && checked_[static_cast<std::size_t>(column - first_tag_column_)];
}

void TagHeaderView::set_checked(int column, bool checked) {
  if (!is_tag_column(column)) return;
  checked_[static_cast<std::size_t>(column - first_tag_column_)] = checked;
  viewport()->update();
}

int TagHeaderView::tag_column_width(const QString& text, int minimum) const {
  QFont tag_font = font();
  tag_font.setPixelSize(TAG_HEADER_FONT_PX);
  // paintSection keeps 6 px clear on each side; two more keep the last letter off the section's edge.
  return std::max(minimum, QFontMetrics(tag_font).horizontalAdvance(text) + 2 * 6 + 2);
}

void TagHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  if (!rect.isValid()) return;
  painter->save();
  QStyleOptionHeader background;
  initStyleOption(&background);
  background.rect = rect;
  background.section = logical_index;
  style()->drawControl(QStyle::CE_HeaderSection, &background, painter, this);

  const bool tag_column = is_tag_column(logical_index);
  QFont font = painter->font();
  font.setPixelSize(tag_column ? TAG_HEADER_FONT_PX : OTHER_HEADER_FONT_PX);
  painter->setFont(font);
  painter->setPen(palette().color(QPalette::WindowText));
  const QString text = model() ? model()->headerData(logical_index, orientation()).toString() : QString();
  if (tag_column) {
    painter->drawText(rect.adjusted(6, 2, -6, -26), Qt::AlignCenter, text);
    QStyleOptionButton box;
    box.rect = QRect(rect.center().x() - CHECKBOX_SIZE / 2 + 1, rect.bottom() - 4 - CHECKBOX_SIZE + 1,
                     CHECKBOX_SIZE, CHECKBOX_SIZE);
    box.state = QStyle::State_Enabled | (is_checked(logical_index) ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
  } else {
    painter->drawText(rect.adjusted(6, 2, -6, -2), Qt::AlignCenter, text);
  }
  painter->restore();
}

void TagHeaderView::mousePressEvent(QMouseEvent* event) {
  const int column = logicalIndexAt(event->position().toPoint());
  if (!is_tag_column(column)) {
    QHeaderView::mousePressEvent(event);
    return;
  }
  const auto at = static_cast<std::size_t>(column - first_tag_column_);
  checked_[at] = !checked_[at];
  emit tag_column_toggled(column);
  viewport()->update();
}

// ---------------------------------------------------------------------------------------------------
// NotesEditDialog

NotesEditDialog::NotesEditDialog(const QString& name, const QString& notes, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Edit Notes - ") + name);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setModal(true);
  resize(400, 300);
  auto* layout = new QVBoxLayout(this);
  editor = new QPlainTextEdit(this);
  editor->setObjectName(QStringLiteral("NotesEditor"));
  editor->setPlainText(notes);
  layout->addWidget(editor);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  save_button = new QPushButton(QStringLiteral("Save"), this);
  save_button->setObjectName(QStringLiteral("DialogSaveButton"));
  row->addWidget(save_button);
  layout->addLayout(row);
  connect(save_button, &QPushButton::clicked, this, &QDialog::accept);
}

QString NotesEditDialog::notes() const { return editor->toPlainText(); }

// ---------------------------------------------------------------------------------------------------
// ItemEditDialog: building

ItemEditDialog::ItemEditDialog(const std::vector<LibraryRow>& items, Store& store, QWidget* parent,
                               const QString& edit_mode, std::optional<std::int64_t> preview_id)
    : QDialog(parent),
      mode(edit_mode),
      preview_collection_id(preview_id),
      given_count(static_cast<int>(items.size())),
      store_(store) {
  // Collections first, then files, each in the order given.
  for (const LibraryRow& item : items)
    if (item.is_collection()) rows.push_back(item);
  for (const LibraryRow& item : items)
    if (!item.is_collection()) rows.push_back(item);
  const auto collections =
      std::count_if(items.begin(), items.end(), [](const LibraryRow& r) { return r.is_collection(); });
  expand_single_collection = (collections == 1 && items.size() == 1) || mode == MODE_CREATE_COLLECTION;
  tag_definitions = store_.list_tag_definitions();

  if (mode == MODE_IMPORT) {
    setWindowTitle(QStringLiteral("Add Files to Library"));
  } else if (mode == MODE_CREATE_COLLECTION) {
    setWindowTitle(!items.empty() && items.front().is_collection()
                       ? QStringLiteral("Tag Collection: ") + items.front().name
                       : QStringLiteral("Tag Collection"));
  } else {
    setWindowTitle(QStringLiteral("Edit Items"));
  }
  setModal(true);

  QString title;
  QString subtitle = EDIT_SUBTITLE;
  if (mode == MODE_CREATE_COLLECTION) {
    title = QStringLiteral("Tag Collection and Files");
    subtitle = COLLECTION_SUBTITLE;
  } else if (expand_single_collection) {
    title = QStringLiteral("Edit Collection and Files");
    subtitle = COLLECTION_SUBTITLE;
  } else if (mode == MODE_IMPORT) {
    title = QStringLiteral("Adding %1 file(s) to library").arg(given_count);
  } else {
    title = QStringLiteral("Editing %1 item(s)").arg(given_count);
  }

  auto* layout = new QVBoxLayout(this);
  apply_standard_margins(layout);
  layout->addWidget(build_dialog_header(title, subtitle, this));

  table = new EditTable(this);
  table->setObjectName(QStringLiteral("ItemEditTable"));
  header = new TagHeaderView(table);
  table->setHorizontalHeader(header);
  const int column_count = notes_column() + 1;
  table->setColumnCount(column_count);
  QStringList labels{QStringLiteral("Name")};
  for (const TagDefinition& definition : tag_definitions)
    labels << tag_display_text(qstr(definition.name), qstr(definition.icon.value_or(std::string())));
  labels << QStringLiteral("Notes");
  table->setHorizontalHeaderLabels(labels);
  for (int column = 0; column < column_count; ++column) {
    if (auto* item = table->horizontalHeaderItem(column)) item->setTextAlignment(Qt::AlignCenter);
  }
  table->setColumnWidth(NAME_COLUMN, NAME_WIDTH);
  // Each tag column is as wide as its header needs ("Exercise", "Technique" whole), never narrower than
  // the check boxes need.
  for (int column = FIRST_TAG_COLUMN; column < notes_column(); ++column)
    table->setColumnWidth(column, header->tag_column_width(labels.at(column), TAG_WIDTH));
  table->setColumnWidth(notes_column(), NOTES_WIDTH);
  header->setup_tag_checkboxes(FIRST_TAG_COLUMN, static_cast<int>(tag_definitions.size()));
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setMouseTracking(true);
  table->verticalHeader()->hide();
  layout->addWidget(table, 1);

  layout->addWidget(build_settings_panel());
  layout->addSpacing(12);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addStretch(1);
  cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_button->setObjectName(QStringLiteral("DialogCancelButton"));
  cancel_button->setAutoDefault(false);
  QString save_text = QStringLiteral("Save Changes");
  if (mode == MODE_IMPORT) save_text = QStringLiteral("Add to Library");
  if (mode == MODE_CREATE_COLLECTION) save_text = QStringLiteral("Save Collection");
  save_button = new QPushButton(save_text, this);
  save_button->setObjectName(QStringLiteral("DialogSaveButton"));
  save_button->setDefault(true);
  buttons->addWidget(cancel_button);
  buttons->addWidget(save_button);
  layout->addLayout(buttons);

  connect(cancel_button, &QPushButton::clicked, this, &ItemEditDialog::reject);
  connect(save_button, &QPushButton::clicked, this, &ItemEditDialog::save_changes);
  connect(header, &TagHeaderView::tag_column_toggled, this, &ItemEditDialog::toggle_tag_column);
  connect(table, &QTableWidget::cellClicked, this, &ItemEditDialog::on_cell_clicked);

  resize(1000, 600);
  load_data();
  connect(table, &QTableWidget::itemSelectionChanged, this, &ItemEditDialog::on_selection_changed);
}

QWidget* ItemEditDialog::build_settings_panel() {
  auto* panel = new PracticeControlsRow({.timer_mode = true, .subdivision = SubdivisionText::keys},
                                        PANEL_DEFAULT_MINUTES, PANEL_DEFAULT_BPM, this);
  spin_duration = panel->minutes();
  combo_mode = panel->timer_mode();
  spin_bpm = panel->bpm();
  combo_time_signature = panel->time_signature();
  combo_subdivision = panel->subdivision();

  connect(spin_duration, &QSpinBox::valueChanged, this, [this] { on_settings_changed(); });
  connect(spin_bpm, &QSpinBox::valueChanged, this, [this] { on_settings_changed(); });
  connect(combo_mode, &QComboBox::currentTextChanged, this, [this] { on_settings_changed(); });
  connect(combo_time_signature, &QComboBox::currentTextChanged, this, [this] { on_settings_changed(); });
  connect(combo_subdivision, &QComboBox::currentTextChanged, this, [this] { on_settings_changed(); });
  return panel;
}

QCheckBox* ItemEditDialog::tag_checkbox(int row, int tag_index) const {
  QWidget* cell = table->cellWidget(row, FIRST_TAG_COLUMN + tag_index);
  return cell != nullptr ? cell->findChild<QCheckBox*>() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Loading

void ItemEditDialog::load_data() {
  if (expand_single_collection && !rows.empty() && rows.front().is_collection()) {
    std::vector<LibraryRow> expanded{rows.front()};
    for (const CollectionItem& member : store_.get_collection_items(rows.front().id)) {
      if (!member.asset) continue;
      LibraryRow row;
      row.id = member.asset->id;
      row.name = qstr(member.asset->name);
      row.type = LibraryRow::ASSET;
      expanded.push_back(std::move(row));
    }
    rows = std::move(expanded);
  }

  const QSignalBlocker quiet_duration(spin_duration);
  const QSignalBlocker quiet_mode(combo_mode);
  const QSignalBlocker quiet_bpm(spin_bpm);
  const QSignalBlocker quiet_signature(combo_time_signature);
  const QSignalBlocker quiet_division(combo_subdivision);

  table->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) fill_row(row);
  if (!rows.empty()) {
    table->selectRow(0);
    on_selection_changed();
  }
  init_header_checkbox_states();
  QTimer::singleShot(0, this, &ItemEditDialog::calculate_optimal_size);
}

void ItemEditDialog::fill_row(int row) {
  const LibraryRow& item = rows[static_cast<std::size_t>(row)];
  const std::optional<ItemFields> fields = read_item(store_, item);
  const std::vector<std::string> tags =
      item.is_collection() ? store_.get_collection_tags(item.id) : store_.get_asset_tags(item.id);

  const QString name = fields ? qstr(fields->name) : item.name;
  auto* name_item = new QTableWidgetItem(name);
  name_item->setToolTip(name);
  table->setItem(row, NAME_COLUMN, name_item);

  for (int index = 0; index < static_cast<int>(tag_definitions.size()); ++index) {
    const QString tag_name = qstr(tag_definitions[static_cast<std::size_t>(index)].name);
    auto* cell = new QWidget(table);
    auto* cell_layout = new QHBoxLayout(cell);
    cell_layout->setContentsMargins(0, 0, 0, 0);
    cell_layout->setAlignment(Qt::AlignCenter);
    auto* box = new QCheckBox(cell);
    box->setObjectName(QStringLiteral("TagCheckbox"));
    // Set before it is connected: loading writes nothing.
    box->setChecked(carries(tags, tag_definitions[static_cast<std::size_t>(index)].name));
    cell_layout->addWidget(box);
    table->setCellWidget(row, FIRST_TAG_COLUMN + index, cell);
    connect(box, &QCheckBox::toggled, this,
            [this, row, tag_name](bool checked) { on_tag_checkbox_changed(row, tag_name, checked); });
  }

  auto* notes_item = new QTableWidgetItem;
  notes_item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  table->setItem(row, notes_column(), notes_item);
  show_notes(row, fields ? fields->notes : std::nullopt);
}

void ItemEditDialog::show_notes(int row, const std::optional<std::string>& notes) {
  QTableWidgetItem* cell = table->item(row, notes_column());
  const QString text = qstr(notes.value_or(std::string()));
  if (text.isEmpty()) {
    cell->setText(NO_NOTES);
    cell->setToolTip(NO_NOTES);
    cell->setForeground(QColor(QStringLiteral("#666666")));
    return;
  }
  cell->setText(text.size() > NOTES_PREVIEW_LENGTH ? text.left(NOTES_PREVIEW_LENGTH) + QStringLiteral("...")
                                                   : text);
  cell->setToolTip(text);
  cell->setForeground(QColor(QStringLiteral("#000000")));
}

std::optional<int> ItemEditDialog::selected_row() const {
  const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
  if (ranges.isEmpty()) return std::nullopt;
  const int row = ranges.front().topRow();
  if (row < 0 || row >= static_cast<int>(rows.size())) return std::nullopt;
  return row;
}

void ItemEditDialog::set_combo(QComboBox* combo, const std::string& value) {
  const int index = combo->findText(qstr(value));
  if (index >= 0) combo->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------------------------------
// Reacting

void ItemEditDialog::on_selection_changed() {
  const std::optional<int> row = selected_row();
  if (!row) return;
  const std::optional<ItemFields> fields = read_item(store_, rows[static_cast<std::size_t>(*row)]);
  if (!fields) return;
  const QSignalBlocker quiet_duration(spin_duration);
  const QSignalBlocker quiet_mode(combo_mode);
  const QSignalBlocker quiet_bpm(spin_bpm);
  const QSignalBlocker quiet_signature(combo_time_signature);
  const QSignalBlocker quiet_division(combo_subdivision);
  spin_duration->setValue(fields->practice_time.value_or(PANEL_DEFAULT_MINUTES));
  set_combo(combo_mode, fields->timer_mode.value_or(std::string(TIMER_MODE_COUNTDOWN)));
  spin_bpm->setValue(fields->default_bpm.value_or(PANEL_DEFAULT_BPM));
  set_combo(combo_subdivision, fields->metronome_subdivision.value_or(std::string(DEFAULT_SUBDIVISION)));
  set_combo(combo_time_signature, fields->time_signature.value_or(std::string(DEFAULT_TIME_SIGNATURE)));
}

void ItemEditDialog::on_settings_changed() {
  const std::optional<int> row = selected_row();
  if (!row) return;
  const LibraryRow& item = rows[static_cast<std::size_t>(*row)];
  const int minutes = spin_duration->value();
  const int bpm = spin_bpm->value();
  const std::string timer_mode = combo_mode->currentText().toStdString();
  const std::string signature = combo_time_signature->currentText().toStdString();
  const std::string division = combo_subdivision->currentText().toStdString();
  // All five values at once: tempo, division and time signature also reach the item's playlist
  // entries; minutes and timer mode stay on the item.
  guarded([&] {
    change_item(store_, item, [minutes](auto& record) { record.practice_time = minutes; });
    if (item.is_collection()) {
      store_.update_collection_metronome(item.id, bpm, division);
      store_.update_collection_time_signature(item.id, signature);
      store_.update_collection_timer_mode(item.id, timer_mode);
    } else {
      store_.update_metronome_everywhere(item.id, bpm, division);
      store_.update_asset_time_signature(item.id, signature);
      store_.update_asset_timer_mode(item.id, timer_mode);
    }
  });
}

void ItemEditDialog::on_tag_checkbox_changed(int row, const QString& tag_name, bool checked) {
  const LibraryRow& item = rows.at(static_cast<std::size_t>(row));
  const std::string name = tag_name.toStdString();
  const bool stored = guarded([&] {
    if (item.is_collection()) {
      if (checked) {
        store_.add_collection_tag(item.id, name);
      } else {
        store_.remove_collection_tag(item.id, name);
      }
    } else if (checked) {
      store_.add_asset_tag(item.id, name);
    } else {
      store_.remove_asset_tag(item.id, name);
    }
  });
  if (!stored) {
    // The box shows what the library holds.
    for (int index = 0; index < static_cast<int>(tag_definitions.size()); ++index) {
      if (qstr(tag_definitions[static_cast<std::size_t>(index)].name) != tag_name) continue;
      if (QCheckBox* box = tag_checkbox(row, index)) {
        const QSignalBlocker quiet(box);
        box->setChecked(!checked);
      }
    }
  }
  update_header_checkbox_for_tag(tag_name);
}

void ItemEditDialog::update_header_checkbox_for_tag(const QString& tag_name) {
  for (int index = 0; index < static_cast<int>(tag_definitions.size()); ++index) {
    if (qstr(tag_definitions[static_cast<std::size_t>(index)].name) != tag_name) continue;
    bool all = table->rowCount() > 0;
    for (int row = 0; row < table->rowCount() && all; ++row) {
      const QCheckBox* box = tag_checkbox(row, index);
      all = box != nullptr && box->isChecked();
    }
    header->set_checked(FIRST_TAG_COLUMN + index, all);
    return;
  }
}

void ItemEditDialog::init_header_checkbox_states() {
  for (const TagDefinition& definition : tag_definitions)
    update_header_checkbox_for_tag(qstr(definition.name));
}

void ItemEditDialog::toggle_tag_column(int column) {
  if (!header->is_tag_column(column)) return;
  const bool checked = header->is_checked(column);
  // Each box that changes stores its own change.
  for (int row = 0; row < table->rowCount(); ++row) {
    if (QCheckBox* box = tag_checkbox(row, column - FIRST_TAG_COLUMN)) box->setChecked(checked);
  }
}

void ItemEditDialog::on_cell_clicked(int row, int column) {
  if (column == notes_column()) edit_notes_for_row(row);
}

void ItemEditDialog::edit_notes_for_row(int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const LibraryRow& item = rows[static_cast<std::size_t>(row)];
  const std::optional<ItemFields> fields = read_item(store_, item);
  if (!fields) return;
  NotesEditDialog notes_dialog(qstr(fields->name), qstr(fields->notes.value_or(std::string())), this);
  if (run_dialog(notes_dialog) != QDialog::Accepted) return;
  const std::string notes = notes_dialog.notes().toStdString();
  if (guarded([&] { change_item(store_, item, [&notes](auto& record) { record.notes = notes; }); })) {
    show_notes(row, notes);
  }
}

bool ItemEditDialog::guarded(const std::function<void()>& write) {
  // A failed write is reported where it happened; an exception must not unwind through Qt's event loop.
  try {
    write();
    return true;
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Updating Item"),
                       QStringLiteral("An error occurred:\n") + QString::fromUtf8(error.what()));
    return false;
  }
}

void ItemEditDialog::save_changes() {
  try {
    // Every name is checked before anything is written: a blank name would be an item nobody can find,
    // and a collection name that is taken would fail halfway, with the rows before it already renamed.
    std::vector<std::string> names;
    std::set<std::string> collection_names;  // as given here to the batch's collections
    std::set<std::string> taken;             // held by collections outside the batch
    std::set<std::int64_t> batch_collections;
    for (const LibraryRow& row : rows) {
      if (row.is_collection()) batch_collections.insert(row.id);
    }
    if (!batch_collections.empty()) {
      for (const Collection& collection : store_.list_collections()) {
        if (!batch_collections.contains(collection.id)) taken.insert(collection.name);
      }
    }
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      const QString name = table->item(row, NAME_COLUMN)->text().trimmed();
      if (name.isEmpty()) {
        prompts().warning(this, QStringLiteral("Invalid Name"),
                          QStringLiteral("Every item needs a name. Please enter a name for row %1.").arg(row + 1));
        return;
      }
      const std::string utf8 = name.toStdString();
      if (rows[static_cast<std::size_t>(row)].is_collection() &&
          (taken.contains(utf8) || !collection_names.insert(utf8).second)) {
        prompts().warning(this, QStringLiteral("Name Taken"),
                          QStringLiteral("A collection named '%1' already exists.\n\nPlease choose a "
                                         "different name.")
                              .arg(name));
        return;
      }
      names.push_back(utf8);
    }
    Store::Session unit = store_.session();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const std::string& name = names[row];
      change_item(store_, rows[row], [&name](auto& record) { record.name = name; });
    }
    unit.commit();
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Saving Changes"),
                       QStringLiteral("An error occurred while saving:\n") + QString::fromUtf8(error.what()));
    return;
  }
  accept();
}

void ItemEditDialog::reject() {
  if (preview_collection_id) {
    try {
      store_.delete_collection(*preview_collection_id);
    } catch (const std::exception& error) {
      console_print(std::string("Warning: Could not delete preview collection: ") + error.what());
    }
  }
  QDialog::reject();
}

// ---------------------------------------------------------------------------------------------------
// Size

void ItemEditDialog::calculate_optimal_size() {
  int columns_width = 0;
  for (int column = 0; column < table->columnCount(); ++column) columns_width += table->columnWidth(column);
  const QMargins viewport = static_cast<EditTable*>(table)->margins();
  const QMargins outer = layout()->contentsMargins();
  const int width = std::min(MAX_WIDTH, columns_width + 2 * table->frameWidth() + 20 + viewport.left() +
                                            viewport.right() + outer.left() + outer.right() + 2);

  const int row_height = table->rowCount() > 0 ? table->rowHeight(0) : 30;
  const int header_height = header->height();
  const int count = table->rowCount();
  int table_height = 0;
  if (count <= MAX_ROWS_SHOWN) {
    table_height =
        std::max(header_height + row_height * count + 4, header_height + row_height * MIN_ROWS_SHOWN + 4);
    table->setMinimumHeight(table_height);
  } else {
    table_height = header_height + row_height * SCROLLING_ROWS_SHOWN + 4;
    table->setMinimumHeight(0);
  }
  int height = 40 + 40 + table_height + 80 + 50 + outer.top() + outer.bottom();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int limit = screen != nullptr ? static_cast<int>(screen->availableGeometry().height() * 0.8) : 800;
  height = std::min(height, limit);
  resize(width, height);
}

}  // namespace lumetto
