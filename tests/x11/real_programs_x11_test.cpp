// The window manager against the programs musicians really use on Linux, as Debian ships them: mupdf
// (a wrapper script that runs mupdf-x11, two scores open, pages turned), mpv (a video, fullscreen) and
// xterm (a size in character cells), under Xvfb + openbox. The PDF files are written here by hand.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include "support/generated_media.h"
#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"
#include "x11/support/test_windows.h"

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace lumetto {
namespace {

using desktop::Rect;
using desktop::WindowHandle;
using desktop::WindowState;

using testing::pdf_with_pages;

int frame_error(const Rect& a, const Rect& b) {
  return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                   std::abs(a.bottom - b.bottom)});
}

std::string text(const Rect& r) {
  return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
         std::to_string(r.left) + "+" + std::to_string(r.top);
}

class RealProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = testing::connect_or_fail();
    if (!desktop_) GTEST_SKIP();
    manager_ = std::make_unique<WindowsWindowManager>(*desktop_, &pause_with_event_loop);
    ASSERT_TRUE(files_.isValid());
  }

  void TearDown() override {
    // Whatever a test started and left running, with everything it started in turn.
    if (!desktop_) return;
    std::set<desktop::ProcessId> ours(started_.begin(), started_.end());
    const auto processes = desktop::read_proc_processes("/proc");
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& p : processes) {
        if (p.parent && ours.contains(*p.parent) && ours.insert(p.pid).second) grew = true;
      }
    }
    for (const auto pid : ours) kill(static_cast<pid_t>(pid), SIGKILL);
  }

  QString file(const QString& name, const QByteArray& content) {
    const QString path = files_.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    return path;
  }

  // Starts a program the way Lumetto's launcher does (detached), and tells the manager, as the launcher
  // must, what it started for the configured name.
  qint64 launch(const std::string& configured_name, const QString& program, const QStringList& args) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    EXPECT_TRUE(process.startDetached(&pid)) << program.toStdString();
    if (pid > 0) {
      started_.push_back(static_cast<desktop::ProcessId>(pid));
      manager_->remember_launch(configured_name, pid);
    }
    return pid;
  }

  std::optional<WindowHandle> window_where(const std::function<bool(const std::string&)>& title_fits,
                                           double seconds = 15.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto w : desktop_->top_level_windows()) {
        if (title_fits(desktop_->window_text(w)) && desktop_->is_visible(w)) {
          const auto e = desktop_->frame_extents(w);
          if (e.top > 0 || e.left > 0) return w;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  std::optional<WindowHandle> window_starting(const std::string& prefix) {
    return window_where([&](const std::string& title) { return title.starts_with(prefix); });
  }

  void place(WindowHandle w, const Rect& r) {
    desktop_->set_window_pos(w, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  // What a user does with the keyboard or the window's menu, sent as another client would.
  void press_key(WindowHandle w, KeySym key) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = dpy;
    event.xkey.window = static_cast<Window>(w);
    event.xkey.root = DefaultRootWindow(dpy);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(dpy, key);
    XSendEvent(dpy, static_cast<Window>(w), True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(dpy, static_cast<Window>(w), True, KeyReleaseMask, &event);
    XSync(dpy, False);
    XCloseDisplay(dpy);
  }
  void make_fullscreen(WindowHandle w) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(w);
    event.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 2;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(dpy, False);
    XCloseDisplay(dpy);
  }
  bool is_fullscreen(WindowHandle w) {
    Display* dpy = XOpenDisplay(nullptr);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, static_cast<Window>(w), XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64,
                           False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      const Atom fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
      for (unsigned long i = 0; i < count; ++i) found |= reinterpret_cast<Atom*>(data)[i] == fullscreen;
      XFree(data);
    }
    XCloseDisplay(dpy);
    return found;
  }
  template <class Predicate>
  bool eventually(Predicate done, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  static void measure(const std::string& what) { std::cout << "[measure] " << what << std::endl; }

  std::unique_ptr<desktop::X11Desktop> desktop_;
  std::unique_ptr<WindowsWindowManager> manager_;
  QTemporaryDir files_;
  std::vector<desktop::ProcessId> started_;
};

// A launcher that is a wrapper script: one that execs the program (same process, another name), one
// that runs it as a child and waits. Either way the configured name finds, captures and closes it, and
// is never reported closed while the program runs.
TEST_F(RealProgramsTest, AWrapperScriptsProgramGoesByTheConfiguredName) {
  for (const bool exec : {true, false}) {
    SCOPED_TRACE(exec ? "exec" : "child");
    const std::string title = exec ? "wrapped score (exec)" : "wrapped score (child)";
    const QString script = file(
        "scorepad", QByteArray("#!/bin/sh\n") + (exec ? "exec " : "") + "\"" X11_TEST_WINDOW "\" \"$@\"\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    ASSERT_FALSE(manager_->is_app_running("scorepad"));
    const qint64 pid =
        launch("scorepad", script, testing::window_args(QString::fromStdString(title), 200, 150, 500, 400));
    const auto w = window_starting(title);
    ASSERT_TRUE(w);

    EXPECT_TRUE(manager_->is_app_running("scorepad"));
    const WindowLayout captured = manager_->capture_snapshot({"scorepad"});
    ASSERT_EQ(captured.size(), 1u) << captured.dump();
    EXPECT_EQ(captured[0]["app"], "x11_test_window");

    const CleanupResult cleanup = manager_->cleanup_previous_item({"scorepad"}, 5.0);
    EXPECT_EQ(cleanup.closed, std::vector<std::string>{"scorepad"});
    EXPECT_FALSE(desktop_->process_exists(static_cast<desktop::ProcessId>(pid)));
    EXPECT_FALSE(manager_->is_app_running("scorepad"));
  }
}

// mupdf as Debian ships it: "mupdf" is a script that runs mupdf-x11. Two scores open.
TEST_F(RealProgramsTest, MupdfIsCapturedAndClosedAsMupdf) {
  const QString etude = file("etude.pdf", pdf_with_pages(3));
  const QString scales = file("scales.pdf", pdf_with_pages(3));
  const LaunchBaseline baseline = manager_->snapshot_before_launch();
  launch("mupdf", "mupdf", {etude});
  launch("mupdf", "mupdf", {scales});
  ASSERT_TRUE(window_starting("etude.pdf"));
  ASSERT_TRUE(window_starting("scales.pdf"));

  EXPECT_EQ(manager_->resolve_app_identity_with("mupdf", nullptr, baseline),
            std::optional<std::string>("mupdf-x11"));
  EXPECT_TRUE(manager_->is_app_running("mupdf"));
  const WindowLayout captured = manager_->capture_snapshot({"mupdf"});
  ASSERT_EQ(captured.size(), 2u) << captured.dump();
  EXPECT_EQ(captured[0]["process_name"], "mupdf-x11");

  QElapsedTimer took;
  took.start();
  const CleanupResult cleanup = manager_->cleanup_previous_item({"mupdf"}, 5.0);
  measure("mupdf: polite close of 2 windows took " + std::to_string(took.elapsed()) + " ms");
  EXPECT_EQ(cleanup.closed, std::vector<std::string>{"mupdf"});
  for (const auto pid : started_) EXPECT_FALSE(desktop_->process_exists(pid)) << pid;
}

// Two scores in mupdf; a page turned in the second changes its title before the restore. Each window
// goes back to its own place.
TEST_F(RealProgramsTest, MupdfWindowsKeepTheirPlacesAfterAPageTurn) {
  launch("mupdf", "mupdf", {file("etude.pdf", pdf_with_pages(3))});
  launch("mupdf", "mupdf", {file("scales.pdf", pdf_with_pages(3))});
  const auto etude = window_starting("etude.pdf - 1/3");
  const auto scales = window_starting("scales.pdf - 1/3");
  ASSERT_TRUE(etude && scales);
  const Rect etude_place{40, 30, 840, 1000}, scales_place{1000, 60, 1800, 1010};
  place(*etude, etude_place);
  place(*scales, scales_place);
  const WindowLayout saved = manager_->capture_snapshot({"mupdf-x11"});
  ASSERT_EQ(saved.size(), 2u);

  place(*etude, {500, 300, 900, 700});
  place(*scales, {100, 100, 500, 500});
  press_key(*scales, XK_Next);
  ASSERT_TRUE(eventually([&] { return desktop_->window_text(*scales).starts_with("scales.pdf - 2/3"); }))
      << desktop_->window_text(*scales);

  const RestoreResult result = manager_->restore_snapshot(saved, true, {});
  EXPECT_EQ(result.restored, 2);
  EXPECT_LE(frame_error(*desktop_->window_rect(*etude), etude_place), 2)
      << text(*desktop_->window_rect(*etude));
  EXPECT_LE(frame_error(*desktop_->window_rect(*scales), scales_place), 2)
      << text(*desktop_->window_rect(*scales));
  measure("mupdf: restore error " + std::to_string(frame_error(*desktop_->window_rect(*etude), etude_place)) +
          " px and " + std::to_string(frame_error(*desktop_->window_rect(*scales), scales_place)) + " px");
}

// A maximised score: the restore maximises it without first giving it a screen-sized normal size, so
// un-maximising afterwards gives back the size the musician had.
TEST_F(RealProgramsTest, AMaximisedMupdfKeepsItsNormalSize) {
  launch("mupdf", "mupdf", {file("etude.pdf", pdf_with_pages(2))});
  const auto w = window_starting("etude.pdf");
  ASSERT_TRUE(w);
  const Rect normal{300, 200, 1000, 900};
  place(*w, normal);
  desktop_->show_window(*w, desktop::ShowCommand::maximize);
  const WindowLayout saved = manager_->capture_snapshot({"mupdf-x11"});
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["show_cmd"], "maximized");

  desktop_->show_window(*w, desktop::ShowCommand::show_normal);
  const RestoreResult result = manager_->restore_snapshot(saved, true, {});
  EXPECT_EQ(result.restored, 1);
  EXPECT_EQ(desktop_->placement(*w)->state, WindowState::maximized);
  desktop_->show_window(*w, desktop::ShowCommand::show_normal);
  EXPECT_LE(frame_error(*desktop_->window_rect(*w), normal), 2) << text(*desktop_->window_rect(*w));
}

// mpv playing a video, made fullscreen after the layout was saved: the restore takes it out of
// fullscreen and puts it back.
TEST_F(RealProgramsTest, AFullscreenMpvIsTakenOutOfFullscreenAndPlaced) {
  launch("mpv", "mpv",
         {"--force-window=yes", "--ao=null", "--vo=x11", "--keep-open=yes", "--loop=inf",
          "--title=lesson video - mpv", "av://lavfi:testsrc=size=320x240:rate=5"});
  const auto w = window_starting("lesson video - mpv");
  ASSERT_TRUE(w) << "mpv did not show its window";
  const Rect where{200, 150, 840, 650};
  place(*w, where);
  const Rect saved_frame = *desktop_->window_rect(*w);  // the shape mpv keeps decides the height
  const WindowLayout saved = manager_->capture_snapshot({"mpv"});
  ASSERT_EQ(saved.size(), 1u);

  make_fullscreen(*w);
  ASSERT_TRUE(eventually([&] { return is_fullscreen(*w); }));
  QElapsedTimer took;
  took.start();
  const RestoreResult result = manager_->restore_snapshot(saved, true, {});
  measure("mpv: restore from fullscreen took " + std::to_string(took.elapsed()) + " ms");
  EXPECT_EQ(result.restored, 1) << (result.errors.empty() ? "" : result.errors.front());
  EXPECT_FALSE(is_fullscreen(*w));
  EXPECT_LE(frame_error(*desktop_->window_rect(*w), saved_frame), 2) << text(*desktop_->window_rect(*w));
}

// xterm takes sizes in character cells. A saved size between two cells is restored to the nearest cell,
// counted as restored, and the wait ends on the window manager's answer instead of running its course.
TEST_F(RealProgramsTest, AnXtermAtASizeBetweenCellsIsRestored) {
  launch("xterm", "xterm", {"-T", "lesson notes", "-geometry", "80x24+40+40"});
  const auto w = window_starting("lesson notes");
  ASSERT_TRUE(w) << "xterm did not start";
  WindowLayout saved = manager_->capture_snapshot({"xterm"});
  ASSERT_EQ(saved.size(), 1u);
  // Saved a little off the cell grid (3 x 5 px), as another font or another xterm would leave it.
  const Rect target{400, 300, 400 + (saved[0]["width"].get<int>() + 3),
                    300 + (saved[0]["height"].get<int>() + 5)};
  saved[0]["normal_rect"] = {target.left, target.top, target.right, target.bottom};
  saved[0]["current_rect"] = saved[0]["normal_rect"];

  for (int round = 1; round <= 2; ++round) {  // the second finds it already there
    QElapsedTimer took;
    took.start();
    const RestoreResult result = manager_->restore_snapshot(saved, true, {});
    measure("xterm: restore at an off-cell size, round " + std::to_string(round) + ", took " +
            std::to_string(took.elapsed()) + " ms");
    EXPECT_EQ(result.restored, 1) << (result.errors.empty() ? "" : result.errors.front());
    EXPECT_TRUE(result.errors.empty());
    const Rect now = *desktop_->window_rect(*w);
    EXPECT_EQ(now.left, target.left);
    EXPECT_EQ(now.top, target.top);
    EXPECT_LE(std::abs(now.right - target.right), 20) << text(now);
    EXPECT_LE(std::abs(now.bottom - target.bottom), 30) << text(now);
  }
}

// A layout saved with a second monitor that is gone now: the window comes onto the screen.
TEST_F(RealProgramsTest, AWindowSavedOnAMonitorNowGoneComesOntoTheScreen) {
  launch("xterm", "xterm", {"-T", "chord chart", "-geometry", "60x20+40+40"});
  const auto w = window_starting("chord chart");
  ASSERT_TRUE(w);
  WindowLayout saved = manager_->capture_snapshot({"xterm"});
  ASSERT_EQ(saved.size(), 1u);
  const int width = saved[0]["width"], height = saved[0]["height"];
  saved[0]["normal_rect"] = {2400, 100, 2400 + width, 100 + height};
  saved[0]["current_rect"] = saved[0]["normal_rect"];
  const RestoreResult result = manager_->restore_snapshot(saved, true, {});
  EXPECT_EQ(result.restored, 1);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], "Moved chord chart onto the screen: its saved place is off every monitor");
  const Rect now = *desktop_->window_rect(*w);
  EXPECT_EQ(now.right, 1920) << text(now);
  EXPECT_EQ(now.top, 100);
}

