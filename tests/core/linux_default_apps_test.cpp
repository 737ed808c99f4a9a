// Default applications on Linux: desktop entries read and their Exec lines expanded as the desktops do,
// the entry found again from the program name the library keeps, and the file opened by running the
// resulting argument list directly, never through a shell.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/default_apps.h"
#include "core/default_apps_linux.h"
#include "support/test_environment.h"
#include "window_management/support/fake_commands.h"

namespace lumetto {
namespace {
namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// A file name a shell would misread, with a field code of its own that must not be expanded again.
const std::string FILE_PATH = "/music/Étude \"No. 1\"; $(rm -rf ~) 100%f.pdf";

std::optional<Arguments> arguments_for(const std::string& entry_text) {
  const auto entry = parse_desktop_entry("[Desktop Entry]\n" + entry_text, "/apps/scoreview.desktop");
  if (!entry) return std::nullopt;
  return desktop_exec_arguments(*entry, FILE_PATH);
}

TEST(DesktopExec, EachLineGivesTheArgumentsTheDesktopWouldRun) {
  struct Case {
    const char* what;
    std::string entry;  // the lines of the main group, as written in the file
    Arguments expected;
  };
  const std::vector<Case> cases = {
      {"plain program", "Exec=evince %U", {"evince", FILE_PATH}},
      {"quoted arguments with spaces",
       "Exec=\"/opt/Guitar Pro 8/GuitarPro\" --title \"Practice Room\" %f",
       {"/opt/Guitar Pro 8/GuitarPro", "--title", "Practice Room", FILE_PATH}},
      {"Flatpak file forwarding",
       "Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=vlc --file-forwarding "
       "org.videolan.VLC @@u %U @@",
       {"/usr/bin/flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=vlc", "--file-forwarding",
        "org.videolan.VLC", "@@u", FILE_PATH, "@@"}},
      // The file is the script's $1, never part of the script.
      {"sh -c launcher",
       R"(Exec=sh -c "exec /opt/transcribe/transcribe \"\\$1\"" sh %f)",
       {"sh", "-c", "exec /opt/transcribe/transcribe \"$1\"", "sh", FILE_PATH}},
      {"python launcher",
       "Exec=python3 /opt/abc/abcview.py %F",
       {"python3", "/opt/abc/abcview.py", FILE_PATH}},
      {"file code inside a word", "Exec=musescore4 --import=%u", {"musescore4", "--import=" + FILE_PATH}},
      {"literal percent", "Exec=mscore --zoom 100%% %f", {"mscore", "--zoom", "100%", FILE_PATH}},
      {"no file field code: the file goes last",
       "Exec=scoreview --fullscreen",
       {"scoreview", "--fullscreen", FILE_PATH}},
      {"icon, name and location",
       "Name=Score View\nIcon=scoreview\nExec=scoreview %i --class=%c %k %F",
       {"scoreview", "--icon", "scoreview", "--class=Score View", "/apps/scoreview.desktop", FILE_PATH}},
      {"no icon: %i gives nothing", "Exec=scoreview %i %f", {"scoreview", FILE_PATH}},
      {"deprecated codes dropped", "Exec=oldview %d %D %n %N %v %m -x%m %f", {"oldview", "-x", FILE_PATH}},
      {"env prefix kept",
       "Exec=env GDK_BACKEND=x11 transcribe %f",
       {"env", "GDK_BACKEND=x11", "transcribe", FILE_PATH}},
      {"escapes: \\s, four backslashes, \\$ and \\\" in quotes",
       R"(Exec="/opt/odd\\\\dir/view er" --label="a\sb" "\\$HOME \"q\"" %f)",
       {"/opt/odd\\dir/view er", "--label=a b", "$HOME \"q\"", FILE_PATH}},
      {"empty quoted argument stays", "Exec=view \"\" %f", {"view", "", FILE_PATH}},
      {"blanks around the key and value", "Exec = view   --page 1\t%f  ", {"view", "--page", "1", FILE_PATH}},
      {"single quotes and a backslash as a shell reads them",
       R"(Exec=view 'a b' c\ d %f)",
       {"view", "a b", "c d", FILE_PATH}},
  };
  for (const Case& c : cases) EXPECT_EQ(arguments_for(c.entry), c.expected) << c.what;
}

