#include "ui/dialogs/settings_dialog.h"

#include "ui/dialogs/dialog_widgets.h"
#include "ui/dialogs/shortcuts_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <set>

#include "core/preferences.h"
#include "ui/prompts.h"
#include "ui/style.h"

namespace lumetto {

namespace {

QFormLayout* left_aligned_form() {
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignLeft);
  return form;
}

// Ignoring case means that "Player.APP" is recognised like "Player.app".
bool ends_with_app(const QString& name) { return name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Settings

SettingsDialog::SettingsDialog(QWidget* parent, BarShortcuts* shortcuts) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Settings"));
  setModal(true);
  resize(cap_size_to_screen(this, 700, 550));
  auto* layout = new QVBoxLayout(this);
  tabs = new QTabWidget(this);
  layout->addWidget(tabs, 1);

  // General
  auto* general = new QWidget(tabs);
  auto* general_layout = new QVBoxLayout(general);
  auto* cleanup_group = new QGroupBox(QStringLiteral("Desktop Cleanup"), general);
  auto* cleanup_layout = new QVBoxLayout(cleanup_group);
  minimize_on_launch_checkbox =
      new QCheckBox(QStringLiteral("Minimize all windows when launching app"), cleanup_group);
  minimize_on_launch_checkbox->setToolTip(
      QStringLiteral("Hide all other application windows when the Lumetto app starts\nto provide a clean, "
                     "distraction-free workspace"));
  cleanup_checkbox = new QCheckBox(QStringLiteral("Close apps when switching practice items"), cleanup_group);
  cleanup_checkbox->setToolTip(
      QStringLiteral("Automatically close the previous app (PDF viewer, video player, etc.) when starting a "
                     "new practice item"));
  manage_apps_btn = new QPushButton(QStringLiteral("Manage Default Apps..."), cleanup_group);
  manage_apps_btn->setMaximumWidth(200);
  cleanup_layout->addWidget(minimize_on_launch_checkbox);
  cleanup_layout->addWidget(cleanup_checkbox);
  cleanup_layout->addWidget(manage_apps_btn);
  general_layout->addWidget(cleanup_group);
  auto* tags_group = new QGroupBox(QStringLiteral("Tags"), general);
  auto* tags_layout = new QVBoxLayout(tags_group);
  manage_tags_btn = dialog_button(QStringLiteral("Manage Tags…"), "ManageTagsButton", tags_group);
  manage_tags_btn->setMaximumWidth(200);
  tags_layout->addWidget(manage_tags_btn);
  general_layout->addWidget(tags_group);
  general_layout->addStretch(1);
  tabs->addTab(general, QStringLiteral("General"));

  // Practice
  auto* practice = new QWidget(tabs);
  auto* practice_layout = new QVBoxLayout(practice);
  auto* timer_group = new QGroupBox(QStringLiteral("Practice Timer"), practice);
  auto* timer_form = left_aligned_form();
  timer_group->setLayout(timer_form);
  auto_start_timer_checkbox = new QCheckBox(QStringLiteral("Auto-start timer when item starts"), timer_group);
  auto_start_timer_checkbox->setToolTip(QStringLiteral(
      "Automatically start the compact timer when starting practice or navigating next/previous"));
  auto_start_with_metronome_checkbox =
      new QCheckBox(QStringLiteral("Auto-start with metronome"), timer_group);
  auto_start_with_metronome_checkbox->setToolTip(
      QStringLiteral("If enabled, auto-start will run timer + metronome; if disabled, timer only"));
  count_in_checkbox = new QCheckBox(QStringLiteral("Count in one bar before the timer starts"), timer_group);
  count_in_checkbox->setToolTip(
      QStringLiteral("One accented bar at the item's tempo; the timer starts on the first beat after it"));
  spacebar_mode_combo = new QComboBox(timer_group);
  spacebar_mode_combo->addItem(QStringLiteral("Metronome only"),
                               QString::fromLatin1(prefs::SPACEBAR_METRONOME_ONLY));
  spacebar_mode_combo->addItem(QStringLiteral("Timer and metronome"),
                               QString::fromLatin1(prefs::SPACEBAR_TIMER_AND_METRONOME));
  spacebar_mode_combo->setToolTip(QStringLiteral("Choose what Space does in compact timer mode"));
  timer_form->addRow(auto_start_timer_checkbox);
  timer_form->addRow(auto_start_with_metronome_checkbox);
  timer_form->addRow(count_in_checkbox);
  timer_form->addRow(QStringLiteral("Space Bar Controls:"), spacebar_mode_combo);
  practice_layout->addWidget(timer_group);

  auto* restore_group = new QGroupBox(QStringLiteral("Advanced Restore Settings"), practice);
  auto* restore_form = left_aligned_form();
  restore_group->setLayout(restore_form);
  global_restore_delay_spin = new QDoubleSpinBox(restore_group);
  global_restore_delay_spin->setRange(prefs::restore_global_delay_sec.minimum,
                                      prefs::restore_global_delay_sec.maximum);
  global_restore_delay_spin->setSingleStep(0.5);
  global_restore_delay_spin->setDecimals(1);
  global_restore_delay_spin->setSuffix(QStringLiteral(" s"));
  restore_poll_interval_spin = new QSpinBox(restore_group);
  restore_poll_interval_spin->setRange(prefs::restore_poll_interval_ms.minimum,
                                       prefs::restore_poll_interval_ms.maximum);
  restore_poll_interval_spin->setSingleStep(100);
  restore_poll_interval_spin->setSuffix(QStringLiteral(" ms"));
  restore_stable_polls_spin = new QSpinBox(restore_group);
  restore_stable_polls_spin->setRange(prefs::restore_stable_polls_required.minimum,
                                      prefs::restore_stable_polls_required.maximum);
  restore_stable_polls_spin->setSingleStep(1);
  restore_form->addRow(QStringLiteral("Global Safety Delay:"), global_restore_delay_spin);
  restore_form->addRow(QStringLiteral("Checkpoint Poll Interval:"), restore_poll_interval_spin);
  restore_form->addRow(QStringLiteral("Stable Polls Required:"), restore_stable_polls_spin);
  auto* restore_hint =
      grey_hint(QStringLiteral("These controls are intended for restore tuning and testing.\n"
                               "Defaults: 2.0s global delay, 500ms poll interval, 2 stable polls."),
                restore_group);
  restore_hint->setMinimumHeight(55);
  restore_form->addRow(restore_hint);
  practice_layout->addWidget(restore_group);
  practice_layout->addStretch(1);
  tabs->addTab(practice, QStringLiteral("Practice"));

  // Data
  auto* data_tab = new QWidget(tabs);
  auto* data_layout = new QVBoxLayout(data_tab);
  auto* data_group = new QGroupBox(QStringLiteral("Data"), data_tab);
  auto* data_group_layout = new QVBoxLayout(data_group);
  data_group_layout->addWidget(grey_hint(
      QStringLiteral("Export your library database to keep a backup, or restore from a previous export."),
      data_group));
  auto* data_buttons = new QHBoxLayout;
  export_db_btn = new QPushButton(QStringLiteral("Export Database…"), data_group);
  export_db_btn->setToolTip(QStringLiteral("Save a copy of your library database to a chosen location."));
  import_db_btn = new QPushButton(QStringLiteral("Import / Restore Database…"), data_group);
  import_db_btn->setToolTip(
      QStringLiteral("Replace the current library database with a previously exported backup.\nWarning: this "
                     "cannot be undone."));
  data_buttons->addWidget(export_db_btn);
  data_buttons->addWidget(import_db_btn);
  data_buttons->addStretch(1);
  data_group_layout->addLayout(data_buttons);
  data_layout->addWidget(data_group);
  data_layout->addStretch(1);
  tabs->addTab(data_tab, QStringLiteral("Data"));

  shortcuts_tab = new ShortcutsTab(shortcuts, tabs);
  tabs->addTab(shortcuts_tab, QStringLiteral("Shortcuts"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_button = dialog_button(QStringLiteral("OK"), "DialogSaveButton", this);
  ok_button->setDefault(true);
  cancel_button = dialog_button(QStringLiteral("Cancel"), "DialogCancelButton", this);
  buttons->addWidget(ok_button);
  buttons->addWidget(cancel_button);
  layout->addLayout(buttons);
  connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------------------
// Default applications

void NoWheelSpinBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

DefaultAppsDialog::DefaultAppsDialog(const AppMapping& app_mapping, const LockedApps& locked_apps,
                                     const AppRestoreDelayMap& app_restore_delays, QWidget* parent)
    : QDialog(parent), mapping_(app_mapping), locked_(locked_apps), delays_(app_restore_delays) {
  setWindowTitle(QStringLiteral("Manage Default Apps"));
  setModal(true);
  resize(cap_size_to_screen(this, 700, 500));
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(QStringLiteral("Configure which apps open each file type when practicing.\n"
                                           "Click 🔒 to lock an app (prevents changes from system scans)."),
                            this);
  header->setWordWrap(true);
  layout->addWidget(header);

  table = new QTableWidget(0, 5, this);
  table->setHorizontalHeaderLabels({QStringLiteral("File Type"),
                                    QStringLiteral("Default App"),
                                    QStringLiteral("Restore Delay (s)"),
                                    {},
                                    {}});
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setDefaultSectionSize(32);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px; margin: 0px; }"));
  layout->addWidget(table, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  save_button = dialog_button(QStringLiteral("Save"), "DialogSaveButton", this);
  save_button->setDefault(true);
  cancel_button = dialog_button(QStringLiteral("Cancel"), "DialogCancelButton", this);
  buttons->addWidget(save_button);
  buttons->addWidget(cancel_button);
  layout->addLayout(buttons);
  connect(save_button, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  rebuild_table();
}

std::tuple<AppMapping, LockedApps, AppRestoreDelayMap> DefaultAppsDialog::get_mappings() const {
  // Returns copies whatever way the dialog was closed, so the caller has to check for acceptance
  // before using them.
  return {mapping_, locked_, delays_};
}

std::string DefaultAppsDialog::app_from_chosen_file(const QString& path, bool windows) {
  // Windows keeps the whole path as the application's identity. Elsewhere just the name counts:
  // "/Applications/Player.app" becomes "Player".
  if (windows) return path.toStdString();
  QString name = QString::fromStdString(path_file_name(path.toStdString()));
  // Four characters is the length of ".app". A file called just ".app" leaves an empty name, which
  // _choose_app turns away.
  if (ends_with_app(name)) name.chop(4);
  return name.toStdString();
}

QString DefaultAppsDialog::app_display_name(const std::string& app) {
  // Entries may be bare names or absolute paths, and a path is cut to its last part for display.
  // The result is for reading only; the maps and the delay lookup use the full value.
  QString shown = QString::fromStdString(is_absolute_app_path(app) ? path_file_name(app) : app);
  if (ends_with_app(shown)) shown.chop(4);
  return shown;
}

int DefaultAppsDialog::row_of(const QString& extension) const {
  // Compares the whole text with case, and gives -1 when no row matches. A row number holds only
  // until the next rebuild, because a new extension can shift the rows below it.
  for (int r = 0; r < table->rowCount(); ++r)
    if (table->item(r, 0) != nullptr && table->item(r, 0)->text() == extension) return r;
  return -1;
}

NoWheelSpinBox* DefaultAppsDialog::delay_spin_at(int row) const {
  return qobject_cast<NoWheelSpinBox*>(table->cellWidget(row, 2));
}

QPushButton* DefaultAppsDialog::choose_button_at(int row) const {
  // The button sits inside a centring widget, so it has to be searched for within the cell. An
  // invalid row has no cell widget and gives null.
  QWidget* cell = table->cellWidget(row, 3);
  return cell != nullptr ? cell->findChild<QPushButton*>() : nullptr;
}

QPushButton* DefaultAppsDialog::lock_button_at(int row) const {
  QWidget* cell = table->cellWidget(row, 4);
  return cell != nullptr ? cell->findChild<QPushButton*>() : nullptr;
}

namespace {

QPushButton* icon_button(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // Clearing the padding and the minimum height leaves room for the symbol in the small fixed size
  // set below.
  button->setStyleSheet(QStringLiteral("font-size: 16px; padding: 0px; min-height: 0px;"));
  button->setFixedSize(40, 28);
  return button;
}

}  // namespace

void DefaultAppsDialog::rebuild_table() {
  std::set<std::string> extensions;
  for (const auto& [extension, app] : mapping_) extensions.insert(extension);
  for (const auto& [extension, app] : locked_) extensions.insert(extension);

  table->clearContents();
  table->setRowCount(static_cast<int>(extensions.size()));
  int r = 0;
  for (const std::string& extension : extensions) {
    const auto locked = locked_.find(extension);
    const bool is_locked = locked != locked_.end();
    std::string app;
    if (is_locked) {
      app = locked->second;
    } else if (const auto mapped = mapping_.find(extension); mapped != mapping_.end() && mapped->second) {
      app = *mapped->second;
    }
    const bool has_app = !app.empty();

    table->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(extension)));
    auto* app_item = new QTableWidgetItem(has_app ? app_display_name(app) : QStringLiteral("Not set"));
    if (has_app) app_item->setToolTip(QString::fromStdString(app));
    table->setItem(r, 1, app_item);

    auto* delay = new NoWheelSpinBox(table);
    delay->setRange(prefs::APP_RESTORE_DELAY_MIN_SEC, prefs::APP_RESTORE_DELAY_MAX_SEC);
    delay->setSingleStep(0.5);
    delay->setDecimals(1);
    delay->setSuffix(QStringLiteral(" s"));
    const auto stored = delays_.find(app);
    delay->setValue(has_app && stored != delays_.end() ? stored->second : DEFAULT_DELAY_SEC);
    delay->setToolTip(QStringLiteral("Delay before restore for this app"));
    delay->setEnabled(!is_locked && has_app);
    connect(delay, &QDoubleSpinBox::valueChanged, this, [this, app](double seconds) {
      if (!app.empty()) delays_[app] = seconds;
    });
    table->setCellWidget(r, 2, delay);

    auto* choose = icon_button(QStringLiteral("📁"), table);
    choose->setToolTip(QStringLiteral("Choose app..."));
    choose->setEnabled(!is_locked);
    connect(choose, &QPushButton::clicked, this, [this, extension] { choose_app(extension); });
    table->setCellWidget(r, 3, centred_cell(choose, table));

    auto* lock = icon_button(is_locked ? QStringLiteral("🔒") : QStringLiteral("🔓"), table);
    lock->setCheckable(true);
    lock->setChecked(is_locked);
    lock->setToolTip(QStringLiteral("Lock/unlock this app choice"));
    connect(lock, &QPushButton::clicked, this,
            [this, extension](bool checked) { set_locked(extension, checked); });
    table->setCellWidget(r, 4, centred_cell(lock, table));
    ++r;
  }
}

void DefaultAppsDialog::choose_app(const std::string& extension) {
#ifdef _WIN32
  const bool windows = true;
  const QString folder = qEnvironmentVariableIsSet("PROGRAMFILES") ? qEnvironmentVariable("PROGRAMFILES")
                                                                   : QStringLiteral("C:\\Program Files");
  const QString filter = QStringLiteral("Applications (*.exe)");
#else
  const bool windows = false;
  const QString folder = QStringLiteral("/Applications");
  const QString filter = QStringLiteral("Applications (*.app)");
#endif
  const QString chosen = prompts().open_file(
      this, QStringLiteral("Select Default App for %1 files").arg(QString::fromStdString(extension)), folder,
      filter);
  if (chosen.isEmpty()) return;
  const std::string app = app_from_chosen_file(chosen, windows);
  if (app.empty()) return;
  // A chosen application is what the musician wants, whatever a later scan finds: it is locked.
  locked_[extension] = app;
  rebuild_table();
}

void DefaultAppsDialog::set_locked(const std::string& extension, bool locked) {
  if (locked) {
    if (const auto mapped = mapping_.find(extension);
        mapped != mapping_.end() && mapped->second && !mapped->second->empty() && !locked_.count(extension)) {
      locked_[extension] = *mapped->second;
    }
  } else if (const auto current = locked_.find(extension); current != locked_.end()) {
    mapping_[extension] = current->second;
    locked_.erase(current);
  }
  rebuild_table();
}

}  // namespace lumetto
