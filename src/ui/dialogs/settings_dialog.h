#pragma once

#include <QDialog>
#include <QDoubleSpinBox>
#include <map>
#include <string>
#include <tuple>

#include "core/default_apps.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWheelEvent;

namespace lumetto {

class BarShortcuts;
class ShortcutsTab;

// The practice preferences: desktop clean-up, the timer's auto-start and space bar, the layout
// restore's tuning, the bar's keys and pedals, and the buttons that open the other editors and the
// library's export and import. It only shows and collects values; show_settings fills it and writes
// the values back on OK. `shortcuts` (may be null) answers the Shortcuts tab's questions to the
// desktop and learns pedals.
class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SettingsDialog(QWidget* parent, BarShortcuts* shortcuts = nullptr);

  QTabWidget* tabs = nullptr;
  QCheckBox* minimize_on_launch_checkbox = nullptr;
  QCheckBox* cleanup_checkbox = nullptr;
  QPushButton* manage_apps_btn = nullptr;
  QPushButton* manage_tags_btn = nullptr;
  QCheckBox* auto_start_timer_checkbox = nullptr;
  QCheckBox* auto_start_with_metronome_checkbox = nullptr;
  QCheckBox* count_in_checkbox = nullptr;
  QComboBox* spacebar_mode_combo = nullptr;  // item data: the stored value
  QDoubleSpinBox* global_restore_delay_spin = nullptr;
  QSpinBox* restore_poll_interval_spin = nullptr;
  QSpinBox* restore_stable_polls_spin = nullptr;
  QPushButton* export_db_btn = nullptr;
  QPushButton* import_db_btn = nullptr;
  ShortcutsTab* shortcuts_tab = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;
};

// A decimal spin box that lets the mouse wheel through to whatever holds it, so scrolling a table of
// them never changes a value by accident.
class NoWheelSpinBox : public QDoubleSpinBox {
  Q_OBJECT

 public:
  using QDoubleSpinBox::QDoubleSpinBox;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

using AppRestoreDelayMap = std::map<std::string, double>;

// Which application opens each file type, whether the choice is locked against the library scan, and
// how long each application's windows wait before they are put back. Works on copies of the maps
// until Save.
class DefaultAppsDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr double DEFAULT_DELAY_SEC = 2.0;

  DefaultAppsDialog(const AppMapping& app_mapping, const LockedApps& locked_apps,
                    const AppRestoreDelayMap& app_restore_delays, QWidget* parent);

  // The edited extension map, locked map and delay map.
  std::tuple<AppMapping, LockedApps, AppRestoreDelayMap> get_mappings() const;

  // Column 0 holds the extension.
  QTableWidget* table = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* cancel_button = nullptr;

  // The row of an extension, or -1.
  int row_of(const QString& extension) const;
  NoWheelSpinBox* delay_spin_at(int row) const;
  QPushButton* choose_button_at(int row) const;
  QPushButton* lock_button_at(int row) const;

  void rebuild_table();
  void choose_app(const std::string& extension);
  void set_locked(const std::string& extension, bool locked);

  // What a chosen application file is stored as: on Windows its full path, elsewhere its file name
  // without a trailing ".app".
  static std::string app_from_chosen_file(const QString& path, bool windows);
  // What the table shows for an application: the last component of an absolute path, without ".app".
  static QString app_display_name(const std::string& app);

 private:
  AppMapping mapping_;
  LockedApps locked_;
  AppRestoreDelayMap delays_;
};

}  // namespace lumetto