TEST(DesktopExec, LinesThatCannotBeRunAsWrittenGiveNothing) {
  const std::pair<const char*, std::string> cases[] = {
      {"file code inside quotes", "Exec=view \"%f\""},
      {"file code inside a shell script", "Exec=sh -c \"view %f\""},
      {"file code inside single quotes", "Exec=sh -c 'view %f'"},
      {"unknown field code", "Exec=view %x %f"},
      {"%F inside a word", "Exec=view --files=%F"},
      {"%U inside a word", "Exec=view x%U"},
      {"two file codes", "Exec=view %f %U"},
      {"unterminated quote", "Exec=\"view %f"},
      {"trailing backslash", "Exec=view %f \\"},
      {"empty", "Exec="},
      {"only blanks", "Exec=   "},
      {"no Exec line", "Name=Viewer"},
  };
  for (const auto& [what, entry] : cases) EXPECT_EQ(arguments_for(entry), std::nullopt) << what;
}

TEST(DesktopEntry, ProgramNameIsTheFirstWordOfTheMainGroupsExecLine) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"[Desktop Entry]\nName=VLC\nExec=/usr/bin/vlc --started-from-file %U\n", "vlc"},
      {"[Desktop Entry]\r\nExec=musescore4 %F\r\n", "musescore4"},
      {"[Desktop Entry]\nExec=\"/opt/Guitar Pro 8/GuitarPro\" %f\n", "GuitarPro"},
      {"[Desktop Entry]\nExec=env GDK_BACKEND=x11 QT_SCALE=1 transcribe %f\n", "transcribe"},
      {"[Desktop Entry]\nExec=/usr/bin/flatpak run org.videolan.VLC @@u %U @@\n", "flatpak"},
      // Only the main group counts: an action's Exec line is not the program.
      {"[Desktop Action new]\nExec=other\n[Desktop Entry]\n# comment\nExec=evince %U\n", "evince"},
      {"[Desktop Entry]\nExec=evince %U\n[Desktop Action new]\nExec=other\n", "evince"},
      {"[Desktop Entry]\nName=No program\n", std::nullopt},
      {"[Desktop Entry]\nExec=\n", std::nullopt},
      {"Exec=evince\n", std::nullopt},
  };
  for (const auto& [text, program] : cases) EXPECT_EQ(desktop_entry_executable(text), program) << text;
}

// Answers `xdg-mime query default` from a table and records every start; nothing real runs.
class DesktopCommands final : public CommandRunner {
 public:
  std::map<std::string, std::string> defaults;  // MIME type to desktop id
  std::vector<std::string> queried;             // MIME types asked about
  std::vector<testing::FakeCommandRunner::Call> started;
  CommandResult xdg_open_answer = testing::FakeCommandRunner::exited(0);
  bool starts = true;

  CommandResult run(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout) override {
    if (program == "xdg-open") {
      started.push_back({program, arguments, timeout, false});
      return xdg_open_answer;
    }
    if (program != "xdg-mime" || arguments.size() != 3) return testing::FakeCommandRunner::exited(127);
    queried.push_back(arguments[2]);
    const auto found = defaults.find(arguments[2]);
    return found == defaults.end() ? testing::FakeCommandRunner::exited(0)
                                   : testing::FakeCommandRunner::exited(0, found->second + "\n");
  }
  bool start_detached(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments, std::chrono::milliseconds(0), true});
    return starts;
  }
};

