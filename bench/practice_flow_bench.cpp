// The practice flow with real programs on a live X server (bench.sh starts Xvfb + openbox): an entry of
// a score (mupdf) and a recording (mpv) whose layout was saved, launched from the practice window with
// both programs closed, as a musician starts a session.
//  - layout_after_settle: from the moment the last program's windows stop changing (their titles and
//    which windows there are, watched every 2 ms from a connection of the benchmark's own) to the moment
//    every window stands at its saved place. No delays are configured, so this is what the wait itself
//    costs once the programs are ready. Reference: one poll interval plus twice the bare restore of the
//    same windows by the X11 manager alone (displaced the same way, restored with restore_snapshot).
//    Run with the default two stable polls and with one: a program counts as settled once its windows
//    look the same on that many polls in a row, so the first poll that sees the settled windows comes
//    up to one interval after they settled, and each further stable poll adds one interval.
//  - whole_launch: from pressing Start Practice to the layout restored, with the delays a musician would
//    keep (a global delay of 1 s and 1 s for each program). Reference: the configured delays, the global
//    one plus the longest program's own (those run side by side): the least the waiting can cost.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/database/store.h"
#include "core/preferences.h"
#include "core/shared_tables.h"
#include "support/bench_main.h"
#include "support/generated_media.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_window.h"
#include "ui/style.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

bool bench_needs_widgets() { return true; }

namespace {

using namespace lumetto;
using Clock = std::chrono::steady_clock;
using desktop::Rect;
using desktop::WindowHandle;

// The watcher reads the display from its own thread on its own connection.
const bool xlib_threads = XInitThreads() != 0;

constexpr int POLL_MS = 500;  // the program's default poll interval
constexpr double GLOBAL_DELAY_SEC = 1.0;
constexpr double PROGRAM_DELAY_SEC = 1.0;

bool is_score(const std::string& title) { return title.starts_with("score.pdf"); }
bool is_take(const std::string& title) { return title.find("take.wav") != std::string::npos; }

int frame_error(const Rect& a, const Rect& b) {
  return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                   std::abs(a.bottom - b.bottom)});
}

// Watches the two programs' windows: when their titles (or which windows there are) last changed, and
// when both first stood within 2 px of their saved places.
class Watcher {
 public:
  Watcher(Rect score, Rect take) : score_(score), take_(take), thread_([this] { run(); }) {}
  ~Watcher() {
    stop_ = true;
    thread_.join();
  }
  bool placed() const { return placed_; }
  // Time from the last change of the windows before they were placed, to their being placed.
  Clock::duration settle_to_placed() const {
    std::lock_guard lock(mutex_);
    return placed_at_ - changed_at_;
  }
  Clock::time_point placed_at() const {
    std::lock_guard lock(mutex_);
    return placed_at_;
  }

 private:
  void run() {
    auto x = desktop::X11Desktop::connect();
    if (!x) return;
    std::vector<std::pair<WindowHandle, std::string>> last;
    while (!stop_ && !placed_) {
      std::vector<std::pair<WindowHandle, std::string>> now;
      std::optional<Rect> score;
      std::optional<Rect> take;
      try {
        for (const auto w : x->top_level_windows()) {
          const std::string title = x->window_text(w);
          if (!is_score(title) && !is_take(title)) continue;
          now.emplace_back(w, title);
          if (!x->is_visible(w)) continue;
          if (is_score(title)) score = x->window_rect(w);
          if (is_take(title)) take = x->window_rect(w);
        }
      } catch (const std::exception&) {
        // A window that went away between two questions: look again.
      }
      std::sort(now.begin(), now.end());
      const auto at = Clock::now();
      {
        std::lock_guard lock(mutex_);
        if (now != last) changed_at_ = at;
        if (score && take && frame_error(*score, score_) <= 2 && frame_error(*take, take_) <= 2) {
          placed_at_ = at;
          placed_ = true;
        }
      }
      last = std::move(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  const Rect score_;
  const Rect take_;
  mutable std::mutex mutex_;
  Clock::time_point changed_at_ = Clock::now();
  Clock::time_point placed_at_{};
  std::atomic<bool> placed_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs the event loop until `done` or `seconds` have passed; false on the time-out.
bool spin_until(const std::function<bool()>& done, int seconds = 30) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  QEventLoop loop;
  QTimer check;
  check.setInterval(2);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || Clock::now() > deadline) loop.quit();
  });
  check.start();
  if (!done()) loop.exec();
  return done();
}

