// Window layouts on a live X server (bench.sh starts Xvfb + openbox): capturing 20 windows and
// restoring a 10-window layout, per window, against the floor: one bare _NET_MOVERESIZE_WINDOW request
// for the same window, making the same move and resize a restore makes, and the wait until the window
// manager has carried it out (woken by the window's own configure events, reading nothing else).

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/windows/windows_window_manager.h"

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

// Where the restore benchmark moves window `i` before each restore.
desktop::Rect displaced(int round, int i) {
  const int x = 600 + 10 * (round % 5);
  const int y = 300 + 7 * i;
  return {x, y, x + 320, y + 210};
}

// Moves the first LAYOUT windows away from where the layout has them (between timed rounds).
void displace_layout(Fixture& f, int round) {
  for (int i = 0; i < LAYOUT; ++i) {
    const desktop::Rect r = displaced(round, i);
    f.desktop->set_window_pos(f.windows[i], r.left, r.top, r.right - r.left, r.bottom - r.top);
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
    displace_layout(f, ++round);
    const auto start = Clock::now();
    const RestoreResult result = manager.restore_snapshot(saved, true, {});
    set_seconds_per_window(state, start, LAYOUT);
    if (result.restored != LAYOUT) state.SkipWithError("restore missed windows");
  }
}

// One bare _NET_MOVERESIZE_WINDOW request on a connection of its own, and the wait until the client
// window is where the frame `target` puts it: woken by the window's configure events, reading nothing
// but its geometry. False when it did not get there within a second.
bool bare_moveresize(Display* dpy, Window w, const desktop::Rect& target, const desktop::FrameExtents& e) {
  const auto client_of = [&] {
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child);
    return std::array<int, 4>{x, y, static_cast<int>(width), static_cast<int>(height)};
  };
  const std::array<int, 4> wanted{target.left + e.left, target.top + e.top,
                                  target.right - target.left - e.left - e.right,
                                  target.bottom - target.top - e.top - e.bottom};
  const auto start = Clock::now();
  XSelectInput(dpy, w, StructureNotifyMask);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.send_event = True;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(dpy, "_NET_MOVERESIZE_WINDOW", True);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11) | (2L << 12);
  event.xclient.data.l[1] = target.left;  // north-west gravity: the frame's corner goes there
  event.xclient.data.l[2] = target.top;
  event.xclient.data.l[3] = wanted[2];
  event.xclient.data.l[4] = wanted[3];
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  std::array<int, 4> now = client_of();
  while (now != wanted && Clock::now() - start < std::chrono::seconds(1)) {
    if (XPending(dpy) == 0) {
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, 100);
    }
    while (XPending(dpy) > 0) XNextEvent(dpy, &event);
    now = client_of();
  }
  XSelectInput(dpy, w, NoEventMask);
  XSync(dpy, True);
  return now == wanted;
}

// The floor: the same rounds as the restore (every window moved away between rounds), each window put
// back with the bare request: the same geometry change a restore makes, with nothing around it.
void moveresize_roundtrip(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ready())
    return state.SkipWithError("no X display with a window manager, or the windows did not appear");
  WindowsWindowManager manager(*f.desktop);
  const WindowLayout saved = manager.capture_snapshot({f.app});
  std::vector<desktop::FrameExtents> extents;
  std::vector<desktop::Rect> targets;
  for (int i = 0; i < LAYOUT; ++i) {
    extents.push_back(f.desktop->frame_extents(f.windows[i]));
    const auto& r = saved[i]["normal_rect"];
    targets.push_back({r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()});
  }
  Display* dpy = XOpenDisplay(nullptr);
  int round = 0;
  for (auto _ : state) {
    displace_layout(f, ++round);
    const auto start = Clock::now();
    bool placed = true;
    for (int i = 0; i < LAYOUT; ++i)
      placed = bare_moveresize(dpy, f.windows[i], targets[i], extents[i]) && placed;
    set_seconds_per_window(state, start, LAYOUT);
    if (!placed) state.SkipWithError("the window manager did not place a window");
  }
  XCloseDisplay(dpy);
}

void capture_per_window_floor(benchmark::State& state) { moveresize_roundtrip(state); }
void restore_per_window_floor(benchmark::State& state) { moveresize_roundtrip(state); }

}  // namespace

BENCHMARK(capture_per_window)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(capture_per_window_floor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(restore_per_window)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(restore_per_window_floor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
