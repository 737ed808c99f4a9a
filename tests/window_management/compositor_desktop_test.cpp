// The KWin desktop over a scripted compositor: what it makes of the script's answers, the actions it
// sends for each request, and its waits for a change to show.

#include "window_management/desktop/wayland/compositor_desktop.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumetto::desktop {
namespace {

using namespace std::chrono_literals;

// Answers as kwin_bridge.js would, from windows the test sets up; an action takes effect `lag` errands
// after it was asked (a Wayland client takes its new size once it has drawn it). A maximised window fills
// the work area; maximising and leaving maximised, the frame follows the state `frame_lag` errands later
// (GNOME Shell under load).
class ScriptedKWin {
 public:
  struct Window {
    std::string id, caption, resource_class;
    long long pid = 0;
    Rect frame{0, 0, 400, 300};
    Rect unmaximized{0, 0, 400, 300};  // the frame it had when it was maximised
    bool minimized = false, maximized = false, full_screen = false, keep_above = false;
    bool normal = true, dialog = false, special = false, modal = false, hidden = false;
    std::string transient_for;
  };
  std::vector<Window> windows;
  std::vector<std::vector<CompositorAction>> errands;
  int lag = 0;
  bool ignores_geometry = false;
  bool keeps_size = false;  // takes the position asked, never the size
  int hidden_for = 0;       // errands after which hidden windows are shown
  int frame_lag = 0;
  std::optional<nlohmann::json> broken_answer;
  Rect work{0, 0, 1280, 770};

  static Window make(std::string id, std::string caption, std::string resource_class, long long pid,
                     Rect frame = {0, 0, 400, 300}) {
    Window w;
    w.id = std::move(id);
    w.caption = std::move(caption);
    w.resource_class = std::move(resource_class);
    w.pid = pid;
    w.frame = frame;
    return w;
  }

  CompositorRunner runner() {
    return [this](const std::vector<CompositorAction>& actions) { return answer(actions); };
  }

 private:
  struct Pending {
    int due;
    CompositorAction action;
  };
  std::vector<Pending> pending_;
  struct PendingFrame {
    int due;
    std::string window;
    Rect frame;
  };
  std::vector<PendingFrame> pending_frames_;

