#pragma once

#include <QLabel>

namespace lumetto {

// A label that acts like a link: a left click emits clicked(), and under the pointer it shows a
// pointing hand and an underline so the user can tell it is clickable. Other buttons are left to
// the label's normal handling (context menus, the bar's own mouse handling).
class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(const QString& text = {}, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void set_underlined(bool underlined);
};

}  // namespace lumetto
