#include "ui/library/welcome_panel.h"
#include "ui/dialogs/dialog_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetto {

namespace {

struct Step {
  const char* number;
  const char* heading;
  const char* body;  // rich text
};

constexpr Step STEPS[] = {
    {"1", "Add Files",
     "Add your practice files: PDF, JPEG, Guitar Pro,<br>audio, video and online URLs.<br>Drag and drop or "
     "click <b>Add Files</b> above."},
    {"2", "Build a Playlist", "Create a playlist<br>and<br>drag your files into it."},
    {"3", "Start Practising",
     "Open the <b>Practice</b> window to run<br>timed sessions<br>with the metronome."},
};

QWidget* step_column(const Step& step, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* number = named_label(QString::fromUtf8(step.number), "WelcomeStepNumber", column);
  number->setFixedSize(32, 32);
  number->setAlignment(Qt::AlignCenter);
  layout->addWidget(number, 0, Qt::AlignHCenter);
  QLabel* heading = named_label(QString::fromUtf8(step.heading), "WelcomeStepHeading", column);
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading, 0, Qt::AlignHCenter);
  QLabel* body = named_label(QString::fromUtf8(step.body), "WelcomePanelSteps", column);
  body->setTextFormat(Qt::RichText);
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);
  body->setFixedWidth(130);
  layout->addWidget(body, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return column;
}

}  // namespace

WelcomePanel::WelcomePanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("WelcomePanel"));
  setMaximumWidth(MAX_WIDTH);
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  layout->setSpacing(12);
  layout->setContentsMargins(24, 32, 24, 32);

  QLabel* title = named_label(QStringLiteral("Welcome to Lumetto"), "WelcomePanelTitle", this);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  QLabel* subtitle = named_label(QStringLiteral("Get started by adding your music files to the library."),
                                 "WelcomePanelSubtitle", this);
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setWordWrap(true);
  layout->addWidget(subtitle);
  layout->addSpacing(8);

  auto* steps = new QHBoxLayout;
  steps->setAlignment(Qt::AlignCenter);
  for (std::size_t i = 0; i < std::size(STEPS); ++i) {
    if (i > 0) {
      QLabel* arrow = named_label(QStringLiteral("→"), "WelcomeStepArrow", this);
      arrow->setAlignment(Qt::AlignCenter);
      steps->addWidget(arrow);
    }
    steps->addWidget(step_column(STEPS[i], this));
  }
  layout->addLayout(steps);
  layout->addSpacing(16);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->setAlignment(Qt::AlignCenter);
  auto* add_files_button = new QPushButton(QStringLiteral("Add Files…"), this);
  add_files_button->setObjectName(QStringLiteral("NavButton"));
  auto* open_practice_button = new QPushButton(QStringLiteral("Open Practice Window"), this);
  open_practice_button->setObjectName(QStringLiteral("NavButton"));
  buttons->addWidget(add_files_button);
  buttons->addWidget(open_practice_button);
  layout->addLayout(buttons);

  connect(add_files_button, &QPushButton::clicked, this, &WelcomePanel::add_files_requested);
  connect(open_practice_button, &QPushButton::clicked, this, &WelcomePanel::open_practice_requested);
}

}  // namespace lumetto
