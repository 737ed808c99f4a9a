// The X11 desktop against a real X server and window manager (Xvfb + openbox from test.sh), with real
// client windows: our small Qt test application and xterm.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "window_management/desktop/desktop_seam.h"
#include "window_management/desktop/x11/x11_desktop.h"
#include "x11/support/test_windows.h"

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lumetto {
namespace {

using desktop::Rect;
using desktop::ShowCommand;
using testing::TestClient;
using testing::wait_for_window;
using testing::window_args;

// Each test gets its own fixture object and so its own connection, but all of them share one
// display. Windows are therefore told apart by title, and each test uses titles of its own.
class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = testing::connect_or_fail();
    // The helper has already recorded a failure, so the test still counts as failed. The skip only
    // keeps the body from running, where desktop_ would be dereferenced while null.
    if (!desktop_) GTEST_SKIP();
  }
  // Outlives the locals of the test body: client programs are killed by their destructors first,
  // and the connection closes afterwards with the fixture.
  std::unique_ptr<desktop::X11Desktop> desktop_;
};

TEST_F(X11DesktopTest, ListsAWindowWithItsTitleClassAndProcess) {
  // Characters outside ASCII and Latin-1 (the dash) make this a check that the title survives as
  // UTF-8 all the way from the command line to the window list.
  const std::string title = "\xC3\x89tude \xE2\x80\x94 window list";  // "Étude — window list"
  TestClient client(X11_TEST_WINDOW, window_args(QString::fromStdString(title), 120, 140, 420, 260));
  const auto w = wait_for_window(*desktop_, title);
  ASSERT_TRUE(w) << "the test window never appeared";

  EXPECT_TRUE(desktop_->is_visible(*w));
  EXPECT_FALSE(desktop_->has_owner(*w));
  ASSERT_TRUE(desktop_->class_name(*w).has_value());
  // The class comes back as instance and class joined by a dot, as in "scorepad.ScorePad" below,
  // so only a part of it is looked for here.
  EXPECT_NE(desktop_->class_name(*w)->find("x11_test_window"), std::string::npos)
      << *desktop_->class_name(*w);
  // Asserted rather than expected, because the process checks that follow mean nothing if the
  // window was matched to another process.
  ASSERT_EQ(desktop_->window_process(*w), client.pid());
  const auto info = desktop_->process_info(client.pid());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "x11_test_window");
  EXPECT_EQ(info->path, std::string(X11_TEST_WINDOW));
  EXPECT_TRUE(desktop_->process_exists(client.pid()));
  EXPECT_EQ(desktop_->own_process_id(), static_cast<desktop::ProcessId>(getpid()));

  bool listed = false;
  // The assignment binds last: pid and name must both match in the same entry, and one such entry
  // is enough.
  for (const auto& p : desktop_->processes()) listed |= p.pid == client.pid() && p.name == "x11_test_window";
  EXPECT_TRUE(listed);
}

// Everything a survey reads in its one batch, beside what the single questions answer.
struct Answers {
  std::string title;
  std::optional<std::string> klass;
  // Empty when no process could be named for the window; process below then stays empty as well.
  std::optional<desktop::ProcessId> pid;
  bool visible = false;
  bool owned = false;
  std::optional<desktop::Placement> placement;
  std::optional<Rect> rect;
  std::optional<desktop::ProcessInfo> process;
  bool operator==(const Answers& o) const {
    // Two missing placements are equal. The first test also means that b is dereferenced only when
    // both hold a value, since !a then covers the case where neither does.
    const auto same_placement = [](const auto& a, const auto& b) {
      return a.has_value() == b.has_value() && (!a || (a->state == b->state && a->normal == b->normal));
    };
    // Same pattern as for placements. Only pid, name and path count towards equality.
    const auto same_process = [](const auto& a, const auto& b) {
      return a.has_value() == b.has_value() &&
             (!a || (a->pid == b->pid && a->name == b->name && a->path == b->path));
    };
    return title == o.title && klass == o.klass && pid == o.pid && visible == o.visible && owned == o.owned &&
           same_placement(placement, o.placement) && rect == o.rect && same_process(process, o.process);
  }
};

// Asks through the ordinary calls and knows nothing of surveys, so running it once outside and
// once inside a survey gives two results that can be compared directly.
Answers answers_for(desktop::X11Desktop& d, desktop::WindowHandle w) {
  Answers a;
  a.title = d.window_text(w);
  a.klass = d.class_name(w);
  a.pid = d.window_process(w);
  a.visible = d.is_visible(w);
  a.owned = d.has_owner(w);
  a.placement = d.placement(w);
  a.rect = d.window_rect(w);
  if (a.pid) a.process = d.process_info(*a.pid);
  return a;
}

