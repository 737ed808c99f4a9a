#pragma once

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

namespace lumetto {

class Store;

// The tag filter of the library and archive windows: one drop-down button whose menu lists every tag
// as a tickable entry. It keeps the ticked names (as stored, lower case) and announces every change;
// the window that holds it decides what matches.
class TagFilterWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TagFilterWidget(Store& store, QWidget* parent = nullptr, bool show_label = true);

  // The ticked tag names, sorted.
  QStringList get_active_filters() const;
  // Drops every filter, rebuilds the menu from the library and announces an empty list.
  void refresh();

  void refresh_tags();
  void on_tag_toggled(const QString& tag_name);
  void update_button_text();
  void select_all_tags();
  void select_none_tags();
  void clear_filters();

  QToolButton* button = nullptr;
  QMenu* menu = nullptr;
  QAction* clear_action = nullptr;  // absent while no tag is defined
  QMap<QString, QAction*> tag_actions;

 signals:
  void filter_changed(const QStringList& tag_names);

 private:
  void setup_ui(bool show_label);
  void announce();

  Store& store_;
  QSet<QString> active_filters_;
};

}  // namespace lumetto