bool progress_visible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QProgressDialog*>(w) != nullptr && w->isVisible()) return true;
  }
  return false;
}

struct Fixture {
  QTemporaryDir home;
  std::unique_ptr<desktop::X11Desktop> desktop = desktop::X11Desktop::connect();
  std::unique_ptr<WindowsWindowManager> manager;
  std::unique_ptr<Store> store;
  std::unique_ptr<PracticeWindow> window;
  WindowLayout layout;
  Rect score_saved{};
  Rect take_saved{};
  std::string error;

  Fixture() {
    if (!desktop) {
      error = "no X display with a window manager";
      return;
    }
    // Our own preferences and the programs' own settings stay in the benchmark's folder.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + "/.config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + "/.config");
    apply_app_style(*qApp);

    const std::string score = write("score.pdf", testing::pdf_with_pages(2));
    const std::string take = write("take.wav", testing::recording_wav(120));
    store = std::make_unique<Store>(home.filePath("library.sqlite3").toStdString());
    const auto assets = store->add_assets({score, take});
    const auto etude = store->create_collection("Etude in A", {assets.at(0).id, assets.at(1).id});
    const auto playlist = store->create_playlist("Today").id;
    store->add_to_playlist(playlist, {etude.id}, std::string(ITEM_TYPE_COLLECTION));

    manager = std::make_unique<WindowsWindowManager>(*desktop, &pause_with_event_loop);
    window = std::make_unique<PracticeWindow>(*store, manager.get(), nullptr);
    window->application_choices().set_locked_apps({{".pdf", "mupdf"}, {".wav", "mpv"}});
    window->show();
    window->load_playlist(playlist);
    window->findChild<QTableView*>(QStringLiteral("PlaylistItemsView"))
        ->setCurrentIndex(
            window->findChild<PracticePlaylistModel*>(QStringLiteral("PlaylistItemsModel"))->index(0, 0));
    configure(0.0, 0.0);

    // The musician's arrangement: both programs opened once, placed, and the layout saved.
    window->on_start_practice_click();
    if (!spin_until([&] { return score_window() && take_window() && !progress_visible(); })) {
      error = "mupdf and mpv did not open";
      return;
    }
    place(*score_window(), {40, 40, 700, 900});
    place(*take_window(), {760, 40, 1400, 480});
    spin_until([] { return false; }, 1);
    score_saved = *desktop->window_rect(*score_window());
    take_saved = *desktop->window_rect(*take_window());
    layout = manager->capture_snapshot({"mupdf", "mpv"});
    if (layout.size() != 2) {
      error = "the layout did not capture both programs";
      return;
    }
    store->save_window_snapshot({"collection", etude.id, "default"}, window_layout_text(layout));
    close_programs();
  }
  ~Fixture() {
    close_programs();
    window.reset();
  }

  std::string write(const QString& name, const QByteArray& content) {
    QFile out(home.filePath(name));
    out.open(QIODevice::WriteOnly);
    out.write(content);
    return out.fileName().toStdString();
  }

  void configure(double global_delay, double program_delay, int stable_polls = 2) {
    auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
    settings->setValue("restore_poll_interval_ms", POLL_MS);
    settings->setValue("restore_stable_polls_required", stable_polls);
    settings->setValue("restore_global_delay_sec", global_delay);
    settings->setValue("timer_auto_start_on_item_launch", true);
    settings->sync();
    window->application_choices().set_restore_delays({{"mupdf", program_delay}, {"mpv", program_delay}});
  }

  std::optional<WindowHandle> find(const std::function<bool(const std::string&)>& fits) {
    for (const auto w : desktop->top_level_windows()) {
      if (fits(desktop->window_text(w)) && desktop->is_visible(w)) return w;
    }
    return std::nullopt;
  }
  std::optional<WindowHandle> score_window() { return find(is_score); }
  std::optional<WindowHandle> take_window() { return find(is_take); }