  Window* find(const std::string& id) {
    for (Window& w : windows)
      if (w.id == id) return &w;
    return nullptr;
  }
  void apply(const CompositorAction& a, int now) {
    Window* w = find(a.at("window"));
    if (w == nullptr) return;
    const std::string what = a.at("do");
    if (what == "geometry" && keeps_size) {
      const int width = w->frame.right - w->frame.left, height = w->frame.bottom - w->frame.top;
      w->frame = {a.at("x"), a.at("y"), a.at("x").get<int>() + width, a.at("y").get<int>() + height};
    } else if (what == "geometry" && !ignores_geometry) {
      w->frame = {a.at("x"), a.at("y"), a.at("x").get<int>() + a.at("width").get<int>(),
                  a.at("y").get<int>() + a.at("height").get<int>()};
    } else if (what == "minimize") {
      w->minimized = true;
    } else if (what == "maximize") {
      if (!w->maximized) w->unmaximized = w->frame;
      if (!w->maximized) pending_frames_.push_back({now + frame_lag, w->id, work});
      w->minimized = w->full_screen = false;
      w->maximized = true;
    } else if (what == "normal") {
      if (w->maximized) pending_frames_.push_back({now + frame_lag, w->id, w->unmaximized});
      w->minimized = w->maximized = w->full_screen = false;
    } else if (what == "activate") {
      w->minimized = false;
    } else if (what == "keep_above") {
      w->keep_above = a.at("value");
    } else if (what == "close") {
      windows.erase(windows.begin() + (w - windows.data()));
    }
  }
  static nlohmann::json rect_json(const Rect& r) {
    return {{"x", r.left}, {"y", r.top}, {"width", r.right - r.left}, {"height", r.bottom - r.top}};
  }
  nlohmann::json answer(const std::vector<CompositorAction>& actions) {
    errands.push_back(actions);
    const int now = static_cast<int>(errands.size());
    if (hidden_for > 0 && --hidden_for == 0)
      for (Window& w : windows) w.hidden = false;
    nlohmann::json errors = nlohmann::json::array();
    for (const CompositorAction& a : actions) {
      if (find(a.at("window")) == nullptr) errors.push_back({{"window", a.at("window")}, {"error", "no such window"}});
      pending_.push_back({now + lag, a});
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->due <= now) {
        apply(it->action, now);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = pending_frames_.begin(); it != pending_frames_.end();) {
      if (it->due > now) {
        ++it;
        continue;
      }
      if (Window* w = find(it->window)) w->frame = it->frame;
      it = pending_frames_.erase(it);
    }
    if (broken_answer) return *broken_answer;
    nlohmann::json list = nlohmann::json::array();
    for (const Window& w : windows) {
      list.push_back({{"id", w.id},
                      {"caption", w.caption},
                      {"resource_class", w.resource_class},
                      {"pid", w.pid},
                      {"frame", rect_json(w.frame)},
                      {"area", rect_json(work)},
                      {"minimized", w.minimized},
                      {"maximized", w.maximized},
                      {"full_screen", w.full_screen},
                      {"keep_above", w.keep_above},
                      {"normal", w.normal},
                      {"dialog", w.dialog},
                      {"special", w.special},
                      {"hidden", w.hidden},
                      {"modal", w.modal},
                      {"transient_for", w.transient_for},
                      {"active", false}});
    }
    return {{"token", "t"},
            {"windows", list},
            {"screens", {{{"name", "screen 1"}, {"screen", rect_json({0, 0, 1280, 800})}, {"work", rect_json(work)}}}},
            {"errors", errors}};
  }
};

class CompositorDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kwin.windows = {
        ScriptedKWin::make("{a}", "score.pdf - qpdfview", "qpdfview", 101, {10, 20, 610, 420}),
        ScriptedKWin::make("{panel}", "Plasma panel", "plasmashell", 5, {0, 770, 1280, 800}),
        ScriptedKWin::make("{b}", "Save changes?", "qpdfview", 101, {200, 200, 500, 330}),
        ScriptedKWin::make("{c}", "video.mp4 - mpv", "mpv", 102, {0, 0, 1280, 770}),
    };
    kwin.windows[1].normal = false;
    kwin.windows[1].special = true;
    kwin.windows[2].normal = false;
    kwin.windows[2].dialog = true;
    kwin.windows[2].modal = true;
    kwin.windows[2].transient_for = "{a}";
    kwin.windows[3].maximized = true;
  }

  // The handle the desktop gave the window whose caption is `caption`.
  WindowHandle handle(const std::string& caption) {
    for (const WindowHandle h : desktop.top_level_windows())
      if (desktop.window_text(h) == caption) return h;
    ADD_FAILURE() << "no window " << caption;
    return 0;
  }

  ScriptedKWin kwin;
  CompositorDesktop desktop{kwin.runner(), 500ms};
};

TEST_F(CompositorDesktopTest, ListsOrdinaryWindowsAndDialogsWithWhatTheScriptTells) {
  const std::vector<WindowHandle> list = desktop.top_level_windows();
  ASSERT_EQ(list.size(), 3u);  // the panel is not a window of anyone's
  const WindowHandle score = list[0], question = list[1], video = list[2];
  EXPECT_EQ(desktop.window_text(score), "score.pdf - qpdfview");
  EXPECT_EQ(desktop.class_name(score), "qpdfview");
  EXPECT_EQ(desktop.window_process(score), ProcessId{101});
  EXPECT_EQ(desktop.window_rect(score), (Rect{10, 20, 610, 420}));
  EXPECT_EQ(desktop.placement(score)->state, WindowState::normal);
  EXPECT_FALSE(desktop.has_owner(score));
  EXPECT_TRUE(desktop.has_owner(question));
  EXPECT_EQ(desktop.owner(question), score);
  EXPECT_TRUE(desktop.is_modal(question));
  EXPECT_EQ(desktop.placement(video)->state, WindowState::maximized);
  EXPECT_FALSE(desktop.knows_normal_rect_of_maximized());
  ASSERT_EQ(desktop.monitors().size(), 1u);
  EXPECT_EQ(desktop.monitor(video)->work, (Rect{0, 0, 1280, 770}));

  // Handles stay with their windows from one list to the next, a closed window's is never reused.
  kwin.windows.erase(kwin.windows.begin());
  kwin.windows.push_back(ScriptedKWin::make("{d}", "notes.txt - gedit", "gedit", 103));
  const std::vector<WindowHandle> again = desktop.top_level_windows();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0], question);
  EXPECT_EQ(again[1], video);
  EXPECT_NE(again[2], score);
  EXPECT_EQ(desktop.window_rect(score), std::nullopt);
}

