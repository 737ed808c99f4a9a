#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lumetto {

class Store;

// The small dialog that names a new tag: a preset not yet in use, or a name and icon typed in.
class AddTagDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* DEFAULT_COLOR = "#999999";

  struct NewTag {
    QString name;  // trimmed, lower case
    QString color;
    QString icon;  // trimmed
  };

  // `names_in_use` in lower case.
  AddTagDialog(const QSet<QString>& names_in_use, QWidget* parent);
  NewTag get_tag() const;

  QComboBox* preset_combo = nullptr;  // item data: index into TAG_PRESETS, -1 for "— Custom —"
  QLineEdit* name_edit = nullptr;
  QLineEdit* icon_edit = nullptr;
  QPushButton* add_button = nullptr;
  QPushButton* cancel_button = nullptr;

  void on_preset_changed(int index);
  void on_add();

 private:
  QSet<QString> names_in_use_;
  QString color_ = QString::fromLatin1(DEFAULT_COLOR);
};

// The tag editor: adds, renames, reorders and deletes tag definitions on a working copy, written to
// the library only by Save (and then all of it, or nothing).
class TagManagementDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int MAX_TAGS = 10;

  struct Row {
    std::optional<QString> stored_name;  // absent for a tag added in this editor
    QString name;
    QString color;
    QString icon;
  };

  TagManagementDialog(Store& store, QWidget* parent);

  // The working copy, in display order, and the stored names deleted from it.
  std::vector<Row> rows;
  QStringList deleted_names;

  QTableWidget* table = nullptr;
  QPushButton* up_button = nullptr;
  QPushButton* down_button = nullptr;
  QPushButton* add_button = nullptr;
  QLabel* count_label = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* cancel_button = nullptr;

  // The name editor and the delete button of a table row.
  QLineEdit* name_edit_at(int row) const;
  QPushButton* delete_button_at(int row) const;

  void rebuild_table();
  void read_back();
  void add_tag();
  void delete_row(int row);
  void move_selected(int offset);
  void save();

 private:
  Store& store_;
};

// Opens the tag editor modally; true when it saved.
bool show_tag_manager(Store& store, QWidget* parent);

}  // namespace lumetto
