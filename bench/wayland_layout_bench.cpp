// Window layouts in a Wayland session of its own, KDE Plasma's (kwin_wayland --virtual) or, with
// LUMETTO_BENCH_COMPOSITOR=gnome, GNOME's (gnome-shell --headless with our extension), on a private
// bus: restoring a 6-window layout of a native Wayland program, per window, against the floor: one
// bare errand (our KWin script, or one call of the extension) that sets the same window's frame, and
// the errands that wait until the compositor shows it there. The restore's own work (matching, state,
// surveys) is what the ratio shows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "window_management/desktop/wayland/compositor_desktop.h"
#include "window_management/desktop/wayland/kwin_script_runner.h"
#include "window_management/support/wayland_sessions.h"
#include "window_management/windows/windows_window_manager.h"

bool bench_needs_widgets() { return false; }

namespace {

using namespace lumetto;
using Clock = std::chrono::steady_clock;
constexpr int LAYOUT = 6;

std::unique_ptr<testing::WaylandSession> bench_session() {
  if (qEnvironmentVariable("LUMETTO_BENCH_COMPOSITOR") == "gnome") return std::make_unique<testing::GnomeSession>();
  return std::make_unique<testing::KWinSession>();
}

struct WaylandFixture {
  std::unique_ptr<testing::WaylandSession> session = bench_session();
  std::optional<std::string> failed = session->start();
  std::unique_ptr<desktop::CompositorDesktop> desktop;
  std::optional<desktop::CompositorRunner> runner;
  std::unique_ptr<testing::WaylandClient> program;
  std::vector<desktop::WindowHandle> windows;
  std::string app = "bench_windows";

  WaylandFixture() {
    if (failed) return;
    auto made = session->runner();
    runner = session->runner();
    if (!made || !runner) {
      failed = "no way into the compositor";
      return;
    }
    desktop = std::make_unique<desktop::CompositorDesktop>(std::move(*made));
    program = std::make_unique<testing::WaylandClient>(LUMETTO_BENCH_WINDOWS, QStringList{QString::number(LAYOUT)});
    testing::wait_until(
        [&] {
          windows.clear();
          for (const auto w : desktop->top_level_windows())
            if (desktop->window_process(w) == program->pid() && desktop->is_visible(w)) windows.push_back(w);
          return static_cast<int>(windows.size()) == LAYOUT;
        },
        15.0);
    if (static_cast<int>(windows.size()) != LAYOUT) failed = "the windows did not appear";
  }
};

WaylandFixture& fixture() {
  static WaylandFixture f;
  return f;
}

desktop::Rect home(int i) { return {40 + 150 * i, 60 + 40 * i, 40 + 150 * i + 320, 60 + 40 * i + 220}; }
desktop::Rect displaced(int round, int i) {
  const int x = 500 + 10 * (round % 5), y = 300 + 7 * i;
  return {x, y, x + 300, y + 200};
}

void displace(WaylandFixture& f, int round) {
  for (int i = 0; i < LAYOUT; ++i) {
    const auto r = displaced(round, i);
    f.desktop->set_window_pos(f.windows[i], r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

void restore_per_window_rounds(benchmark::State& state) {
  WaylandFixture& f = fixture();
  if (f.failed) return state.SkipWithError(f.failed->c_str());
  for (int i = 0; i < LAYOUT; ++i) {
    const auto r = home(i);
    f.desktop->set_window_pos(f.windows[i], r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  WindowsWindowManager manager(*f.desktop);
  const WindowLayout saved = manager.capture_snapshot({f.app});
  int round = 0;
  for (auto _ : state) {
    displace(f, ++round);
    const auto start = Clock::now();
    const RestoreResult result = manager.restore_snapshot(saved, true, {});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count() / LAYOUT);
    if (result.restored != LAYOUT) state.SkipWithError("restore missed windows");
  }
}

// The floor: the same rounds, each window put back by one errand setting its frame, then errands
// listing the windows until the compositor shows it there.
void restore_per_window_floor_rounds(benchmark::State& state) {
  WaylandFixture& f = fixture();
  if (f.failed) return state.SkipWithError(f.failed->c_str());
  std::vector<std::string> ids;
  for (const auto w : f.windows) ids.push_back(f.desktop->described(w)->id);
  int round = 0;
  for (auto _ : state) {
    displace(f, ++round);
    const auto start = Clock::now();
    bool placed = true;
    for (int i = 0; i < LAYOUT; ++i) {
      const auto r = home(i);
      nlohmann::json answer = (*f.runner)({{{"window", ids[i]}, {"do", "geometry"}, {"x", r.left}, {"y", r.top},
                                            {"width", r.right - r.left}, {"height", r.bottom - r.top}}});
      const auto deadline = Clock::now() + std::chrono::seconds(3);
      while (true) {
        bool there = false;
        for (const desktop::CompositorWindow& w : desktop::parse_compositor_answer(answer).windows)
          if (w.id == ids[i]) there = w.frame == r;
        if (there) break;
        if (Clock::now() > deadline) {
          placed = false;
          break;
        }
        answer = (*f.runner)({});
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count() / LAYOUT);
    if (!placed) state.SkipWithError("the compositor did not place a window");
  }
}

// A placement the compositor refuses ends the benchmark with its reason, not the program.
void restore_per_window(benchmark::State& state) {
  try {
    restore_per_window_rounds(state);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
void restore_per_window_floor(benchmark::State& state) {
  try {
    restore_per_window_floor_rounds(state);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

}  // namespace

BENCHMARK(restore_per_window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(restore_per_window_floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