// A window made with bare Xlib the old way: a Latin-1 WM_NAME, WM_CLASS, and no _NET_WM_PID.
TEST_F(X11DesktopTest, ReadsOldStyleWindowsTitleClassAndOwner) {
  // The window is made on a connection of the test's own, which makes this process its client.
  // That is why getpid() is the owner expected below.
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 300, 300, 240, 160, 0, 0, 0xffffff);
  // Byte E9 is é in Latin-1, while the wait below looks for C3 A9, the same letter in UTF-8. A
  // title handed on unconverted never matches, and the wait gives up after ten seconds.
  XStoreName(dpy, w, "Caf\xE9 practice");  // STRING is Latin-1
  // Instance name first, class name second; they are expected back in that order. The casts are
  // needed because XClassHint holds non-const pointers.
  XClassHint hint{const_cast<char*>("scorepad"), const_cast<char*>("ScorePad")};
  XSetClassHint(dpy, w, &hint);
  XMapWindow(dpy, w);
  // Sends the buffered requests and waits until the server has handled them. Without it they could
  // stay in Xlib's buffer while the test polls on the other connection.
  XSync(dpy, False);

  const auto found = wait_for_window(*desktop_, "Caf\xC3\xA9 practice");
  ASSERT_TRUE(found) << "the Latin-1 title did not come back as UTF-8";
  EXPECT_EQ(desktop_->class_name(*found), "scorepad.ScorePad");
  // No _NET_WM_PID: the server says which process owns the window.
  EXPECT_EQ(desktop_->window_process(*found), static_cast<desktop::ProcessId>(getpid()));
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
}

// A sandboxed application (Flatpak) writes the pid from its own namespace into _NET_WM_PID: here a pid
// that names another process (init). The server knows which process really owns the window.
TEST_F(X11DesktopTest, TheServerNamesTheOwnerWhenNetWmPidLies) {
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 320, 320, 240, 160, 0, 0, 0xffffff);
  XStoreName(dpy, w, "sandboxed score");
  // Xlib reads format 32 property data as an array of long, even where long has 64 bits, so a
  // narrower type would not do here.
  const long lie = 1;
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&lie), 1);
  // Mapped only after the property is set, so the false pid is already there when the window
  // manager first sees the window.
  XMapWindow(dpy, w);
  XSync(dpy, False);

  const auto found = wait_for_window(*desktop_, "sandboxed score");
  ASSERT_TRUE(found);
  const auto self = static_cast<desktop::ProcessId>(getpid());
  EXPECT_EQ(desktop_->window_process(*found), self);
  {
    const desktop::WindowSurvey survey(*desktop_);
    // The result is dropped on purpose: the call is there so that the owner is asked for after a
    // listing made within the survey.
    desktop_->top_level_windows();
    EXPECT_EQ(desktop_->window_process(*found), self) << "a survey reads the same answer";
  }
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
}

// Records single answers first, repeats them inside a survey, then changes the window from this
// connection and finally from a second one.
TEST_F(X11DesktopTest, ASurveyAnswersAsSingleQuestionsDoAndSeesOurOwnChanges) {
  const std::string title = "survey target";
  TestClient client(X11_TEST_WINDOW, window_args(QString::fromStdString(title), 80, 90, 360, 240));
  TestClient other(X11_TEST_WINDOW, window_args("survey bystander", 600, 90, 300, 200));
  const auto w = wait_for_window(*desktop_, title);
  ASSERT_TRUE(w);
  // The second window must be up before anything is recorded. If it appeared later, the two lists
  // would differ in length for a reason that has nothing to do with surveys.
  ASSERT_TRUE(wait_for_window(*desktop_, "survey bystander"));

  std::vector<std::pair<desktop::WindowHandle, Answers>> single;
  for (const auto h : desktop_->top_level_windows()) single.emplace_back(h, answers_for(*desktop_, h));
  {
    const desktop::WindowSurvey survey(*desktop_);
    const auto listed = desktop_->top_level_windows();
    // Must stop the test on a mismatch, because the loop uses the same index for both lists. The
    // order of the windows has to agree too, not just the set.
    ASSERT_EQ(listed.size(), single.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      ASSERT_EQ(listed[i], single[i].first);
      EXPECT_TRUE(answers_for(*desktop_, listed[i]) == single[i].second)
          << "window " << single[i].second.title;
    }

    // What we change during a survey shows at once.
    const Rect moved{150, 170, 550, 470};
    // The call takes a width and a height, the rectangle holds edges: 150 + 400 = 550 and 170 +
    // 300 = 470.
    desktop_->set_window_pos(*w, moved.left, moved.top, 400, 300);
    EXPECT_EQ(desktop_->window_rect(*w), moved);
    desktop_->show_window(*w, ShowCommand::minimize);
    ASSERT_TRUE(desktop_->placement(*w));
    EXPECT_EQ(desktop_->placement(*w)->state, desktop::WindowState::minimized);
    desktop_->show_window(*w, ShowCommand::restore);
    EXPECT_EQ(desktop_->placement(*w)->state, desktop::WindowState::normal);
  }

  // Once the survey is over, a change made by someone else shows too.
  auto someone_else = desktop::X11Desktop::connect();
  // A second connection plays the other program, so desktop_ is not the one making the change and
  // has to ask the server to learn of it.
  ASSERT_TRUE(someone_else);
  {
    const desktop::WindowSurvey survey(*desktop_);
    // Listed before the move, so an answer kept beyond the end of the survey would show the old
    // place and fail the check below.
    desktop_->top_level_windows();
    someone_else->set_window_pos(*w, 20, 30, 320, 220);
  }
  EXPECT_EQ(desktop_->window_rect(*w), (Rect{20, 30, 340, 250}));
}

