#pragma once

#include <QDialog>
#include <QHeaderView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/database/records.h"
#include "ui/library/asset_table_model.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace lumetto {

class Store;

// The batch editor's column header: tag columns carry a tick box under their title that applies the
// tag to every row; the other columns behave as usual.
class TagHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  static constexpr int HEIGHT = 42;

  explicit TagHeaderView(QWidget* parent = nullptr);

  // Declares `count` tag columns from `start_column` on, all unticked.
  void setup_tag_checkboxes(int start_column, int count);
  bool is_tag_column(int column) const;
  bool is_checked(int column) const;
  void set_checked(int column, bool checked);
  // The width a tag column needs to show `text` whole in this header, at least `minimum`.
  int tag_column_width(const QString& text, int minimum) const;

 signals:
  void tag_column_toggled(int column);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int first_tag_column_ = 1;
  std::vector<bool> checked_;
};

// The notes of one asset or collection, edited on their own; Save stores them.
class NotesEditDialog : public QDialog {
  Q_OBJECT

 public:
  NotesEditDialog(const QString& name, const QString& notes, QWidget* parent);
  QString notes() const;

  QPlainTextEdit* editor = nullptr;
  QPushButton* save_button = nullptr;
};

// Edits names, tags, notes and practice settings of several library items at once. Tags, notes and
// settings are written the moment they change; names only when the musician confirms. Cancelling keeps
// what was written, except that the collection being created (the preview collection) is deleted
// again.
class ItemEditDialog : public QDialog {
  Q_OBJECT

 public:
  static inline const QString MODE_EDIT = QStringLiteral("edit");
  static inline const QString MODE_IMPORT = QStringLiteral("import");
  static inline const QString MODE_CREATE_COLLECTION = QStringLiteral("create_collection");
  static constexpr int NAME_COLUMN = 0;
  static constexpr int FIRST_TAG_COLUMN = 1;
  static constexpr int NAME_WIDTH = 350;
  static constexpr int TAG_WIDTH = 50;
  static constexpr int NOTES_WIDTH = 200;
  static constexpr int NOTES_PREVIEW_LENGTH = 50;
  static constexpr int MAX_ROWS_SHOWN = 12;
  static constexpr int SCROLLING_ROWS_SHOWN = 14;
  static constexpr int MIN_ROWS_SHOWN = 3;
  static constexpr int MAX_WIDTH = 1800;
  // When nothing is stored for an item, the panel shows these.
  static constexpr int PANEL_DEFAULT_MINUTES = 10;
  static constexpr int PANEL_DEFAULT_BPM = 120;

  // Only `id`, `name` and `type` of the rows are read.
  ItemEditDialog(const std::vector<LibraryRow>& items, Store& store, QWidget* parent = nullptr,
                 const QString& mode = MODE_EDIT,
                 std::optional<std::int64_t> preview_collection_id = std::nullopt);

  int notes_column() const { return FIRST_TAG_COLUMN + static_cast<int>(tag_definitions.size()); }
  // The tick box of a row in the column of the tag definition at `tag_index`.
  QCheckBox* tag_checkbox(int row, int tag_index) const;

  void load_data();
  void on_selection_changed();
  void on_settings_changed();
  void on_tag_checkbox_changed(int row, const QString& tag_name, bool checked);
  void update_header_checkbox_for_tag(const QString& tag_name);
  void init_header_checkbox_states();
  void toggle_tag_column(int column);
  void on_cell_clicked(int row, int column);
  void edit_notes_for_row(int row);
  void save_changes();
  void calculate_optimal_size();
  void reject() override;

  QString mode;
  std::optional<std::int64_t> preview_collection_id;
  bool expand_single_collection = false;
  int given_count = 0;
  std::vector<LibraryRow> rows;  // in display order
  std::vector<TagDefinition> tag_definitions;

  QTableWidget* table = nullptr;
  TagHeaderView* header = nullptr;
  QSpinBox* spin_duration = nullptr;
  QComboBox* combo_mode = nullptr;
  QSpinBox* spin_bpm = nullptr;
  QComboBox* combo_time_signature = nullptr;
  QComboBox* combo_subdivision = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* cancel_button = nullptr;

 private:
  QWidget* build_settings_panel();
  void fill_row(int row);
  void show_notes(int row, const std::optional<std::string>& notes);
  std::optional<int> selected_row() const;
  void set_combo(QComboBox* combo, const std::string& value);
  // Runs one write; a failure is shown to the musician and reported as false.
  bool guarded(const std::function<void()>& write);

  Store& store_;
};

}  // namespace lumetto
