// Window layouts on a live X server (bench.sh starts Xvfb + openbox): capturing 20 windows and
// restoring a 10-window layout, per window, against the floor: one bare _NET_MOVERESIZE_WINDOW request
// for the same window and the wait until the window manager has carried it out.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "window_management/windows/windows_window_manager.h"
#include "window_management/x11/x11_desktop.h"

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace lumetto;
using Clock = std::chrono::steady_clock;
constexpr int WINDOWS = 20;
constexpr int LAYOUT = 10;

// A child process with 20 plain X windows: the "application" whose layout is captured and restored.
pid_t start_window_owner() {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) _exit(1);
  const Atom net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
  const long self = getpid();
  for (int i = 0; i < WINDOWS; ++i) {
    const Window w =
        XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 20 + 40 * i, 20 + 20 * i, 300, 200, 0, 0, 0xffffff);
    XStoreName(dpy, w, ("bench window " + std::to_string(i)).c_str());
    XChangeProperty(dpy, w, net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&self), 1);
    XMapWindow(dpy, w);
  }
  XFlush(dpy);
  for (;;) {
    XEvent event;
    XNextEvent(dpy, &event);
  }
}

struct Fixture {
  std::unique_ptr<desktop::X11Desktop> desktop = desktop::X11Desktop::connect();
  pid_t owner = 0;
  std::string app;
  std::vector<desktop::WindowHandle> windows;

  Fixture() {
    if (!desktop) return;
    owner = start_window_owner();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && static_cast<int>(windows.size()) < WINDOWS) {
      windows.clear();
      for (const auto w : desktop->top_level_windows()) {
        if (desktop->window_process(w) == static_cast<desktop::ProcessId>(owner) &&
            desktop->frame_extents(w).top > 0)
          windows.push_back(w);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (auto info = desktop->process_info(static_cast<desktop::ProcessId>(owner))) app = info->name;
  }
  ~Fixture() {
    if (owner > 0) {
      kill(owner, SIGKILL);
      waitpid(owner, nullptr, 0);
    }
  }
  bool ready() const { return desktop && static_cast<int>(windows.size()) == WINDOWS; }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void set_seconds_per_window(benchmark::State& state, Clock::time_point start, int windows) {
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count() / windows);
}

// Capture of 20 windows, per window.
void capture_per_window(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ready())
    return state.SkipWithError("no X display with a window manager, or the windows did not appear");
  WindowsWindowManager manager(*f.desktop);
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto layout = manager.capture_snapshot({f.app});
    set_seconds_per_window(state, start, WINDOWS);
    if (static_cast<int>(layout.size()) != WINDOWS) state.SkipWithError("capture missed windows");
  }
}

// Restore of a 10-window layout after every window was moved, per window.
void restore_per_window(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ready())
    return state.SkipWithError("no X display with a window manager, or the windows did not appear");
  WindowsWindowManager manager(*f.desktop);
  WindowLayout saved = manager.capture_snapshot({f.app});
  saved.erase(saved.begin() + LAYOUT, saved.end());
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (int i = 0; i < LAYOUT; ++i)
      f.desktop->set_window_pos(f.windows[i], 600 + 10 * (round % 5), 300 + 7 * i, 320, 210);
    state.ResumeTiming();
    const auto start = Clock::now();
    const RestoreResult result = manager.restore_snapshot(saved, true, {});
    set_seconds_per_window(state, start, LAYOUT);
    if (result.restored != LAYOUT) state.SkipWithError("restore missed windows");
  }
}

// The floor: one _NET_MOVERESIZE_WINDOW request and the wait until the frame is there.
void moveresize_roundtrip(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ready())
    return state.SkipWithError("no X display with a window manager, or the windows did not appear");
  int round = 0;
  for (auto _ : state) {
    const auto w = f.windows[round % LAYOUT];
    const int x = 500 + 13 * (++round % 7);
    const auto start = Clock::now();
    f.desktop->set_window_pos(w, x, 250, 320, 210);
    set_seconds_per_window(state, start, 1);
  }
}

void capture_per_window_floor(benchmark::State& state) { moveresize_roundtrip(state); }
void restore_per_window_floor(benchmark::State& state) { moveresize_roundtrip(state); }

}  // namespace

BENCHMARK(capture_per_window)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(capture_per_window_floor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(restore_per_window)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(restore_per_window_floor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