TEST_F(CompositorDesktopTest, ASurveyIsOneErrandAndAChangeAfterItIsSeenAtTheNextList) {
  {
    WindowSurvey survey(desktop);
    for (const WindowHandle h : desktop.top_level_windows()) {
      desktop.window_text(h);
      desktop.placement(h);
      desktop.window_process(h);
    }
    desktop.top_level_windows();
  }
  EXPECT_EQ(kwin.errands.size(), 1u);
  kwin.windows[0].caption = "other.pdf - qpdfview";
  EXPECT_EQ(desktop.window_text(desktop.top_level_windows()[0]), "other.pdf - qpdfview");
}

TEST_F(CompositorDesktopTest, PlacingWaitsUntilTheFrameArrivesAndFailsWhenItNeverDoes) {
  kwin.lag = 3;
  const WindowHandle score = handle("score.pdf - qpdfview");
  kwin.errands.clear();
  desktop.set_window_pos(score, 100, 50, 700, 500);
  EXPECT_EQ(desktop.window_rect(score), (Rect{100, 50, 800, 550}));
  ASSERT_GE(kwin.errands.size(), 4u);  // the request, then lists until it showed
  EXPECT_EQ(kwin.errands[0], (std::vector<CompositorAction>{{{"window", "{a}"}, {"do", "geometry"}, {"x", 100},
                                                        {"y", 50}, {"width", 700}, {"height", 500}}}));

  kwin.ignores_geometry = true;
  EXPECT_THROW(desktop.set_window_pos(score, 300, 300, 400, 300), DesktopError);

  // A window the compositor is still placing (listed hidden) is moved once it is shown.
  kwin.ignores_geometry = false;
  kwin.windows[0].hidden = true;
  desktop.top_level_windows();  // the list the restore took shows it hidden
  kwin.hidden_for = 3;
  kwin.errands.clear();
  desktop.set_window_pos(score, 50, 60, 400, 300);
  EXPECT_EQ(desktop.window_rect(score), (Rect{50, 60, 450, 360}));
  ASSERT_GE(kwin.errands.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(kwin.errands[i].empty()) << "moved while still being placed";

  // A client that keeps a size of its own: placed once its corner is there and the size holds.
  kwin.ignores_geometry = false;
  kwin.keeps_size = true;
  desktop.set_window_pos(score, 200, 100, 500, 500);
  EXPECT_EQ(desktop.window_rect(score), (Rect{200, 100, 600, 400}));  // 400x300 as it was
}

TEST_F(CompositorDesktopTest, ShowCommandsSendTheirActionsAndWaitForTheState) {
  const struct {
    const char* what;
    bool minimized, maximized, full_screen;
    ShowCommand command;
    std::vector<std::string> sent;  // "do" of each action, in order; empty: no errand at all
    WindowState after;
  } cases[] = {
      {"minimise", false, false, false, ShowCommand::minimize, {"minimize"}, WindowState::minimized},
      {"maximise a minimised one", true, false, false, ShowCommand::maximize, {"maximize"},
       WindowState::maximized},
      {"restore leaves full screen", false, false, true, ShowCommand::restore, {"normal"}, WindowState::normal},
      {"restore a maximised one", false, true, false, ShowCommand::restore, {"normal"}, WindowState::normal},
      {"restore a normal one: nothing", false, false, false, ShowCommand::restore, {}, WindowState::normal},
      {"show a minimised one", true, false, false, ShowCommand::show_normal, {"normal", "activate"},
       WindowState::normal},
      {"show a normal one: brought forward", false, false, false, ShowCommand::show_normal, {"activate"},
       WindowState::normal},
  };
  kwin.lag = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kwin.windows[0].minimized = c.minimized;
    kwin.windows[0].maximized = c.maximized;
    kwin.windows[0].full_screen = c.full_screen;
    const WindowHandle score = handle("score.pdf - qpdfview");
    kwin.errands.clear();
    desktop.show_window(score, c.command);
    std::vector<std::string> sent;
    if (!kwin.errands.empty())
      for (const CompositorAction& a : kwin.errands[0]) sent.push_back(a.at("do"));
    EXPECT_EQ(sent, c.sent);
    desktop.top_level_windows();
    EXPECT_EQ(desktop.placement(score)->state, c.after);
  }
}