TEST_F(X11DesktopTest, PlacesTheFrameExactlyWhereAsked) {
  const std::string title = "placement target";
  TestClient client(X11_TEST_WINDOW, window_args(QString::fromStdString(title), 50, 60, 300, 200));
  const auto w = wait_for_window(*desktop_, title);
  ASSERT_TRUE(w);
  // Without a frame, client and frame rectangles would coincide, and a mistake in converting
  // between them would go unnoticed.
  const auto e = desktop_->frame_extents(*w);
  EXPECT_GT(e.top, 0) << "openbox decorates its windows";

  // The targets include the screen's corner and uneven sizes: the third is 311 by 277, the last
  // 400 by 101.
  for (const Rect& target : {Rect{200, 150, 900, 650}, Rect{0, 0, 640, 480}, Rect{1000, 500, 1311, 777},
                             Rect{37, 411, 437, 512}}) {
    desktop_->set_window_pos(*w, target.left, target.top, target.right - target.left,
                             target.bottom - target.top);
    const auto frame = desktop_->window_rect(*w);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, target) << "frame " << frame->left << "," << frame->top << "," << frame->right << ","
                              << frame->bottom;
    const auto placement = desktop_->placement(*w);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->state, desktop::WindowState::normal);
    // For a window in the normal state, the rectangle to return to is the frame's present one.
    EXPECT_EQ(placement->normal, target);
  }
}

