// The practice window: its construction, menus and tool bar, the preferences it keeps, and what it
// does when it is shown and closed. The playlist and table handling live in
// practice_window_playlist.cpp, the control row and the window's own metronome in
// practice_window_metronome.cpp.

#include "ui/practice/practice_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <vector>

#include "audio/audio_output.h"
#include "audio/metronome_engine.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/shared_tables.h"
#include "core/version.h"
#include "ui/dialogs/settings_actions.h"
#include "ui/timer/bar_shortcuts.h"
#include "ui/help_menu.h"
#include "ui/journal/practice_journal_window.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_list_model.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/prompts.h"
#include "ui/style.h"
#include "ui/timer/timer_dialog.h"
#include "ui/update_notice.h"
#include "window_management/manager.h"

namespace lumetto {

namespace {

QLabel* new_label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

PracticeWindow::PracticeWindow(Store& store, WindowManager* window_manager,
                               std::shared_ptr<AudioOutput> audio_output, QWidget* parent)
    : QMainWindow(parent),
      wm(window_manager != nullptr ? window_manager : &get_manager()),
      settings(prefs::open(prefs::group::PRACTICE_WINDOW)),
      store_(store),
      timer_audio_output_(audio_output),
      choices_(store, *settings) {
  setWindowTitle(QStringLiteral("Lumetto - Practice Session"));
  launch_seams = _default_launch_seams();
  resize(INITIAL_WIDTH, INITIAL_HEIGHT);

  _build_menus();

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  apply_standard_margins(layout);
  setCentralWidget(central);

  _build_toolbar();

  splitter = new QSplitter(Qt::Horizontal, central);
  splitter->addWidget(_build_playlists_box());
  splitter->addWidget(_build_items_box());
  splitter->addWidget(_build_notes_box());
  splitter->setSizes({200, 480, 320});
  layout->addWidget(splitter, 2);
  layout->addWidget(_build_control_row(), 0);

  _setup_metronome(std::move(audio_output));
  _load_last_playlist();
}

PracticeWindow::~PracticeWindow() {
  // A wait still under way ends here, and the timer goes while this window can still hear of it.
  ++_restore_cancel_token;
  // The library window it made knows this one to the end.
  made_library_window_.reset();
  for (const QPointer<TimerDialog>& made : made_timers_) delete made.data();
  // The engine's stream calls back into it until stopped.
  if (_metro_engine) _metro_engine->stop();
}

BarShortcuts& PracticeWindow::bar_shortcuts() {
  if (!bar_shortcuts_) bar_shortcuts_ = std::make_unique<BarShortcuts>();
  return *bar_shortcuts_;
}

void PracticeWindow::set_bar_shortcuts(std::unique_ptr<BarShortcuts> shortcuts) {
  bar_shortcuts_ = std::move(shortcuts);
  if (timer_dialog && bar_shortcuts_) bar_shortcuts_->attach(timer_dialog);
}

// ---------------------------------------------------------------------------------------------------
// Building

void PracticeWindow::_build_menus() {
  QMenu* preferences_menu = menuBar()->addMenu(QStringLiteral("Preferences"));
  preferences_action = preferences_menu->addAction(QStringLiteral("Preferences…"));
  preferences_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
  preferences_action->setMenuRole(QAction::PreferencesRole);
  connect(preferences_action, &QAction::triggered, this, [this] { show_settings(*this); });

  journal_action =
      menuBar()->addMenu(QStringLiteral("Practice"))->addAction(QStringLiteral("Practice Journal"));
  journal_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
  connect(journal_action, &QAction::triggered, this, [this] { open_practice_journal(store_, this); });

  build_help_menu(
      this,
      [this] {
        if (LibraryWindow* library = _library_window()) library->_show_quick_start();
      },
      [this] { _check_for_updates(); });
}

void PracticeWindow::_build_toolbar() {
  toolbar = add_main_toolbar(this);

  start_practice_action =
      toolbar->addAction(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Start Practice"));
  start_practice_button = qobject_cast<QToolButton*>(toolbar->widgetForAction(start_practice_action));
  start_practice_button->setObjectName(QStringLiteral("NavButton"));
  start_practice_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  start_practice_button->setToolTip(QStringLiteral("Start the playlist from the selected item"));
  connect(start_practice_action, &QAction::triggered, this, [this] { _on_start_practice_click(); });

  add_toolbar_spacer(toolbar);
  toolbar->addSeparator();
  library_action = toolbar->addAction(QStringLiteral("Library"));
  library_button = qobject_cast<QToolButton*>(toolbar->widgetForAction(library_action));
  library_button->setObjectName(QStringLiteral("NavButton"));
  // Switching needs the linked library window (start-up links it).
  library_action->setEnabled(false);
  connect(library_action, &QAction::triggered, this, [this] { _switch_to_library(); });
}

QWidget* PracticeWindow::_build_playlists_box() {
  auto* box = new QGroupBox(QStringLiteral("Playlists"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  playlist_list = new QListWidget(box);
  playlist_list->setAlternatingRowColors(true);
  playlist_list->setSelectionMode(QAbstractItemView::SingleSelection);
  playlist_list->setDragDropMode(QAbstractItemView::InternalMove);
  playlist_list->setDefaultDropAction(Qt::MoveAction);
  layout->addWidget(playlist_list);
  connect(playlist_list, &QListWidget::currentRowChanged, this, &PracticeWindow::_on_playlist_row_changed);
  // A drag within the list moves the row in the list's own model.
  connect(playlist_list->model(), &QAbstractItemModel::rowsMoved, this,
          [this] { _on_playlists_reordered(); });
  return box;
}

QWidget* PracticeWindow::_build_items_box() {
  auto* box = new QGroupBox(QStringLiteral("Playlist Items"));
  auto* layout = new QVBoxLayout(box);
  pl_items_model = new PracticePlaylistModel(store_, this);
  pl_items_view = new QTableView(box);
  pl_items_view->setModel(pl_items_model);
  pl_items_view->setAlternatingRowColors(true);
  pl_items_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  pl_items_view->setSelectionMode(QAbstractItemView::SingleSelection);
  // A double click starts practice; only the edit key opens a cell for editing.
  pl_items_view->setEditTriggers(QAbstractItemView::EditKeyPressed);
  pl_items_view->setMouseTracking(true);
  pl_items_view->viewport()->setMouseTracking(true);
  pl_items_view->setIconSize(QSize(16, 16));
  pl_items_view->verticalHeader()->hide();
  QHeaderView* header = pl_items_view->horizontalHeader();
  header->setMinimumSectionSize(40);
  header->setStretchLastSection(false);
  header->resizeSection(PracticePlaylistModel::NAME_COLUMN, 220);
  header->setSectionResizeMode(PracticePlaylistModel::NAME_COLUMN, QHeaderView::Stretch);
  header->setSectionResizeMode(PracticePlaylistModel::TIME_COLUMN, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(PracticePlaylistModel::BPM_COLUMN, QHeaderView::ResizeToContents);
  // Minutes and tempo are a few digits: sizing them by the rows in view spares measuring every row
  // of a long playlist on each load.
  header->setResizeContentsPrecision(0);
  pl_items_view->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(pl_items_view);

  total_time_label = new QLabel(QStringLiteral("Total Time: 0 min"), box);
  total_time_label->setObjectName(QStringLiteral("TotalTimeLabel"));
  total_time_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(total_time_label);

  connect(pl_items_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) _on_item_row_changed(current.row());
          });
  connect(pl_items_view, &QTableView::doubleClicked, this, &PracticeWindow::_on_playlist_item_double_clicked);
  connect(pl_items_view, &QTableView::customContextMenuRequested, this,
          &PracticeWindow::_show_items_context_menu);
  return box;
}

QWidget* PracticeWindow::_build_notes_box() {
  auto* box = new QGroupBox(QStringLiteral("Notes"));
  auto* layout = new QVBoxLayout(box);
  notes_edit = new QPlainTextEdit(box);
  notes_edit->setObjectName(QStringLiteral("NotesEditor"));
  notes_edit->setPlaceholderText(QStringLiteral("Add notes for this practice item..."));
  layout->addWidget(notes_edit);
  connect(notes_edit, &QPlainTextEdit::textChanged, this, &PracticeWindow::_on_notes_changed);
  return box;
}

QWidget* PracticeWindow::_build_control_row() {
  auto* row = new QWidget;
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->setSpacing(15);

  auto* timer_box = new QGroupBox(QStringLiteral("Timer"), row);
  auto* timer_layout = new QHBoxLayout(timer_box);
  timer_layout->setSpacing(8);
  timer_layout->setContentsMargins(8, 8, 8, 8);
  timer_layout->addWidget(new_label(QStringLiteral("Duration:"), timer_box));
  spin_duration = new QSpinBox(timer_box);
  spin_duration->setRange(MINUTES_BOX_MIN, MINUTES_BOX_MAX);
  spin_duration->setValue(PANEL_DEFAULT_MINUTES);
  spin_duration->setSuffix(QStringLiteral(" min"));
  timer_layout->addWidget(spin_duration);
  timer_layout->addStretch(1);
  row_layout->addWidget(timer_box, 1);

  auto* metro_box = new QGroupBox(QStringLiteral("Metronome"), row);
  auto* metro_layout = new QHBoxLayout(metro_box);
  metro_layout->setSpacing(12);
  metro_layout->setContentsMargins(8, 8, 8, 8);
  metro_layout->addWidget(new_label(QStringLiteral("BPM:"), metro_box));
  spin_bpm = new QSpinBox(metro_box);
  spin_bpm->setRange(BPM_BOX_MIN, BPM_BOX_MAX);
  spin_bpm->setValue(BPM_BOX_INITIAL);
  metro_layout->addWidget(spin_bpm);
  metro_layout->addSpacing(10);
  metro_layout->addWidget(new_label(QStringLiteral("Time Sig:"), metro_box));
  combo_time_signature = new QComboBox(metro_box);
  for (std::string_view signature : TIME_SIGNATURES)
    combo_time_signature->addItem(QString::fromUtf8(signature));
  combo_time_signature->setCurrentText(QString::fromUtf8(DEFAULT_TIME_SIGNATURE));
  metro_layout->addWidget(combo_time_signature);
  metro_layout->addSpacing(10);
  metro_layout->addWidget(new_label(QStringLiteral("Division:"), metro_box));
  combo_subdivision = new QComboBox(metro_box);
  for (std::string_view label : SUBDIVISION_DISPLAY_LABELS)
    combo_subdivision->addItem(QString::fromUtf8(label));
  metro_layout->addWidget(combo_subdivision);
  metro_layout->addSpacing(10);

  btn_metro_play = new QPushButton(QStringLiteral("▶"), metro_box);
  btn_metro_play->setObjectName(QStringLiteral("MetronomePlayBtn"));
  btn_metro_play->setToolTip(QStringLiteral("Start/Stop Metronome"));
  btn_metro_play->setFixedWidth(36);
  btn_metro_play->setFocusPolicy(Qt::NoFocus);
  btn_metro_play->setProperty("playing", QStringLiteral("false"));
  metro_layout->addWidget(btn_metro_play);
  metro_layout->addSpacing(6);

  auto* volume_column = new QVBoxLayout;
  volume_column->setSpacing(2);
  volume_column->addWidget(new_label(QStringLiteral("Volume:"), metro_box));
  auto* volume_row = new QHBoxLayout;
  volume_slider = new QSlider(Qt::Horizontal, metro_box);
  volume_slider->setRange(0, 100);
  volume_slider->setValue(INITIAL_VOLUME);
  volume_slider->setFixedWidth(100);
  volume_row->addWidget(volume_slider);
  volume_percent = new QLabel(QStringLiteral("%1%").arg(INITIAL_VOLUME), metro_box);
  volume_percent->setObjectName(QStringLiteral("VolumePercent"));
  volume_percent->setFixedWidth(35);
  volume_row->addWidget(volume_percent);
  volume_column->addLayout(volume_row);
  metro_layout->addLayout(volume_column);
  metro_layout->addSpacing(6);

  btn_metro_save = new QPushButton(QStringLiteral("Save"), metro_box);
  btn_metro_save->setObjectName(QStringLiteral("MetronomeSaveBtn"));
  btn_metro_save->setProperty("dirty", QStringLiteral("false"));
  btn_metro_save->setToolTip(QStringLiteral("Save metronome settings for this item"));
  btn_metro_save->setFocusPolicy(Qt::NoFocus);
  metro_layout->addWidget(btn_metro_save);
  metro_layout->addStretch(1);
  row_layout->addWidget(metro_box, 2);

  connect(spin_duration, &QSpinBox::valueChanged, this, &PracticeWindow::_on_duration_changed);
  connect(spin_bpm, &QSpinBox::valueChanged, this, &PracticeWindow::_on_bpm_changed);
  connect(combo_time_signature, &QComboBox::currentTextChanged, this,
          &PracticeWindow::_on_time_signature_changed);
  connect(combo_subdivision, &QComboBox::currentTextChanged, this, &PracticeWindow::_on_subdivision_changed);
  connect(btn_metro_play, &QPushButton::clicked, this, [this] { _toggle_metronome(); });
  connect(volume_slider, &QSlider::valueChanged, this, &PracticeWindow::_on_volume_changed);
  connect(btn_metro_save, &QPushButton::clicked, this, [this] { _on_metronome_save(); });
  return row;
}

// ---------------------------------------------------------------------------------------------------
// Practice

void PracticeWindow::_cleanup_practice_apps() {
  if (!prefs::read(*settings, prefs::desktop_cleanup_enabled) || last_opened_apps.empty()) return;
  const std::vector<std::string> apps(last_opened_apps.begin(), last_opened_apps.end());
  try {
    wm->cleanup_previous_item(apps, CLEANUP_TIMEOUT_SEC);
  } catch (const NotSupportedError&) {
    // This desktop cannot close applications for us; they stay open.
  } catch (const std::exception& error) {
    console_print(std::string("Could not close the previous item's applications: ") + error.what());
  }
  last_opened_apps.clear();
}

void PracticeWindow::_warn_library_read_only() {
  prompts().warning(this, QStringLiteral("Read-Only Library"),
                    QString::fromStdString(read_only_library_notice(store_.db_path())));
}

LibraryWindow* PracticeWindow::_library_window() {
  if (library_window == nullptr && make_library_window) {
    made_library_window_ = make_library_window();
    make_library_window = nullptr;
    library_window = made_library_window_.get();
  }
  return library_window;
}

void PracticeWindow::_switch_to_library() {
  if (_library_window() == nullptr) return;
  if (current_playlist_id) {
    const auto& playlists = library_window->playlist_model->playlists();
    for (int row = 0; row < static_cast<int>(playlists.size()); ++row) {
      if (playlists[static_cast<std::size_t>(row)].id != *current_playlist_id) continue;
      library_window->playlist_list->setCurrentIndex(library_window->playlist_model->index(row));
      library_window->_load_playlist(playlists[static_cast<std::size_t>(row)]);
      break;
    }
  }
  showMinimized();
  library_window->show();
  library_window->raise();
  library_window->activateWindow();
}

void PracticeWindow::_check_for_updates() { check_for_updates_now(QString::fromUtf8(APP_VERSION), this); }

// ---------------------------------------------------------------------------------------------------
// The timer window's owner

void PracticeWindow::refresh_playlist_table() { refresh_current_playlist(); }

void PracticeWindow::show_practice_window() {
  showNormal();
  raise();
  activateWindow();
}

// ---------------------------------------------------------------------------------------------------
// Window events

void PracticeWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only when the program shows the window: coming back from minimised must not undo the moves the
  // user made since the last start.
  if (!event->spontaneous()) {
    if (const auto geometry = prefs::read(*settings, prefs::practice_window_geometry)) {
      restoreGeometry(*geometry);
    } else {
      center_on_screen(this);
    }
    ensure_geometry_on_screen(this, INITIAL_WIDTH, INITIAL_HEIGHT);
    if (const auto state = prefs::read(*settings, prefs::practice_splitter_state))
      splitter->restoreState(*state);
  }
  // The library window may have changed the playlists meanwhile.
  _populate_playlists();
}

void PracticeWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // The library scan waits until the window's first picture is done (see application_choices).
  if (!choices_.scanned() && !library_scan_scheduled_) {
    library_scan_scheduled_ = true;
    QTimer::singleShot(0, this, [this] { choices_.ensure_scanned(); });
  }
}

void PracticeWindow::closeEvent(QCloseEvent* event) {
  settings->setValue(prefs::practice_window_geometry.name, saveGeometry());
  settings->setValue(prefs::practice_splitter_state.name, splitter->saveState());
  settings->sync();
  if (library_window != nullptr && library_window->isVisible()) library_window->hide();
  _cleanup_practice_apps();
  _stop_metronome();
  if (timer_dialog) timer_dialog->close();
  event->accept();
  QCoreApplication::quit();
}

void PracticeWindow::enterEvent(QEnterEvent* event) {
  QMainWindow::enterEvent(event);
  // Tooltips and buttons respond at once even while the practice material has the focus.
  activateWindow();
}

void PracticeWindow::_show_error(const QString& title, const std::exception& error) {
  prompts().critical(this, title,
                     QStringLiteral("An error occurred:\n%1").arg(QString::fromUtf8(error.what())));
}

}  // namespace lumetto
