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
#include "ui/dialogs/practice_controls.h"
#include "ui/dialogs/settings_actions.h"
#include "ui/help_menu.h"
#include "ui/journal/practice_journal_window.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_list_model.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/prompts.h"
#include "ui/style.h"
#include "ui/timer/bar_shortcuts.h"
#include "ui/timer/timer_dialog.h"
#include "ui/update_notice.h"
#include "window_management/manager.h"

namespace lumetto {

PracticeWindow::PracticeWindow(Store& store, WindowManager* window_manager,
                               std::shared_ptr<AudioOutput> audio_output, QWidget* parent)
    : QMainWindow(parent),
      wm_(window_manager != nullptr ? window_manager : &get_manager()),
      settings_(prefs::open(prefs::group::PRACTICE_WINDOW)),
      store_(store),
      timer_audio_output_(audio_output),
      choices_(store, *settings_) {
  setWindowTitle(QStringLiteral("Lumetto - Practice Session"));
  launch_seams_ = default_launch_seams();
  resize(INITIAL_WIDTH, INITIAL_HEIGHT);

  build_menus();

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  apply_standard_margins(layout);
  setCentralWidget(central);

  build_toolbar();

  splitter_ = new QSplitter(Qt::Horizontal, central);
  splitter_->setObjectName(QStringLiteral("PracticeSplitter"));
  splitter_->addWidget(build_playlists_box());
  splitter_->addWidget(build_items_box());
  splitter_->addWidget(build_notes_box());
  splitter_->setSizes({200, 480, 320});
  layout->addWidget(splitter_, 2);
  layout->addWidget(build_control_row(), 0);

  setup_metronome(std::move(audio_output));
  load_last_playlist();
}

PracticeWindow::~PracticeWindow() {
  // A wait still under way ends here, and the timer goes while this window can still hear of it.
  ++restore_cancel_token_;
  // The library window it made knows this one to the end.
  made_library_window_.reset();
  for (const QPointer<TimerDialog>& made : made_timers_) delete made.data();
  // The engine's stream calls back into it until stopped.
  if (metronome_engine_) metronome_engine_->stop();
}

TimerDialog* PracticeWindow::timer_dialog() const { return timer_dialog_.data(); }

void PracticeWindow::attach_timer(TimerDialog* timer, std::optional<std::set<std::string>> opened_apps) {
  timer_dialog_ = timer;
  if (opened_apps) last_opened_apps_ = std::move(*opened_apps);
}

BarShortcuts& PracticeWindow::bar_shortcuts() {
  if (!bar_shortcuts_) bar_shortcuts_ = std::make_unique<BarShortcuts>();
  return *bar_shortcuts_;
}

void PracticeWindow::set_bar_shortcuts(std::unique_ptr<BarShortcuts> shortcuts) {
  bar_shortcuts_ = std::move(shortcuts);
  if (timer_dialog_ && bar_shortcuts_) bar_shortcuts_->attach(timer_dialog_);
}

// ---------------------------------------------------------------------------------------------------
// Building

void PracticeWindow::build_menus() {
  QMenu* preferences_menu = menuBar()->addMenu(QStringLiteral("Preferences"));
  preferences_action_ = preferences_menu->addAction(QStringLiteral("Preferences…"));
  preferences_action_->setObjectName(QStringLiteral("PreferencesAction"));
  preferences_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
  preferences_action_->setMenuRole(QAction::PreferencesRole);
  connect(preferences_action_, &QAction::triggered, this, [this] { show_settings(*this); });

  journal_action_ =
      menuBar()->addMenu(QStringLiteral("Practice"))->addAction(QStringLiteral("Practice Journal"));
  journal_action_->setObjectName(QStringLiteral("JournalAction"));
  journal_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
  connect(journal_action_, &QAction::triggered, this, [this] { open_practice_journal(store_, this); });

  build_help_menu(
      this,
      [this] {
        if (LibraryWindow* library = library_window()) library->show_quick_start();
      },
      [this] { check_for_updates(); });
}

void PracticeWindow::build_toolbar() {
  toolbar_ = add_main_toolbar(this);

  start_practice_action_ =
      toolbar_->addAction(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Start Practice"));
  start_practice_action_->setObjectName(QStringLiteral("StartPracticeAction"));
  start_practice_button_ = qobject_cast<QToolButton*>(toolbar_->widgetForAction(start_practice_action_));
  start_practice_button_->setObjectName(QStringLiteral("NavButton"));
  start_practice_button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  start_practice_button_->setToolTip(QStringLiteral("Start the playlist from the selected item"));
  connect(start_practice_action_, &QAction::triggered, this, [this] { on_start_practice_click(); });

  add_toolbar_spacer(toolbar_);
  toolbar_->addSeparator();
  library_action_ = toolbar_->addAction(QStringLiteral("Library"));
  library_action_->setObjectName(QStringLiteral("LibraryAction"));
  library_button_ = qobject_cast<QToolButton*>(toolbar_->widgetForAction(library_action_));
  library_button_->setObjectName(QStringLiteral("NavButton"));
  // Switching needs the linked library window (start-up links it).
  library_action_->setEnabled(false);
  connect(library_action_, &QAction::triggered, this, [this] { switch_to_library(); });
}

QWidget* PracticeWindow::build_playlists_box() {
  auto* box = new QGroupBox(QStringLiteral("Playlists"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  playlist_list_ = new QListWidget(box);
  playlist_list_->setObjectName(QStringLiteral("PlaylistList"));
  playlist_list_->setAlternatingRowColors(true);
  playlist_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  playlist_list_->setDragDropMode(QAbstractItemView::InternalMove);
  playlist_list_->setDefaultDropAction(Qt::MoveAction);
  layout->addWidget(playlist_list_);
  connect(playlist_list_, &QListWidget::currentRowChanged, this, &PracticeWindow::on_playlist_row_changed);
  // A drag within the list moves the row in the list's own model.
  connect(playlist_list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this] { on_playlists_reordered(); });
  return box;
}

QWidget* PracticeWindow::build_items_box() {
  auto* box = new QGroupBox(QStringLiteral("Playlist Items"));
  auto* layout = new QVBoxLayout(box);
  pl_items_model_ = new PracticePlaylistModel(store_, this);
  pl_items_model_->setObjectName(QStringLiteral("PlaylistItemsModel"));
  pl_items_view_ = new QTableView(box);
  pl_items_view_->setObjectName(QStringLiteral("PlaylistItemsView"));
  pl_items_view_->setModel(pl_items_model_);
  pl_items_view_->setAlternatingRowColors(true);
  pl_items_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  pl_items_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A double click starts practice; only the edit key opens a cell for editing.
  pl_items_view_->setEditTriggers(QAbstractItemView::EditKeyPressed);
  pl_items_view_->setMouseTracking(true);
  pl_items_view_->viewport()->setMouseTracking(true);
  pl_items_view_->setIconSize(QSize(16, 16));
  pl_items_view_->verticalHeader()->hide();
  QHeaderView* header = pl_items_view_->horizontalHeader();
  header->setMinimumSectionSize(40);
  header->setStretchLastSection(false);
  header->resizeSection(PracticePlaylistModel::NAME_COLUMN, 220);
  header->setSectionResizeMode(PracticePlaylistModel::NAME_COLUMN, QHeaderView::Stretch);
  header->setSectionResizeMode(PracticePlaylistModel::TIME_COLUMN, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(PracticePlaylistModel::BPM_COLUMN, QHeaderView::ResizeToContents);
  // Minutes and tempo are a few digits: sizing them by the rows in view spares measuring every row
  // of a long playlist on each load.
  header->setResizeContentsPrecision(0);
  pl_items_view_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(pl_items_view_);

  total_time_label_ = new QLabel(QStringLiteral("Total Time: 0 min"), box);
  total_time_label_->setObjectName(QStringLiteral("TotalTimeLabel"));
  total_time_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(total_time_label_);

  connect(pl_items_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) on_item_row_changed(current.row());
          });
  connect(pl_items_view_, &QTableView::doubleClicked, this, &PracticeWindow::on_playlist_item_double_clicked);
  connect(pl_items_view_, &QTableView::customContextMenuRequested, this,
          &PracticeWindow::show_items_context_menu);
  return box;
}

QWidget* PracticeWindow::build_notes_box() {
  auto* box = new QGroupBox(QStringLiteral("Notes"));
  auto* layout = new QVBoxLayout(box);
  notes_edit_ = new QPlainTextEdit(box);
  notes_edit_->setObjectName(QStringLiteral("NotesEditor"));
  notes_edit_->setPlaceholderText(QStringLiteral("Add notes for this practice item..."));
  layout->addWidget(notes_edit_);
  connect(notes_edit_, &QPlainTextEdit::textChanged, this, &PracticeWindow::on_notes_changed);
  return box;
}

QWidget* PracticeWindow::build_control_row() {
  controls_ = new PracticeControlsRow({.player = true, .volume = INITIAL_VOLUME}, PANEL_DEFAULT_MINUTES,
                                      BPM_BOX_INITIAL);
  controls_->minutes()->setObjectName(QStringLiteral("PracticeMinutes"));
  controls_->bpm()->setObjectName(QStringLiteral("PracticeBpm"));
  controls_->time_signature()->setObjectName(QStringLiteral("PracticeTimeSignature"));
  controls_->subdivision()->setObjectName(QStringLiteral("PracticeSubdivision"));
  controls_->volume()->setObjectName(QStringLiteral("PracticeVolume"));

  connect(controls_->minutes(), &QSpinBox::valueChanged, this, &PracticeWindow::on_duration_changed);
  connect(controls_->bpm(), &QSpinBox::valueChanged, this, &PracticeWindow::on_bpm_changed);
  connect(controls_->time_signature(), &QComboBox::currentTextChanged, this,
          &PracticeWindow::on_time_signature_changed);
  connect(controls_->subdivision(), &QComboBox::currentTextChanged, this,
          &PracticeWindow::on_subdivision_changed);
  connect(controls_->play_button(), &QPushButton::clicked, this, [this] { toggle_metronome(); });
  connect(controls_->volume(), &QSlider::valueChanged, this, &PracticeWindow::on_volume_changed);
  connect(controls_->save_button(), &QPushButton::clicked, this, [this] { on_metronome_save(); });
  return controls_;
}

// ---------------------------------------------------------------------------------------------------
// Practice

void PracticeWindow::cleanup_practice_apps() {
  if (!prefs::read(*settings_, prefs::desktop_cleanup_enabled) || last_opened_apps_.empty()) return;
  const std::vector<std::string> apps(last_opened_apps_.begin(), last_opened_apps_.end());
  try {
    wm_->cleanup_previous_item(apps, CLEANUP_TIMEOUT_SEC);
  } catch (const NotSupportedError&) {
    // This desktop cannot close applications for us; they stay open.
  } catch (const std::exception& error) {
    console_print(std::string("Could not close the previous item's applications: ") + error.what());
  }
  last_opened_apps_.clear();
}

void PracticeWindow::warn_library_read_only() {
  prompts().warning(this, QStringLiteral("Read-Only Library"),
                    QString::fromStdString(read_only_library_notice(store_.db_path())));
}

void PracticeWindow::set_library_window_maker(std::function<std::unique_ptr<LibraryWindow>()> make) {
  make_library_window_ = std::move(make);
}

LibraryWindow* PracticeWindow::library_window() {
  if (library_window_ == nullptr && make_library_window_) {
    made_library_window_ = make_library_window_();
    make_library_window_ = nullptr;
    library_window_ = made_library_window_.get();
  }
  return library_window_;
}

void PracticeWindow::switch_to_library() {
  if (library_window() == nullptr) return;
  if (current_playlist_id_) library_window_->select_playlist(*current_playlist_id_);
  showMinimized();
  library_window_->show();
  library_window_->raise();
  library_window_->activateWindow();
}

void PracticeWindow::check_for_updates() { check_for_updates_now(QString::fromUtf8(APP_VERSION), this); }

// ---------------------------------------------------------------------------------------------------
// The timer window's owner

void PracticeWindow::refresh_playlist_table() { refresh_current_playlist(); }

void PracticeWindow::show_practice_window() {
  ++step_aside_generation_;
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
    if (const auto geometry = prefs::read(*settings_, prefs::practice_window_geometry)) {
      restoreGeometry(*geometry);
    } else {
      center_on_screen(this);
    }
    ensure_geometry_on_screen(this, INITIAL_WIDTH, INITIAL_HEIGHT);
    if (const auto state = prefs::read(*settings_, prefs::practice_splitter_state))
      splitter_->restoreState(*state);
  }
  // The library window may have changed the playlists meanwhile.
  populate_playlists();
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
  settings_->setValue(prefs::practice_window_geometry.name, saveGeometry());
  settings_->setValue(prefs::practice_splitter_state.name, splitter_->saveState());
  settings_->sync();
  if (library_window_ != nullptr && library_window_->isVisible()) library_window_->hide();
  cleanup_practice_apps();
  stop_metronome();
  if (timer_dialog_) timer_dialog_->close();
  event->accept();
  QCoreApplication::quit();
}

void PracticeWindow::enterEvent(QEnterEvent* event) {
  QMainWindow::enterEvent(event);
  // Tooltips and buttons respond at once even while the practice material has the focus.
  activateWindow();
}

void PracticeWindow::show_error(const QString& title, const std::exception& error) {
  prompts().critical(this, title,
                     QStringLiteral("An error occurred:\n%1").arg(QString::fromUtf8(error.what())));
}

}  // namespace lumetto
