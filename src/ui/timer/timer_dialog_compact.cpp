// The compact bar: its controls, the switch into it, and what it shows.

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "ui/style.h"
#include "ui/timer/beat_indicator.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"

namespace lumetto {

namespace {

constexpr int BAR_BUTTON_SIZE = 28;
constexpr const char* BAR_BUTTON_SHEET =
    "padding: 0px; min-width: 24px; max-width: 24px; min-height: 24px; max-height: 24px;";

constexpr const char* COUNTDOWN_ARROW_STYLE = "font-size: 12px; color: #ef4444; min-width: 14px;";
constexpr const char* STOPWATCH_ARROW_STYLE = "font-size: 12px; color: #22c55e; min-width: 14px;";

QPushButton* make_bar_button(const QString& text, const char* object_name, const QString& tooltip,
                             QWidget* parent, bool takes_focus = false) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(object_name));
  button->setFixedSize(BAR_BUTTON_SIZE, BAR_BUTTON_SIZE);
  // The application sheet gives these buttons padding and a minimum height, which it re-applies on
  // every polish and which would beat the fixed size. Sized through the sheet instead (the 24 px
  // content plus the 2 px border on each side), and without padding, so two glyphs ("▶♪") fit.
  button->setStyleSheet(QString::fromLatin1(BAR_BUTTON_SHEET));
  button->setAutoDefault(false);
  // The bar keeps the keyboard focus itself, so the space bar always reaches its handler.
  if (!takes_focus) button->setFocusPolicy(Qt::NoFocus);
  if (!tooltip.isEmpty()) button->setToolTip(tooltip);
  return button;
}

}  // namespace

QPushButton* TimerDialog::bar_button(BarButton which) const {
  switch (which) {
    case BarButton::notes:
      return compact_notes_btn_;
    case BarButton::timer:
      return compact_timer_btn_;
    case BarButton::metronome:
      return compact_metronome_btn_;
    case BarButton::previous:
      return compact_prev_btn_;
    case BarButton::reset:
      return compact_reset_btn_;
    case BarButton::next:
      return compact_next_btn_;
    case BarButton::back:
      return compact_back_btn_;
    case BarButton::volume:
      return compact_volume_btn_;
  }
  return nullptr;
}