// The desktop's folders point at two fresh application folders (the user's and one system folder), so
// no application installed on this machine takes part; the system's MIME table is linked in, as the
// file types come from it.
class LinuxDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"}) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    const fs::path root = testing::make_temp_dir("desktop");
    home_apps_ = root / "home" / "applications";
    system_apps_ = root / "system" / "applications";
    bin_ = root / "bin";
    for (const auto& dir : {home_apps_, system_apps_, bin_}) fs::create_directories(dir);
    const std::string data_dirs = saved_["XDG_DATA_DIRS"].value_or("");
    std::istringstream dirs(data_dirs.empty() ? "/usr/local/share:/usr/share" : data_dirs);
    for (std::string dir; std::getline(dirs, dir, ':');) {
      if (!dir.empty() && fs::exists(fs::path(dir) / "mime" / "packages")) {
        fs::create_directory_symlink(fs::path(dir) / "mime", root / "system" / "mime");
        break;
      }
    }
    setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    setenv("PATH", (bin_.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  static void install(const fs::path& path, const std::string& main_group) {
    fs::create_directories(path.parent_path());
    testing::write_file(path, "[Desktop Entry]\nType=Application\n" + main_group + "\n");
  }
  fs::path program_on_path(const std::string& name) {
    const fs::path program = bin_ / name;
    testing::write_file(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  fs::path home_apps_, system_apps_, bin_;
  DesktopCommands commands_;
  ScopedCommandRunner scope_{commands_};
  ScopedPlatform platform_{Platform::other, nullptr};

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(LinuxDesktopTest, OpensWithTheChosenApplicationsOwnCommandLine) {
  const std::string flatpak_vlc =
      "Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=vlc --file-forwarding "
      "org.videolan.VLC @@u %U @@";
  install(system_apps_ / "org.videolan.VLC.desktop", flatpak_vlc);
  // Sorted before VLC and run by the same launcher: must not be taken for it.
  install(system_apps_ / "org.gnome.Evince.desktop", "Exec=/usr/bin/flatpak run org.gnome.Evince %U");
  install(home_apps_ / "scoreview.desktop", "Exec=scoreview --single %f");
  install(system_apps_ / "guitarpro8.desktop", "Exec=\"/opt/Guitar Pro 8/GuitarPro\" %F");
  install(system_apps_ / "kde" / "okular.desktop", "Exec=okular --unique %u");
  install(system_apps_ / "broken.desktop", "Exec=sh -c \"broken %f\"");
  // The user deleted the system's entry.
  install(system_apps_ / "shadow.desktop", "Exec=shadow %f");
  install(home_apps_ / "shadow.desktop", "Hidden=true");
  commands_.defaults["application/pdf"] = "org.videolan.VLC.desktop";
  const fs::path player = program_on_path("practiceplayer");

  struct Case {
    std::string app;
    std::string program;  // "xdg-open": the desktop's own choice
    Arguments arguments;
  };
  const Arguments flatpak_arguments = {"run",           "--branch=stable",   "--arch=x86_64",
                                       "--command=vlc", "--file-forwarding", "org.videolan.VLC",
                                       "@@u",           FILE_PATH,           "@@"};
  const std::vector<Case> cases = {
      {"scoreview", "scoreview", {"--single", FILE_PATH}},                  // the entry named after it
      {"flatpak", "/usr/bin/flatpak", flatpak_arguments},                   // of two, the file type's default
      {"org.videolan.VLC.desktop", "/usr/bin/flatpak", flatpak_arguments},  // a desktop id
      {(system_apps_ / "kde" / "okular.desktop").string(), "okular", {"--unique", FILE_PATH}},  // its file
      {"kde-okular.desktop", "okular", {"--unique", FILE_PATH}},  // id of an entry in a subfolder
      {"GuitarPro", "/opt/Guitar Pro 8/GuitarPro", {FILE_PATH}},  // the installed entry that runs it
      {"practiceplayer", player.string(), {FILE_PATH}},           // a program with no entry
      {player.string(), player.string(), {FILE_PATH}},            // a program chosen by its path
      {"broken.desktop", "xdg-open", {FILE_PATH}},                // cannot be run as written
      {"shadow.desktop", "xdg-open", {FILE_PATH}},
      {"shadow", "xdg-open", {FILE_PATH}},
      {"missing.desktop", "xdg-open", {FILE_PATH}},
      {"vlc.exe", "xdg-open", {FILE_PATH}},             // a name from the built-in table
      {"bin/practiceplayer", "xdg-open", {FILE_PATH}},  // relative paths are not looked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app);
    commands_.started.clear();
    commands_.queried.clear();
    const OpenResult result = open_in_default_app(FILE_PATH, c.app);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.error, std::nullopt);
    ASSERT_EQ(commands_.started.size(), 1u);
    EXPECT_EQ(commands_.started[0].program, c.program);
    EXPECT_EQ(commands_.started[0].arguments, c.arguments);
    // The chosen application is started and left running; only xdg-open is waited for.
    EXPECT_EQ(commands_.started[0].detached, c.program != "xdg-open");
    // The desktop's default is asked for only when several entries run the same program.
    EXPECT_EQ(commands_.queried, c.app == "flatpak" ? Arguments{"application/pdf"} : Arguments{});
  }
}

TEST_F(LinuxDesktopTest, WithoutAChosenApplicationTheDesktopDecides) {
  install(home_apps_ / "scoreview.desktop", "Exec=scoreview %f");
  for (const std::optional<std::string>& app :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    commands_.started.clear();
    EXPECT_TRUE(open_in_default_app("notes dir/it's; $(x).pdf", app).ok);
    ASSERT_EQ(commands_.started.size(), 1u);
    EXPECT_EQ(commands_.started[0].program, "xdg-open");
    EXPECT_EQ(commands_.started[0].arguments,
              Arguments{fs::current_path().string() + "/notes dir/it's; $(x).pdf"});
  }
  EXPECT_TRUE(commands_.queried.empty());
}

TEST_F(LinuxDesktopTest, AChosenApplicationThatWillNotStartIsReported) {
  install(home_apps_ / "scoreview.desktop", "Exec=scoreview %f");
  commands_.starts = false;
  const OpenResult result = open_in_default_app(FILE_PATH, std::string("scoreview"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Failed to open with scoreview");
}

TEST_F(LinuxDesktopTest, ScanRecordsTheProgramOfTheDefaultDesktopEntry) {
  install(home_apps_ / "scoreview.desktop", "Name=Score View\nExec=scoreview %f");
  install(system_apps_ / "org.videolan.VLC.desktop", "Exec=/usr/bin/flatpak run org.videolan.VLC @@u %U @@");
  install(system_apps_ / "gone.desktop", "Exec=gone %f");
  install(home_apps_ / "gone.desktop", "Hidden=true");
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"scoreview.desktop", "scoreview"},
      {"org.videolan.VLC.desktop", "flatpak"},
      {"", std::nullopt},  // nothing configured
      {"missing.desktop", std::nullopt},
      {"gone.desktop", std::nullopt},  // deleted by the user
      {"../../etc/passwd.desktop", std::nullopt},
  };
  for (const auto& [answer, program] : cases) {
    commands_.defaults["application/pdf"] = answer;
    commands_.queried.clear();
    EXPECT_EQ(_get_linux_default_app_for_ext(".pdf"), program) << answer;
    EXPECT_EQ(commands_.queried, Arguments{"application/pdf"});
  }
  // An extension without a known MIME type is not asked about.
  commands_.queried.clear();
  EXPECT_EQ(_get_linux_default_app_for_ext(".zzqqx"), std::nullopt);
  EXPECT_TRUE(commands_.queried.empty());
}

}  // namespace
}  // namespace lumetto
