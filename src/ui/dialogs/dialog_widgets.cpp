#include "ui/dialogs/dialog_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "core/shared_tables.h"

namespace lumetto {

QPushButton* dialog_button(const QString& text, const char* object_name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(object_name));
  return button;
}

QHBoxLayout* button_row(QPushButton* first, QPushButton* second) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(first);
  row->addWidget(second);
  return row;
}

QWidget* centred_cell(QWidget* content, QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 0, Qt::AlignCenter);
  return cell;
}

QLabel* named_label(const QString& text, const char* object_name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromUtf8(object_name));
  return label;
}

QLabel* grey_hint(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #666;"));
  return label;
}

std::string subdivision_key_of(const QComboBox* combo) {
  return std::string(subdivision_key(combo->currentText().toStdString()));
}

}  // namespace lumetto