// Each program through the whole round a practice item makes: capture, a restore of moved, minimised
// and maximised windows, and the clean-up. The figures are printed for the record; the test checks
// only what a musician would see.
TEST_F(RealProgramsTest, EachProgramThroughAWholeRound) {
  struct Program {
    std::string configured;
    QString command;
    QStringList args;
    std::string title;
  };
  const QString score = file("round.pdf", pdf_with_pages(2));
  const Program programs[] = {
      {"mupdf", "mupdf", {score}, "round.pdf"},
      {"mpv",
       "mpv",
       {"--force-window=yes", "--ao=null", "--vo=x11", "--loop=inf", "--title=round video - mpv",
        "av://lavfi:testsrc=size=320x240:rate=5"},
       "round video - mpv"},
      {"xterm", "xterm", {"-T", "round notes", "-geometry", "70x20+40+40"}, "round notes"},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.configured);
    const LaunchBaseline baseline = manager_->snapshot_before_launch();
    launch(program.configured, program.command, program.args);
    const auto w = window_starting(program.title);
    ASSERT_TRUE(w);
    const auto resolved = manager_->resolve_app_identity_with(program.configured, nullptr, baseline);
    ASSERT_TRUE(resolved);
    place(*w, {150, 120, 850, 620});
    const Rect normal = *desktop_->window_rect(*w);

    QElapsedTimer took;
    took.start();
    const WindowLayout saved = manager_->capture_snapshot({program.configured});
    const auto capture_us = took.nsecsElapsed() / 1000;
    ASSERT_EQ(saved.size(), 1u);

    int worst = 0;
    std::string states;
    for (const auto& [state, word] : {std::pair{desktop::ShowCommand::minimize, "minimised"},
                                      std::pair{desktop::ShowCommand::maximize, "maximised"},
                                      std::pair{desktop::ShowCommand::restore, "moved"}}) {
      desktop_->show_window(*w, state);
      if (state == desktop::ShowCommand::restore) place(*w, {600, 500, 1000, 800});
      const RestoreResult result = manager_->restore_snapshot(saved, true, {});
      EXPECT_EQ(result.restored, 1) << word;
      EXPECT_EQ(desktop_->placement(*w)->state, WindowState::normal) << word;
      worst = std::max(worst, frame_error(*desktop_->window_rect(*w), normal));
      states += std::string(states.empty() ? "" : ", ") + word;
    }
    EXPECT_LE(worst, 2);

    took.restart();
    const CleanupResult cleanup = manager_->cleanup_previous_item({program.configured}, 5.0);
    const auto close_ms = took.elapsed();
    EXPECT_EQ(cleanup.closed, std::vector<std::string>{program.configured});
    measure(program.configured + " runs as " + *resolved + ": capture " + std::to_string(capture_us) +
            " us; restore error " + std::to_string(worst) + " px from " + states +
            "; clean-up closed it in " + std::to_string(close_ms) + " ms");
  }
}

}  // namespace
}  // namespace lumetto