void TimerDialog::build_compact_bar() {
  compact_container_ = new QWidget(this);
  compact_container_->setObjectName(QStringLiteral("CompactTimerContainer"));
  // A plain QWidget draws no style-sheet background or border without this.
  compact_container_->setAttribute(Qt::WA_StyledBackground);
  compact_container_->setCursor(Qt::SizeAllCursor);
  compact_container_->setMaximumWidth(450);
  auto* rows = new QVBoxLayout(compact_container_);
  rows->setContentsMargins(6, 3, 6, 3);
  rows->setSpacing(2);

  // Top row: layout button, item name, notes.
  auto* top = new QHBoxLayout();
  top->setSpacing(4);
  compact_layout_btn_ = new QPushButton(QStringLiteral("💾"), compact_container_);
  compact_layout_btn_->setObjectName(QStringLiteral("WindowLayoutButton"));
  compact_layout_btn_->setFixedSize(18, 18);
  compact_layout_btn_->setAutoDefault(false);
  compact_layout_btn_->setFocusPolicy(Qt::NoFocus);
  compact_layout_btn_->setProperty("hasSnapshot", QStringLiteral("false"));
  compact_layout_btn_->setToolTip(QStringLiteral("Save window layout"));
  top->addWidget(compact_layout_btn_);

  compact_now_playing_ = new QLabel(full_playlist_text_, compact_container_);
  compact_now_playing_->setObjectName(QStringLiteral("CompactNowPlaying"));
  compact_now_playing_->setAlignment(Qt::AlignCenter);
  compact_now_playing_->setMaximumHeight(18);
  top->addWidget(compact_now_playing_, 1);

  compact_notes_btn_ = make_bar_button(QStringLiteral("🖊"), "CompactBtn", {}, compact_container_);
  top->addWidget(compact_notes_btn_);
  rows->addLayout(top);

  // Main row. Spacing is set item by item, because the gaps differ (6 px in general, 2 px between
  // the mode arrow and the time, 4 px before the tempo, 12 px before the navigation group).
  auto* main = new QHBoxLayout();
  main->setSpacing(0);

  compact_beat_indicator_ = new BeatIndicator(compact_container_);
  compact_beat_indicator_->setObjectName(QStringLiteral("CompactBeatIndicator"));
  compact_beat_indicator_->setFixedSize(28, 28);
  main->addWidget(compact_beat_indicator_);
  main->addSpacing(6);

  compact_beat_position_ = new QLabel(compact_container_);
  compact_beat_position_->setObjectName(QStringLiteral("BeatPosition"));
  compact_beat_position_->setAlignment(Qt::AlignCenter);
  main->addWidget(compact_beat_position_);
  main->addSpacing(6);

  compact_mode_arrow_ = new ClickableLabel({}, compact_container_);
  compact_mode_arrow_->setObjectName(QStringLiteral("CompactModeArrow"));
  compact_mode_arrow_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  main->addWidget(compact_mode_arrow_);
  main->addSpacing(2);

  compact_countdown_ = new ClickableLabel(format_time(mode_seconds()), compact_container_);
  compact_countdown_->setObjectName(QStringLiteral("CompactCountdown"));
  compact_countdown_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  compact_countdown_->setToolTip(QStringLiteral("Click to edit duration"));
  main->addWidget(compact_countdown_);
  main->addSpacing(6);
  main->addStretch(1);

  compact_timer_btn_ = make_bar_button(QStringLiteral("▶"), "CompactBtn", {}, compact_container_);
  main->addWidget(compact_timer_btn_);
  main->addSpacing(4);

  compact_bpm_label_ = new ClickableLabel(QStringLiteral("♩%1").arg(spin_bpm_->value()), compact_container_);
  compact_bpm_label_->setObjectName(QStringLiteral("CompactBpmLabel"));
  compact_bpm_label_->setToolTip(QStringLiteral("Click to edit BPM"));
  main->addWidget(compact_bpm_label_);
  main->addSpacing(6);

  compact_metronome_btn_ = make_bar_button(
      QStringLiteral("▶♪"), "CompactBtn", QStringLiteral("Start/Stop Timer + Metronome"), compact_container_);
  main->addWidget(compact_metronome_btn_);
  main->addSpacing(12);

  compact_prev_btn_ = make_bar_button(QStringLiteral("⏮"), "CompactIconBtn",
                                      QStringLiteral("Previous playlist item"), compact_container_);
  compact_reset_btn_ =
      make_bar_button(QStringLiteral("↻"), "CompactIconBtn", QStringLiteral("Reset"), compact_container_);
  compact_next_btn_ = make_bar_button(QStringLiteral("⏭"), "CompactIconBtn",
                                      QStringLiteral("Next playlist item"), compact_container_);
  compact_back_btn_ = make_bar_button(QStringLiteral("⬆"), "CompactIconBtn",
                                      QStringLiteral("Return to Playlist"), compact_container_);
  compact_volume_btn_ =
      make_bar_button(QStringLiteral("🔊"), "CompactIconBtn", QStringLiteral("Volume control"),
                      compact_container_, /*takes_focus=*/true);
  bool first = true;
  for (QPushButton* button :
       std::initializer_list<QPushButton*>{compact_prev_btn_, compact_reset_btn_, compact_next_btn_,
                                           compact_back_btn_, compact_volume_btn_}) {
    if (!first) main->addSpacing(6);
    first = false;
    main->addWidget(button);
  }
  rows->addLayout(main);

  // Between the metronome group and the button row of the expanded form.
  auto* outer = static_cast<QVBoxLayout*>(layout());
  outer->insertWidget(outer->indexOf(button_row_), compact_container_);
  compact_container_->hide();

  connect(compact_timer_btn_, &QPushButton::clicked, this, [this] { toggle_compact_timer(false); });
  connect(compact_metronome_btn_, &QPushButton::clicked, this, [this] { toggle_compact_timer(true); });
  connect(compact_reset_btn_, &QPushButton::clicked, this, &TimerDialog::reset_timer);
  connect(compact_back_btn_, &QPushButton::clicked, this, &TimerDialog::switch_to_expanded);
  connect(compact_volume_btn_, &QPushButton::clicked, this, &TimerDialog::show_volume_popup);

  update_beat_position_display();
  update_timer_button();
  update_mode_arrow();

  // A name too long for the bar slides along it, from the start, whether or not the bar is shown.
  if (full_playlist_text_.size() > MAX_VISIBLE_CHARS) scroll_timer_->start(SCROLL_STEP_MS);
}

