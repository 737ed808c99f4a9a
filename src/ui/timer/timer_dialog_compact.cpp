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

QPushButton* bar_button(const QString& text, const char* object_name, const QString& tooltip, QWidget* parent,
                        bool takes_focus = false) {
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

void TimerDialog::_build_compact_bar() {
  compact_container = new QWidget(this);
  compact_container->setObjectName(QStringLiteral("CompactTimerContainer"));
  // A plain QWidget draws no style-sheet background or border without this.
  compact_container->setAttribute(Qt::WA_StyledBackground);
  compact_container->setCursor(Qt::SizeAllCursor);
  compact_container->setMaximumWidth(450);
  auto* rows = new QVBoxLayout(compact_container);
  rows->setContentsMargins(6, 3, 6, 3);
  rows->setSpacing(2);

  // Top row: layout button, item name, notes.
  auto* top = new QHBoxLayout();
  top->setSpacing(4);
  compact_layout_btn = new QPushButton(QStringLiteral("💾"), compact_container);
  compact_layout_btn->setObjectName(QStringLiteral("WindowLayoutButton"));
  compact_layout_btn->setFixedSize(18, 18);
  compact_layout_btn->setAutoDefault(false);
  compact_layout_btn->setFocusPolicy(Qt::NoFocus);
  compact_layout_btn->setProperty("hasSnapshot", QStringLiteral("false"));
  compact_layout_btn->setToolTip(QStringLiteral("Save window layout"));
  top->addWidget(compact_layout_btn);

  compact_now_playing = new QLabel(full_playlist_text, compact_container);
  compact_now_playing->setObjectName(QStringLiteral("CompactNowPlaying"));
  compact_now_playing->setAlignment(Qt::AlignCenter);
  compact_now_playing->setMaximumHeight(18);
  top->addWidget(compact_now_playing, 1);

  compact_notes_btn = bar_button(QStringLiteral("🖊"), "CompactBtn", {}, compact_container);
  top->addWidget(compact_notes_btn);
  rows->addLayout(top);

  // Main row. Spacing is set item by item, because the gaps differ (6 px in general, 2 px between
  // the mode arrow and the time, 4 px before the tempo, 12 px before the navigation group).
  auto* main = new QHBoxLayout();
  main->setSpacing(0);

  compact_beat_indicator = new BeatIndicator(compact_container);
  compact_beat_indicator->setFixedSize(28, 28);
  main->addWidget(compact_beat_indicator);
  main->addSpacing(6);

  compact_beat_position = new QLabel(compact_container);
  compact_beat_position->setObjectName(QStringLiteral("BeatPosition"));
  compact_beat_position->setAlignment(Qt::AlignCenter);
  main->addWidget(compact_beat_position);
  main->addSpacing(6);

  compact_mode_arrow = new ClickableLabel({}, compact_container);
  compact_mode_arrow->setObjectName(QStringLiteral("CompactModeArrow"));
  compact_mode_arrow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  main->addWidget(compact_mode_arrow);
  main->addSpacing(2);

  compact_countdown = new ClickableLabel(format_time(_mode_seconds()), compact_container);
  compact_countdown->setObjectName(QStringLiteral("CompactCountdown"));
  compact_countdown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  compact_countdown->setToolTip(QStringLiteral("Click to edit duration"));
  main->addWidget(compact_countdown);
  main->addSpacing(6);
  main->addStretch(1);

  compact_timer_btn = bar_button(QStringLiteral("▶"), "CompactBtn", {}, compact_container);
  main->addWidget(compact_timer_btn);
  main->addSpacing(4);

  compact_bpm_label = new ClickableLabel(QStringLiteral("♩%1").arg(spin_bpm->value()), compact_container);
  compact_bpm_label->setObjectName(QStringLiteral("CompactBpmLabel"));
  compact_bpm_label->setToolTip(QStringLiteral("Click to edit BPM"));
  main->addWidget(compact_bpm_label);
  main->addSpacing(6);

  compact_metronome_btn = bar_button(QStringLiteral("▶♪"), "CompactBtn",
                                     QStringLiteral("Start/Stop Timer + Metronome"), compact_container);
  main->addWidget(compact_metronome_btn);
  main->addSpacing(12);

  compact_prev_btn = bar_button(QStringLiteral("⏮"), "CompactIconBtn",
                                QStringLiteral("Previous playlist item"), compact_container);
  compact_reset_btn =
      bar_button(QStringLiteral("↻"), "CompactIconBtn", QStringLiteral("Reset"), compact_container);
  compact_next_btn = bar_button(QStringLiteral("⏭"), "CompactIconBtn", QStringLiteral("Next playlist item"),
                                compact_container);
  compact_back_btn = bar_button(QStringLiteral("⬆"), "CompactIconBtn", QStringLiteral("Return to Playlist"),
                                compact_container);
  compact_volume_btn = bar_button(QStringLiteral("🔊"), "CompactIconBtn", QStringLiteral("Volume control"),
                                  compact_container, /*takes_focus=*/true);
  bool first = true;
  for (QPushButton* button : std::initializer_list<QPushButton*>{
           compact_prev_btn, compact_reset_btn, compact_next_btn, compact_back_btn, compact_volume_btn}) {
    if (!first) main->addSpacing(6);
    first = false;
    main->addWidget(button);
  }
  rows->addLayout(main);

  // Between the metronome group and the button row of the expanded form.
  auto* outer = static_cast<QVBoxLayout*>(layout());
  outer->insertWidget(outer->indexOf(button_row), compact_container);
  compact_container->hide();

  connect(compact_timer_btn, &QPushButton::clicked, this, [this] { _toggle_compact_timer(false); });
  connect(compact_metronome_btn, &QPushButton::clicked, this, [this] { _toggle_compact_timer(true); });
  connect(compact_reset_btn, &QPushButton::clicked, this, &TimerDialog::reset_timer);
  connect(compact_back_btn, &QPushButton::clicked, this, &TimerDialog::_switch_to_expanded);
  connect(compact_volume_btn, &QPushButton::clicked, this, &TimerDialog::_show_volume_popup);

  _update_beat_position_display();
  _update_timer_button();
  _update_mode_arrow();

  // A name too long for the bar slides along it, from the start, whether or not the bar is shown.
  if (full_playlist_text.size() > MAX_VISIBLE_CHARS) scroll_timer->start(SCROLL_STEP_MS);
}

void TimerDialog::_update_timer_button() {
  const bool stopwatch = timer_mode == QLatin1String(TIMER_MODE_STOPWATCH.data());
  compact_timer_btn->setText(is_running ? QStringLiteral("⏸") : QStringLiteral("▶"));
  compact_timer_btn->setToolTip(
      QStringLiteral("%1 %2").arg(is_running ? QStringLiteral("Pause") : QStringLiteral("Start"),
                                  stopwatch ? QStringLiteral("Stopwatch") : QStringLiteral("Countdown")));
}

void TimerDialog::_update_mode_arrow() {
  if (timer_mode == QLatin1String(TIMER_MODE_STOPWATCH.data())) {
    compact_mode_arrow->setText(QStringLiteral("▲"));
    compact_mode_arrow->setToolTip(QStringLiteral("Stopwatch mode — click to switch to Countdown"));
    compact_mode_arrow->setStyleSheet(QString::fromLatin1(STOPWATCH_ARROW_STYLE));
  } else {
    compact_mode_arrow->setText(QStringLiteral("▼"));
    compact_mode_arrow->setToolTip(QStringLiteral("Countdown mode — click to switch to Stopwatch"));
    compact_mode_arrow->setStyleSheet(QString::fromLatin1(COUNTDOWN_ARROW_STYLE));
  }
}

void TimerDialog::_set_metronome_button(bool playing) {
  compact_metronome_btn->setText(playing ? QStringLiteral("⏸♪") : QStringLiteral("▶♪"));
}

void TimerDialog::_refresh_compact_display() {
  _show_time(_mode_seconds());
  compact_bpm_label->setText(QStringLiteral("♩%1").arg(spin_bpm->value()));
  // The beat being played while the metronome runs, else where it will start.
  compact_beat_position->setText(
      QStringLiteral("%1/%2").arg((metronome_running ? current_beat : 0) + 1).arg(beats_per_measure));
  _update_timer_button();
  _update_mode_arrow();
  _set_metronome_button(is_running);
}

void TimerDialog::_switch_to_compact() {
  const bool from_expanded = !is_compact;
  if (from_expanded) _save_position();
  is_compact = true;
  // The practice window goes out of the way (the timer may have no parent, see PracticeWindow).
  QWidget* practice = owner_ != nullptr && owner_->owner_widget() != nullptr ? owner_->owner_widget()
                                                                             : parentWidget();
  if (practice != nullptr) practice->window()->showMinimized();

  for (QWidget* part :
       std::initializer_list<QWidget*>{title_label, duration_row, metronome_group, button_row})
    part->hide();
  countdown_label->hide();
  compact_container->show();

  _refresh_compact_display();
  _update_navigation_tooltips();

  layout()->setContentsMargins(0, 0, 0, 0);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

  // The bar's own size, not the expanded window's, and fixed, so nothing can stretch it.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  compact_container->adjustSize();
  adjustSize();
  setFixedSize(sizeHint());

  show();
  raise();
  activateWindow();
  if (from_expanded) {
    QTimer::singleShot(50, this, &TimerDialog::_restore_position);
  } else {
    // Once the bar is on screen, so that the window manager lists it.
    QTimer::singleShot(50, this, [this] { _keep_placed_by_desktop(std::nullopt); });
  }
  setFocus();
}

void TimerDialog::_scroll_playlist_text() {
  const int overflow = int(full_playlist_text.size()) - MAX_VISIBLE_CHARS;
  if (overflow <= 0) {
    scroll_timer->stop();
    compact_now_playing->setText(full_playlist_text);
    return;
  }
  scroll_position += scroll_direction;
  if (scroll_position >= overflow) {
    scroll_direction = -1;
    scroll_timer->setInterval(SCROLL_REST_MS);
  } else if (scroll_position <= 0) {
    scroll_direction = 1;
    scroll_timer->setInterval(SCROLL_REST_MS);
  } else {
    scroll_timer->setInterval(SCROLL_STEP_MS);
  }
  compact_now_playing->setText(full_playlist_text.mid(scroll_position, MAX_VISIBLE_CHARS));
}

}  // namespace lumetto
