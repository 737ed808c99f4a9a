// The pure rules of the X11 desktop: where a client asks to go for a frame position, and what /proc says.

#include "window_management/desktop/x11/x11_desktop.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/X.h>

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

TEST(X11Geometry, ProcessesComeFromProc) {
  const auto self = desktop::read_proc_process("/proc", static_cast<desktop::ProcessId>(getpid()));
  ASSERT_TRUE(self);
  EXPECT_EQ(self->name, "x11_x11_geometry_test");
  EXPECT_EQ(self->path.substr(self->path.rfind('/') + 1), "x11_x11_geometry_test");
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
  EXPECT_EQ(odd->path, "");
  const auto all = desktop::read_proc_processes(root.string());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].pid, 41u);
}

}  // namespace
}  // namespace lumetto