void TimerDialog::update_timer_button() {
  const bool stopwatch = timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data());
  compact_timer_btn_->setText(is_running_ ? QStringLiteral("⏸") : QStringLiteral("▶"));
  compact_timer_btn_->setToolTip(
      QStringLiteral("%1 %2").arg(is_running_ ? QStringLiteral("Pause") : QStringLiteral("Start"),
                                  stopwatch ? QStringLiteral("Stopwatch") : QStringLiteral("Countdown")));
}

void TimerDialog::update_mode_arrow() {
  if (timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data())) {
    compact_mode_arrow_->setText(QStringLiteral("▲"));
    compact_mode_arrow_->setToolTip(QStringLiteral("Stopwatch mode — click to switch to Countdown"));
    compact_mode_arrow_->setStyleSheet(QString::fromLatin1(STOPWATCH_ARROW_STYLE));
  } else {
    compact_mode_arrow_->setText(QStringLiteral("▼"));
    compact_mode_arrow_->setToolTip(QStringLiteral("Countdown mode — click to switch to Stopwatch"));
    compact_mode_arrow_->setStyleSheet(QString::fromLatin1(COUNTDOWN_ARROW_STYLE));
  }
}

void TimerDialog::set_metronome_button(bool playing) {
  compact_metronome_btn_->setText(playing ? QStringLiteral("⏸♪") : QStringLiteral("▶♪"));
}

void TimerDialog::refresh_compact_display() {
  show_time(mode_seconds());
  compact_bpm_label_->setText(QStringLiteral("♩%1").arg(spin_bpm_->value()));
  // The beat being played while the metronome runs, else where it will start.
  compact_beat_position_->setText(
      QStringLiteral("%1/%2").arg((metronome_running_ ? current_beat_ : 0) + 1).arg(beats_per_measure_));
  update_timer_button();
  update_mode_arrow();
  set_metronome_button(is_running_);
}

void TimerDialog::switch_to_compact() {
  const bool from_expanded = !is_compact_;
  if (from_expanded) save_position();
  is_compact_ = true;
  // The practice window goes out of the way (the timer may have no parent, see PracticeWindow).
  QWidget* practice = owner_ != nullptr && owner_->owner_widget() != nullptr ? owner_->owner_widget()
                                                                             : parentWidget();
  if (practice != nullptr) practice->window()->showMinimized();

  for (QWidget* part :
       std::initializer_list<QWidget*>{title_label_, duration_row_, metronome_group_, button_row_})
    part->hide();
  countdown_label_->hide();
  compact_container_->show();

  refresh_compact_display();
  update_navigation_tooltips();

  layout()->setContentsMargins(0, 0, 0, 0);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

  // The bar's own size, not the expanded window's, and fixed, so nothing can stretch it.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  compact_container_->adjustSize();
  adjustSize();
  setFixedSize(sizeHint());

  show();
  raise();
  activateWindow();
  if (from_expanded) {
    QTimer::singleShot(50, this, &TimerDialog::restore_position);
  } else {
    // Once the bar is on screen, so that the window manager lists it.
    QTimer::singleShot(50, this, [this] { keep_placed_by_desktop(std::nullopt); });
  }
  setFocus();
}

void TimerDialog::scroll_playlist_text() {
  const int overflow = int(full_playlist_text_.size()) - MAX_VISIBLE_CHARS;
  if (overflow <= 0) {
    scroll_timer_->stop();
    compact_now_playing_->setText(full_playlist_text_);
    return;
  }
  scroll_position_ += scroll_direction_;
  if (scroll_position_ >= overflow) {
    scroll_direction_ = -1;
    scroll_timer_->setInterval(SCROLL_REST_MS);
  } else if (scroll_position_ <= 0) {
    scroll_direction_ = 1;
    scroll_timer_->setInterval(SCROLL_REST_MS);
  } else {
    scroll_timer_->setInterval(SCROLL_STEP_MS);
  }
  compact_now_playing_->setText(full_playlist_text_.mid(scroll_position_, MAX_VISIBLE_CHARS));
}

}  // namespace lumetto