TEST_F(CompositorDesktopTest, MaximisingAndLeavingMaximisedAreDoneOnceTheFrameHasFollowedTheState) {
  const WindowHandle score = handle("score.pdf - qpdfview");
  kwin.frame_lag = 5;
  desktop.show_window(score, ShowCommand::maximize);
  EXPECT_EQ(desktop.window_rect(score), (Rect{0, 0, 1280, 770}));
  desktop.show_window(score, ShowCommand::restore);
  // What comes next (a placement, a capture) must see neither the maximised frame of a normal window nor
  // the normal frame of a maximised one.
  EXPECT_EQ(desktop.window_rect(score), (Rect{10, 20, 610, 420}));
  EXPECT_EQ(desktop.placement(score)->state, WindowState::normal);
  // Maximised by someone else a moment ago, its frame not drawn yet: the maximised frame that comes
  // after the restore was asked is not taken for the normal one.
  kwin.runner()({{{"window", "{a}"}, {"do", "maximize"}}});
  ASSERT_EQ(desktop.placement(handle("score.pdf - qpdfview"))->state, WindowState::maximized);
  desktop.show_window(score, ShowCommand::restore);
  EXPECT_EQ(desktop.window_rect(score), (Rect{10, 20, 610, 420}));

  // A window whose normal frame is the maximised one: done once the frame has stayed as it was a while.
  kwin.frame_lag = 0;
  kwin.windows[0].frame = kwin.work;
  desktop.show_window(score, ShowCommand::maximize);
  EXPECT_NO_THROW(desktop.show_window(score, ShowCommand::restore));
  EXPECT_EQ(desktop.placement(score)->state, WindowState::normal);
}

TEST_F(CompositorDesktopTest, CloseIsAskedOfTheWindowAndAGoneWindowCannotBeAsked) {
  const WindowHandle video = handle("video.mp4 - mpv");
  EXPECT_TRUE(desktop.request_close(video));
  EXPECT_EQ(kwin.errands.back(), (std::vector<CompositorAction>{{{"window", "{c}"}, {"do", "close"}}}));
  EXPECT_EQ(desktop.top_level_windows().size(), 2u);
  EXPECT_FALSE(desktop.request_close(video));
  EXPECT_THROW(desktop.show_window(video, ShowCommand::minimize), DesktopError);
}

TEST_F(CompositorDesktopTest, KeepsOnlyThatProgramsWindowOfThatCaptionAboveAndPutsItWhereAsked) {
  const long long self = getpid();
  kwin.windows.push_back(ScriptedKWin::make("{timer}", "Lumetto timer", "lumetto", self, {0, 0, 300, 40}));
  kwin.windows.push_back(ScriptedKWin::make("{other}", "Lumetto timer", "lumetto", self + 1, {0, 0, 300, 40}));
  EXPECT_TRUE(desktop.keep_window_above(static_cast<ProcessId>(self), "Lumetto timer", true, Rect{900, 10, 1200, 50}));
  EXPECT_TRUE(kwin.windows[4].keep_above);
  EXPECT_EQ(kwin.windows[4].frame, (Rect{900, 10, 1200, 50}));
  EXPECT_FALSE(kwin.windows[5].keep_above);
  EXPECT_FALSE(desktop.keep_window_above(static_cast<ProcessId>(self), "No such window", true, std::nullopt));
}

TEST_F(CompositorDesktopTest, PuttingEverythingOutOfTheWayMinimisesOtherProgramsOrdinaryWindowsInOneErrand) {
  kwin.windows.push_back(ScriptedKWin::make("{own}", "Lumetto", "lumetto", getpid()));
  kwin.windows[0].minimized = true;  // already out of the way
  ASSERT_TRUE(desktop.minimize_all_other_windows());
  // Neither the panel, nor the dialog, nor the minimised one, nor our own window.
  EXPECT_EQ(kwin.errands.back(), (std::vector<CompositorAction>{{{"window", "{c}"}, {"do", "minimize"}}}));
  EXPECT_FALSE(kwin.windows.back().minimized);
  EXPECT_FALSE(desktop.minimize_all_other_windows()) << "nothing left to minimise";
}

TEST_F(CompositorDesktopTest, AnAnswerThatIsNoWindowListLeavesNothingListedAndFailsARequest) {
  const WindowHandle score = handle("score.pdf - qpdfview");
  for (const nlohmann::json& broken : {nlohmann::json{{"token", "t"}}, nlohmann::json::array(),
                                       nlohmann::json{{"windows", {{{"id", "{a}"}}}}}}) {
    SCOPED_TRACE(broken.dump());
    kwin.broken_answer = broken;
    EXPECT_TRUE(desktop.top_level_windows().empty());
    EXPECT_EQ(desktop.window_rect(score), std::nullopt);
    EXPECT_THROW(desktop.set_window_pos(score, 0, 0, 100, 100), DesktopError);
  }
  kwin.broken_answer.reset();
  EXPECT_EQ(desktop.top_level_windows().size(), 3u);
}

}  // namespace
}  // namespace lumetto::desktop