  void place(WindowHandle w, const Rect& r) {
    desktop->set_window_pos(w, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  // Ends the programs the launches started (each was given a file of this folder) and the timer, so the
  // next launch starts from a desktop without them, as a session does.
  void close_programs() {
    const QByteArray folder = home.path().toUtf8();
    for (const auto& p : desktop::read_proc_processes("/proc")) {
      QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.pid));
      if (p.pid != static_cast<desktop::ProcessId>(QCoreApplication::applicationPid()) &&
          cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(folder))
        kill(static_cast<pid_t>(p.pid), SIGKILL);
    }
    spin_until([&] { return !score_window() && !take_window(); }, 10);
    if (window) {
      delete window->timer_dialog();
      window->attach_timer(nullptr, std::set<std::string>{});  // nothing practised, nothing left open
    }
  }

  // One launch from Start Practice until both windows stand at their saved places and the launch has
  // ended; the watcher holds the times. False when it did not get there.
  bool launch(std::unique_ptr<Watcher>& watcher, Clock::time_point& pressed) {
    watcher = std::make_unique<Watcher>(score_saved, take_saved);
    pressed = Clock::now();
    window->on_start_practice_click();
    const bool placed = spin_until([&] { return watcher->placed(); });
    spin_until([&] { return !progress_visible(); });
    return placed;
  }
};

std::unique_ptr<Fixture>& fixture_slot() {
  static std::unique_ptr<Fixture> f;
  return f;
}

Fixture& fixture() {
  if (!fixture_slot()) fixture_slot() = std::make_unique<Fixture>();
  return *fixture_slot();
}

// The argument is "Stable Polls Required": 2 by default, 1 the quickest a musician can set.
void layout_after_settle(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  f.configure(0.0, 0.0, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<Watcher> watcher;
    Clock::time_point pressed;
    if (!f.launch(watcher, pressed)) return state.SkipWithError("the layout was not restored");
    state.SetIterationTime(std::chrono::duration<double>(watcher->settle_to_placed()).count());
    watcher.reset();
    f.close_programs();
  }
}

// One poll interval plus twice the manager's own restore of the same two windows, moved away first.
void layout_after_settle_floor(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  f.configure(0.0, 0.0);
  std::unique_ptr<Watcher> watcher;
  Clock::time_point pressed;
  if (!f.launch(watcher, pressed)) return state.SkipWithError("the programs did not open");
  watcher.reset();
  int round = 0;
  for (auto _ : state) {
    ++round;
    f.place(*f.score_window(), {300 + 10 * round, 300, 700 + 10 * round, 600});
    f.place(*f.take_window(), {100, 600 + 10 * round, 500, 900 + 10 * round});
    spin_until([] { return false; }, 1);
    const auto start = Clock::now();
    const RestoreResult result = f.manager->restore_snapshot(f.layout, true, {});
    const double bare = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.restored != 2) return state.SkipWithError("the bare restore missed a window");
    state.SetIterationTime(POLL_MS / 1000.0 + 2 * bare);
  }
  f.close_programs();
}

void whole_launch(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  f.configure(GLOBAL_DELAY_SEC, PROGRAM_DELAY_SEC);
  for (auto _ : state) {
    std::unique_ptr<Watcher> watcher;
    Clock::time_point pressed;
    if (!f.launch(watcher, pressed)) return state.SkipWithError("the layout was not restored");
    state.SetIterationTime(std::chrono::duration<double>(watcher->placed_at() - pressed).count());
    watcher.reset();
    f.close_programs();
  }
}

void whole_launch_floor(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(GLOBAL_DELAY_SEC + PROGRAM_DELAY_SEC);
}

}  // namespace

// The programs and windows go while the application still runs their event loop.
void bench_teardown() { fixture_slot().reset(); }

BENCHMARK(layout_after_settle)->Arg(2)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(layout_after_settle_floor)
    ->Arg(2)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(whole_launch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(whole_launch_floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
