// The pure rules of the X11 desktop: where a client asks to go for a frame position, and what /proc says.

#include "window_management/desktop/x11/x11_desktop.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/X.h>
#include <X11/Xutil.h>

namespace lumetto {
namespace {

using desktop::ClientPosition;
using desktop::FrameExtents;
using desktop::Rect;

TEST(X11Geometry, ClientPositionKeepsTheGravityReferencePoint) {
  // A 400x300 frame at (100, 50) with a 4 px border and a 20 px title bar: client 392x276.
  const Rect frame{100, 50, 500, 350};
  const FrameExtents e{4, 4, 20, 4};
  const int cw = 392, ch = 276;
  struct Case {
    int gravity;
    ClientPosition expected;
  };
  for (const Case& c :
       {Case{NorthWestGravity, {100, 50}}, Case{StaticGravity, {104, 70}}, Case{NorthEastGravity, {108, 50}},
        Case{SouthWestGravity, {100, 74}}, Case{SouthEastGravity, {108, 74}}, Case{CenterGravity, {104, 62}},
        Case{0, {100, 50}}}) {
    const auto p = desktop::client_position_for_frame(c.gravity, frame, e, cw, ch);
    EXPECT_EQ(p.x, c.expected.x) << "gravity " << c.gravity;
    EXPECT_EQ(p.y, c.expected.y) << "gravity " << c.gravity;
  }
}

TEST(X11Geometry, SizesTheHintsAllow) {
  // An xterm: 6x13 cells with a 4 px base and a 1 px minimum beyond it.
  std::vector<long> term(18, 0);
  term[0] = PMinSize | PResizeInc | PBaseSize;
  term[5] = 10, term[6] = 17, term[9] = 6, term[10] = 13, term[15] = 4, term[16] = 4;
  const auto xterm = desktop::size_hints_from(term);
  // A video player keeping a 4:3 picture.
  std::vector<long> video(18, 0);
  video[0] = PAspect;
  video[11] = 320, video[12] = 240, video[13] = 320, video[14] = 240;
  const auto player = desktop::size_hints_from(video);
  const desktop::SizeHints none;
  struct Case {
    const char* what;
    const desktop::SizeHints& hints;
    int asked_w, asked_h, w, h;
    bool allowed;
  } cases[] = {
      {"as asked", none, 600, 400, 600, 400, true},
      {"within the slack", none, 600, 400, 602, 398, true},
      {"off by more, no hints", none, 600, 400, 594, 387, false},
      {"a cell below", xterm, 603, 407, 598, 407, true},
      {"a cell above", xterm, 603, 407, 604, 407, true},
      {"off the cell grid", xterm, 603, 407, 597, 407, false},
      {"two cells off", xterm, 603, 407, 592, 394, false},
      {"the minimum when asked for less", xterm, 3, 3, 10, 17, true},
      {"the shape kept, width as asked", player, 640, 600, 640, 480, true},
      {"the shape kept, height as asked", player, 900, 480, 640, 480, true},
      {"the shape kept, neither side as asked", player, 700, 600, 640, 480, false},
      {"the shape not kept", player, 640, 600, 640, 500, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::size_within_hints(c.hints, c.asked_w, c.asked_h, c.w, c.h, 2), c.allowed) << c.what;
  }
}

TEST(X11Geometry, ProcessesComeFromProc) {
  const auto self = desktop::read_proc_process("/proc", static_cast<desktop::ProcessId>(getpid()));
  ASSERT_TRUE(self);
  EXPECT_EQ(self->name, "x11_tests");
  EXPECT_EQ(self->path.substr(self->path.rfind('/') + 1), "x11_tests");
  EXPECT_TRUE(desktop::proc_process_alive("/proc", static_cast<desktop::ProcessId>(getpid())));

  // A fake /proc: a zombie is not alive; a process whose exe cannot be read is named by comm, and a
  // comm with blanks and parentheses does not confuse the state field.
  const auto root = testing::make_temp_dir("proc");
  const auto make = [&](int pid, const std::string& stat, const std::string& comm) {
    std::filesystem::create_directories(root / std::to_string(pid));
    testing::write_file(root / std::to_string(pid) / "stat", stat);
    testing::write_file(root / std::to_string(pid) / "comm", comm);
  };
  make(41, "41 (my (odd) app) S 1 2 3\n", "my (odd) app\n");
  make(42, "42 (gone) Z 1 2 3\n", "gone\n");
  EXPECT_TRUE(desktop::proc_process_alive(root.string(), 41));
  EXPECT_FALSE(desktop::proc_process_alive(root.string(), 42));
  EXPECT_FALSE(desktop::proc_process_alive(root.string(), 43));
  const auto odd = desktop::read_proc_process(root.string(), 41);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->name, "my (odd) app");
  EXPECT_EQ(odd->parent, std::optional<desktop::ProcessId>(1));
  EXPECT_EQ(odd->started, 0u) << "a stat line too short to hold it";
  EXPECT_EQ(odd->path, "");
  make(44, "44 (a b) S 41 44 44 0 -1 4194304 99 0 0 0 1 2 0 0 20 0 1 0 987654 1000 50\n", "a b\n");
  const auto child = desktop::read_proc_process(root.string(), 44);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->parent, std::optional<desktop::ProcessId>(41));
  EXPECT_EQ(child->started, 987654u);
  const auto all = desktop::read_proc_processes(root.string());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].pid, 41u);
}

}  // namespace
}  // namespace lumetto
