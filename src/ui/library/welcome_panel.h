#pragma once

#include <QFrame>

namespace lumetto {

// What an empty library shows in place of its table: three steps from adding files to practising, and
// buttons for the first and the last.
class WelcomePanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int MAX_WIDTH = 520;

  explicit WelcomePanel(QWidget* parent = nullptr);

 signals:
  void add_files_requested();
  void open_practice_requested();
};

}  // namespace lumetto