// The window manager does not move a fullscreen window: the move is reported as failed, with where the
// window stayed, instead of passing for done; restoring the window takes it out of fullscreen.
TEST_F(X11DesktopTest, AMoveThatDoesNotTakeEffectFails) {
  const std::string title = "fullscreen target";
  TestClient client(X11_TEST_WINDOW, window_args(QString::fromStdString(title), 100, 100, 400, 300));
  const auto w = wait_for_window(*desktop_, title);
  ASSERT_TRUE(w);
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  // Zeroed first, so the fields not set below stay 0, among them data.l[2], which would name a
  // second state to change.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(*w);
  event.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 2;
  // The state of a mapped window is changed by asking the window manager. The message goes to the
  // root window with these masks because that is where the manager listens.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  // The window manager acts in its own time, so this polls for up to 250 × 20 ms, about five
  // seconds, until the frame is as wide as the 1920 pixel screen.
  for (int i = 0; i < 250 && desktop_->window_rect(*w)->right - desktop_->window_rect(*w)->left < 1920; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(desktop_->window_rect(*w)->right - desktop_->window_rect(*w)->left, 1920) << "not fullscreen";

  try {
    desktop_->set_window_pos(*w, 300, 200, 500, 400);
    ADD_FAILURE() << "a move of a fullscreen window passed for done";
  } catch (const desktop::DesktopError& error) {
    // X geometry notation, width x height + left + top: the error has to say where the window
    // stayed, not where it was asked to go.
    EXPECT_NE(std::string(error.what()).find("1920x1080+0+0"), std::string::npos) << error.what();
  }
  desktop_->show_window(*w, ShowCommand::restore);
  // The very move that failed above now succeeds, which pins the failure on the fullscreen state:
  // 300 + 500 = 800, 200 + 400 = 600.
  desktop_->set_window_pos(*w, 300, 200, 500, 400);
  EXPECT_EQ(desktop_->window_rect(*w), (Rect{300, 200, 800, 600}));
}

TEST_F(X11DesktopTest, MinimisesMaximisesAndRestores) {
  const std::string title = "state target";
  TestClient client(X11_TEST_WINDOW, window_args(QString::fromStdString(title), 300, 200, 500, 400));
  const auto w = wait_for_window(*desktop_, title);
  ASSERT_TRUE(w);
  // The command line sizes the client area, this call the whole frame. The frame read back next is
  // the reference for both returns to normal below.
  desktop_->set_window_pos(*w, 300, 200, 500, 400);
  const auto normal = desktop_->window_rect(*w);
  ASSERT_TRUE(normal);

  desktop_->show_window(*w, ShowCommand::minimize);
  EXPECT_EQ(desktop_->placement(*w)->state, desktop::WindowState::minimized);
  EXPECT_TRUE(desktop_->is_visible(*w)) << "a minimised window still counts as on screen";

  desktop_->show_window(*w, ShowCommand::restore);
  EXPECT_EQ(desktop_->placement(*w)->state, desktop::WindowState::normal);
  EXPECT_EQ(desktop_->window_rect(*w), normal);

  desktop_->show_window(*w, ShowCommand::maximize);
  EXPECT_EQ(desktop_->placement(*w)->state, desktop::WindowState::maximized);
  const auto maximised = desktop_->window_rect(*w);
  ASSERT_TRUE(maximised);
  // A loose bound, twice the normal width of 500, so the test does not depend on the exact area a
  // maximised window gets.
  EXPECT_GT(maximised->right - maximised->left, 1000);

  desktop_->show_window(*w, ShowCommand::show_normal);
  EXPECT_EQ(desktop_->placement(*w)->state, desktop::WindowState::normal);
  EXPECT_EQ(desktop_->window_rect(*w), normal);
}

TEST_F(X11DesktopTest, ClosesPolitelyOrTerminates) {
  TestClient polite(X11_TEST_WINDOW, window_args("polite window", 100, 100, 300, 200));
  // The two flags make it ignore close requests and survive SIGTERM.
  TestClient stubborn(X11_TEST_WINDOW, window_args("stubborn window", 500, 100, 300, 200, true, true));
  const auto p = wait_for_window(*desktop_, "polite window");
  const auto s = wait_for_window(*desktop_, "stubborn window");
  ASSERT_TRUE(p && s);

  EXPECT_TRUE(desktop_->request_close(*p));
  // True even for the window that will ignore it: the result tells that the request was made, not
  // that the window closed.
  EXPECT_TRUE(desktop_->request_close(*s));
  EXPECT_TRUE(polite.wait_for_exit(5000)) << "a polite close request should end the test application";
  EXPECT_FALSE(stubborn.wait_for_exit(500)) << "the stubborn window ignores close requests";
  EXPECT_TRUE(desktop_->process_exists(stubborn.pid()));

  // Ending a process only asks: the call does not wait for the process to go, so one that ignores the
  // request is still there when it returns, and the caller decides how long to wait.
  EXPECT_TRUE(desktop_->terminate_process(stubborn.pid(), desktop::Termination::request));
  EXPECT_TRUE(desktop_->process_exists(stubborn.pid()));
  EXPECT_TRUE(stubborn.process().waitForReadyRead(5000));
  // READY from start-up comes over the same channel, so TERM is looked for within the output.
  // Finding it proves that the request arrived and was survived, not that it was never sent.
  EXPECT_TRUE(stubborn.process().readAllStandardOutput().contains("TERM"));
  EXPECT_FALSE(stubborn.wait_for_exit(200)) << "it ignores SIGTERM";
  EXPECT_TRUE(desktop_->terminate_process(stubborn.pid(), desktop::Termination::force));
  EXPECT_TRUE(stubborn.wait_for_exit(5000));
  EXPECT_FALSE(desktop_->process_exists(stubborn.pid()));
  EXPECT_FALSE(desktop_->terminate_process(desktop_->own_process_id(), desktop::Termination::force))
      << "never ourselves";
}

TEST_F(X11DesktopTest, AVanishedWindowIsReportedNotFatal) {
  TestClient client(X11_TEST_WINDOW, window_args("short-lived window", 100, 100, 300, 200));
  const auto w = wait_for_window(*desktop_, "short-lived window");
  ASSERT_TRUE(w);
  client.process().kill();
  // The process can be gone a moment before the server drops its window, hence the polling below,
  // for up to 100 × 20 ms, two seconds.
  client.wait_for_exit(5000);
  // The window is gone now: queries answer "nothing", requests fail with an error.
  for (int i = 0; i < 100 && desktop_->window_rect(*w); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(desktop_->window_rect(*w));
  EXPECT_FALSE(desktop_->placement(*w));
  EXPECT_FALSE(desktop_->is_visible(*w));
  EXPECT_THROW(desktop_->set_window_pos(*w, 0, 0, 100, 100), desktop::DesktopError);
  EXPECT_THROW(desktop_->show_window(*w, ShowCommand::minimize), desktop::DesktopError);
  // Unlike the two calls above, a close request for a missing window returns false and does not
  // throw.
  EXPECT_FALSE(desktop_->request_close(*w));
}

TEST_F(X11DesktopTest, TerminalSettlesOnItsSizeIncrement) {
  // 80x24 counts character cells, +40+40 is in pixels. The -T title is what the wait below looks
  // for.
  TestClient term("xterm", {"-T", "lumetto xterm", "-geometry", "80x24+40+40"});
  const auto w = wait_for_window(*desktop_, "lumetto xterm");
  ASSERT_TRUE(w) << "xterm did not start";
  const Rect target{400, 300, 1000, 700};
  desktop_->set_window_pos(*w, target.left, target.top, target.right - target.left,
                           target.bottom - target.top);
  const auto frame = desktop_->window_rect(*w);
  ASSERT_TRUE(frame);
  // Only the size may give way to the cell grid; the top left corner must be exact.
  EXPECT_EQ(frame->left, target.left);
  EXPECT_EQ(frame->top, target.top);
  // A character cell is at most 20 px wide and 30 px high in any xterm font.
  EXPECT_NEAR(frame->right, target.right, 20);
  // Either side of the target passes: a bottom edge from 670 to 730, and likewise a right edge
  // from 980 to 1020.
  EXPECT_NEAR(frame->bottom, target.bottom, 30);
}

// A client window of our own, made with Xlib on a connection of the test's, that claims to belong to
// `pid` (_NET_WM_PID): the test changes it at moments of its choosing.
class OwnWindow {
 public:
  OwnWindow(Display* dpy, const char* title, long pid) : dpy_(dpy) {
    w_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 200, 200, 300, 200, 0, 0, 0);
    XStoreName(dpy, w_, title);
    XChangeProperty(dpy, w_, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(dpy, w_);
    XFlush(dpy);
  }
  ~OwnWindow() { close(); }
  void retitle(const char* title) {
    XStoreName(dpy_, w_, title);
    XFlush(dpy_);
  }
  void close() {
    if (w_ == 0) return;
    XDestroyWindow(dpy_, w_);
    XFlush(dpy_);
    w_ = 0;
  }

 private:
  Display* dpy_;
  Window w_ = 0;
};

// The change watch dates a window's title change, a move and the loss of another window of its
// process, and leaves a window that holds still at the date of its last change.
TEST_F(X11DesktopTest, TheChangeWatchDatesEachChangeOfAWindow) {
  using Clock = std::chrono::steady_clock;
  EXPECT_FALSE(desktop_->last_window_change({1}).has_value()) << "dates given before watching";
  ASSERT_TRUE(desktop_->watch_window_changes());
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const long pid = 4000000;  // no real process has it
  OwnWindow main_window(dpy, "watch: main", pid);
  OwnWindow splash(dpy, "watch: splash", pid);
  const auto w = wait_for_window(*desktop_, "watch: main");
  ASSERT_TRUE(w);
  ASSERT_TRUE(wait_for_window(*desktop_, "watch: splash"));

  // Settled: the date stays where the last change left it while time passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto settled = desktop_->last_window_change({*w});
  ASSERT_TRUE(settled);
  EXPECT_LT(*settled, Clock::now() - std::chrono::milliseconds(250));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(desktop_->last_window_change({*w}), settled);

  // Each change moves the date to its moment (the watch hears of it within a moment).
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"retitled", [&] { main_window.retitle("watch: main, page 2"); }},
      {"moved", [&] { desktop_->set_window_pos(*w, 300, 250, 400, 300); }},
      {"a window of its process closed", [&] { splash.close(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = Clock::now();
    c.change();
    const auto deadline = before + std::chrono::seconds(2);
    std::optional<Clock::time_point> dated;
    while (Clock::now() < deadline) {
      dated = desktop_->last_window_change({*w});
      if (dated && *dated >= before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(dated);
    EXPECT_GE(*dated, before) << "the change was not heard of";
    EXPECT_LT(*dated, before + std::chrono::milliseconds(500));
  }
  main_window.close();
  XCloseDisplay(dpy);
}

}  // namespace
}  // namespace lumetto
