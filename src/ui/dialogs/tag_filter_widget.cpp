#include "ui/dialogs/tag_filter_widget.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "core/database/store.h"
#include "core/shared_tables.h"
#include "ui/library/library_texts.h"

namespace lumetto {

namespace {
const QString ARROW = QStringLiteral("  ▾");
constexpr int FALLBACK_BUTTON_HEIGHT = 28;
}  // namespace

TagFilterWidget::TagFilterWidget(Store& store, QWidget* parent, bool show_label)
    : QWidget(parent), store_(store) {
  setup_ui(show_label);
}

void TagFilterWidget::setup_ui(bool show_label) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  if (show_label) layout->addWidget(new QLabel(QStringLiteral("Filter by Tags:"), this));

  button = new QToolButton(this);
  button->setObjectName(QStringLiteral("TagFilterButton"));
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setCursor(Qt::PointingHandCursor);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // As tall as the combo boxes beside it in the filter bars.
  QComboBox probe;
  const int height = probe.sizeHint().height();
  button->setFixedHeight(height > 0 ? height : FALLBACK_BUTTON_HEIGHT);
  menu = new QMenu(button);
  button->setMenu(menu);
  update_button_text();
  layout->addWidget(button);
  layout->addStretch(1);
  refresh_tags();
}

void TagFilterWidget::refresh_tags() {
  menu->clear();
  tag_actions.clear();
  clear_action = nullptr;
  const std::vector<TagDefinition> definitions = store_.list_tag_definitions();
  if (definitions.empty()) {
    menu->addAction(QStringLiteral("No tags defined"))->setEnabled(false);
    return;
  }
  connect(menu->addAction(QStringLiteral("Select All")), &QAction::triggered, this,
          &TagFilterWidget::select_all_tags);
  connect(menu->addAction(QStringLiteral("Select None")), &QAction::triggered, this,
          &TagFilterWidget::select_none_tags);
  menu->addSeparator();
  for (const TagDefinition& definition : definitions) {
    const QString name = qstr(definition.name);
    QAction* action = menu->addAction(tag_display_text(name, qstr(definition.icon.value_or(std::string()))));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, name] { on_tag_toggled(name); });
    tag_actions.insert(name, action);
  }
  menu->addSeparator();
  clear_action = menu->addAction(QStringLiteral("Clear"));
  clear_action->setEnabled(false);
  connect(clear_action, &QAction::triggered, this, &TagFilterWidget::clear_filters);
}

QStringList TagFilterWidget::get_active_filters() const {
  QStringList names(active_filters_.begin(), active_filters_.end());
  std::sort(names.begin(), names.end());
  return names;
}

void TagFilterWidget::refresh() {
  active_filters_.clear();
  update_button_text();
  refresh_tags();
  emit filter_changed({});
}

void TagFilterWidget::on_tag_toggled(const QString& tag_name) {
  QAction* action = tag_actions.value(tag_name);
  if (action == nullptr) return;
  if (action->isChecked()) {
    active_filters_.insert(tag_name);
  } else {
    active_filters_.remove(tag_name);
  }
  announce();
}

void TagFilterWidget::select_all_tags() {
  for (auto it = tag_actions.constBegin(); it != tag_actions.constEnd(); ++it) {
    it.value()->setChecked(true);
    active_filters_.insert(it.key());
  }
  announce();
}

void TagFilterWidget::select_none_tags() {
  active_filters_.clear();
  for (QAction* action : std::as_const(tag_actions)) action->setChecked(false);
  announce();
}

void TagFilterWidget::clear_filters() { select_none_tags(); }

void TagFilterWidget::announce() {
  update_button_text();
  if (clear_action != nullptr) clear_action->setEnabled(!active_filters_.isEmpty());
  emit filter_changed(get_active_filters());
}

void TagFilterWidget::update_button_text() {
  const QStringList names = get_active_filters();
  QString text;
  if (names.isEmpty()) {
    text = QStringLiteral("All tags");
  } else if (names.size() <= 2) {
    text = QStringLiteral("Tags: ") + names.join(QStringLiteral(", "));
  } else {
    text = QStringLiteral("Tags: %1, %2 +%3").arg(names[0], names[1], QString::number(names.size() - 2));
  }
  button->setText(text + ARROW);
}

}  // namespace lumetto
