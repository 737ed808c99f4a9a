// Default applications on Linux: the desktop's own choice per MIME type, recorded as the program name
// the process list shows, and opening a file in that program without a shell.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

#include "core/default_apps.h"
#include "support/test_environment.h"
#include "window_management/support/fake_commands.h"

namespace lumetto {
namespace {
namespace fs = std::filesystem;
using testing::FakeCommandRunner;

TEST(LinuxDefaultApps, DesktopEntryExecutable) {
  struct Case {
    std::string text;
    std::optional<std::string> program;
  };
  const std::vector<Case> cases = {
      {"[Desktop Entry]\nName=VLC\nExec=/usr/bin/vlc --started-from-file %U\n", "vlc"},
      {"[Desktop Entry]\r\nExec=musescore4 %F\r\n", "musescore4"},
      {"[Desktop Entry]\nExec=\"/opt/Guitar Pro 8/GuitarPro\" %f\n", "GuitarPro"},
      {"[Desktop Entry]\nExec=env GDK_BACKEND=x11 QT_SCALE=1 transcribe %f\n", "transcribe"},
      // Only the main group counts: an action's Exec line is not the program.
      {"[Desktop Action new]\nExec=other\n[Desktop Entry]\nExec=evince %U\n", "evince"},
      {"[Desktop Entry]\nName=No program\n", std::nullopt},
      {"[Desktop Entry]\nExec=\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_entry_executable(c.text), c.program) << c.text;
}

class LinuxLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apps_ = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
    fs::create_directories(apps_);
    testing::write_file(apps_ / "scoreview.desktop", "[Desktop Entry]\nName=Score View\nExec=scoreview %f\n");
  }
  fs::path apps_;
  FakeCommandRunner commands_;
};

TEST_F(LinuxLookupTest, ScanRecordsTheProgramOfTheDefaultDesktopEntry) {
  ScopedPlatform platform(Platform::other, nullptr);
  ScopedCommandRunner scope{commands_};
  commands_.answers.push_back(FakeCommandRunner::exited(0, "scoreview.desktop\n"));
  EXPECT_EQ(_get_linux_default_app_for_ext(".pdf"), "scoreview");
  ASSERT_EQ(commands_.calls.size(), 1u);
  EXPECT_EQ(commands_.calls[0].program, "xdg-mime");
  EXPECT_EQ(commands_.calls[0].arguments, (std::vector<std::string>{"query", "default", "application/pdf"}));

  // Nothing configured, an entry that is not installed, or an answer that is a path: nothing found.
  for (const std::string answer : {"", "missing.desktop", "../../etc/passwd.desktop"}) {
    commands_.answers.push_back(FakeCommandRunner::exited(0, answer));
    EXPECT_EQ(_get_linux_default_app_for_ext(".pdf"), std::nullopt) << answer;
  }
  commands_.answers.push_back(FakeCommandRunner::exited(1));
  EXPECT_EQ(_get_linux_default_app_for_ext(".pdf"), std::nullopt);
  // An extension without a known MIME type is not asked about.
  const auto asked = commands_.calls.size();
  EXPECT_EQ(_get_linux_default_app_for_ext(".zzqqx"), std::nullopt);
  EXPECT_EQ(commands_.calls.size(), asked);
}

TEST_F(LinuxLookupTest, OpensInTheProgramWhenItIsOnThePathElseWithXdgOpen) {
  ScopedPlatform platform(Platform::other, nullptr);
  ScopedCommandRunner scope{commands_};
  const fs::path bin = testing::make_temp_dir("bin");
  testing::write_file(bin / "scoreview", "#!/bin/sh\n");
  fs::permissions(bin / "scoreview", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

  const std::string file = "/tmp/Étude \"No. 1\"; rm -rf ~.pdf";
  EXPECT_TRUE(open_in_default_app(file, "scoreview").ok);
  ASSERT_EQ(commands_.calls.size(), 1u);
  EXPECT_TRUE(commands_.calls[0].detached);
  EXPECT_EQ(commands_.calls[0].program, (bin / "scoreview").string());
  EXPECT_EQ(commands_.calls[0].arguments, std::vector<std::string>{file})
      << "the file is one argument, as is";

  EXPECT_TRUE(open_in_default_app(file, "vlc.exe").ok);  // a Windows name from the built-in table
  ASSERT_EQ(commands_.calls.size(), 2u);
  EXPECT_EQ(commands_.calls[1].program, "xdg-open");
  EXPECT_EQ(commands_.calls[1].arguments, std::vector<std::string>{file});
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace lumetto
