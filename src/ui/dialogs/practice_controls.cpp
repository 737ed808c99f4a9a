#include "ui/dialogs/practice_controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <string_view>

#include "core/shared_tables.h"

namespace lumetto {

namespace {

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

QSpinBox* make_minutes_box(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(MINUTES_BOX_MIN, MINUTES_BOX_MAX);
  return box;
}

QSpinBox* make_bpm_box(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(BPM_BOX_MIN, BPM_BOX_MAX);
  return box;
}

QComboBox* make_time_signature_combo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (std::string_view signature : TIME_SIGNATURES) combo->addItem(text_of(signature));
  combo->setCurrentText(text_of(DEFAULT_TIME_SIGNATURE));
  return combo;
}

QComboBox* make_subdivision_combo(SubdivisionText shown, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  if (shown == SubdivisionText::labels) {
    for (std::string_view label : SUBDIVISION_DISPLAY_LABELS) combo->addItem(text_of(label));
  } else {
    for (const auto& [key, label] : SUBDIVISION_MAP) combo->addItem(text_of(key));
  }
  return combo;
}

QSlider* make_volume_slider(int value, int width, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, 100);
  slider->setValue(value);
  slider->setFixedWidth(width);
  return slider;
}

QLabel* make_volume_percent(int value, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("%1%").arg(value), parent);
  label->setObjectName(QStringLiteral("VolumePercent"));
  label->setFixedWidth(35);
  return label;
}

PracticeControlsRow::PracticeControlsRow(const Parts& parts, int minutes, int bpm, QWidget* parent)
    : QWidget(parent) {
  auto* row_layout = new QHBoxLayout(this);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->setSpacing(15);

  auto* timer_box = new QGroupBox(QStringLiteral("Timer"), this);
  auto* timer_layout = new QHBoxLayout(timer_box);
  timer_layout->setSpacing(8);
  timer_layout->setContentsMargins(8, 8, 8, 8);
  timer_layout->addWidget(new QLabel(QStringLiteral("Duration:"), timer_box));
  minutes_ = make_minutes_box(timer_box);
  minutes_->setValue(minutes);
  minutes_->setSuffix(QStringLiteral(" min"));
  timer_layout->addWidget(minutes_);
  if (parts.timer_mode) {
    timer_layout->addSpacing(10);
    timer_layout->addWidget(new QLabel(QStringLiteral("Mode:"), timer_box));
    timer_mode_ = new QComboBox(timer_box);
    timer_mode_->addItems({text_of(TIMER_MODE_COUNTDOWN), text_of(TIMER_MODE_STOPWATCH)});
    timer_layout->addWidget(timer_mode_);
  }
  timer_layout->addStretch(1);
  row_layout->addWidget(timer_box, 1);

  auto* metro_box = new QGroupBox(QStringLiteral("Metronome"), this);
  auto* metro_layout = new QHBoxLayout(metro_box);
  metro_layout->setSpacing(12);
  metro_layout->setContentsMargins(8, 8, 8, 8);
  metro_layout->addWidget(new QLabel(QStringLiteral("BPM:"), metro_box));
  bpm_ = make_bpm_box(metro_box);
  bpm_->setValue(bpm);
  metro_layout->addWidget(bpm_);
  metro_layout->addSpacing(10);
  metro_layout->addWidget(new QLabel(QStringLiteral("Time Sig:"), metro_box));
  time_signature_ = make_time_signature_combo(metro_box);
  metro_layout->addWidget(time_signature_);
  metro_layout->addSpacing(10);
  metro_layout->addWidget(new QLabel(QStringLiteral("Division:"), metro_box));
  subdivision_ = make_subdivision_combo(parts.subdivision, metro_box);
  metro_layout->addWidget(subdivision_);

  if (parts.player) {
    metro_layout->addSpacing(10);
    play_button_ = new QPushButton(QStringLiteral("▶"), metro_box);
    play_button_->setObjectName(QStringLiteral("MetronomePlayBtn"));
    play_button_->setToolTip(QStringLiteral("Start/Stop Metronome"));
    play_button_->setFixedWidth(36);
    play_button_->setFocusPolicy(Qt::NoFocus);
    play_button_->setProperty("playing", QStringLiteral("false"));
    metro_layout->addWidget(play_button_);
    metro_layout->addSpacing(6);

    auto* volume_column = new QVBoxLayout;
    volume_column->setSpacing(2);
    volume_column->addWidget(new QLabel(QStringLiteral("Volume:"), metro_box));
    auto* volume_row = new QHBoxLayout;
    volume_ = make_volume_slider(parts.volume, 100, metro_box);
    volume_row->addWidget(volume_);
    volume_percent_ = make_volume_percent(parts.volume, metro_box);
    volume_row->addWidget(volume_percent_);
    volume_column->addLayout(volume_row);
    metro_layout->addLayout(volume_column);
    metro_layout->addSpacing(6);

    save_button_ = new QPushButton(QStringLiteral("Save"), metro_box);
    save_button_->setObjectName(QStringLiteral("MetronomeSaveBtn"));
    save_button_->setProperty("dirty", QStringLiteral("false"));
    save_button_->setToolTip(QStringLiteral("Save metronome settings for this item"));
    save_button_->setFocusPolicy(Qt::NoFocus);
    metro_layout->addWidget(save_button_);
  }
  metro_layout->addStretch(1);
  row_layout->addWidget(metro_box, 2);
}

}  // namespace lumetto
