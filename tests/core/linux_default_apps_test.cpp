// Default applications on Linux: desktop entries read and their Exec lines expanded as the desktops do,
// the desktop's default application read from its association files, the entry found again from the
// program name the library keeps, and the file opened by running the resulting argument list directly,
// never through a shell.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/default_apps.h"
#include "core/default_apps_linux.h"
#include "core/mime_apps_linux.h"
#include "support/fixture_desktop.h"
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
      // An escaped blank joins words as quotes do: this is the script "cat <file>".
      {"file code in a word with an escaped blank", R"(Exec=sh -c cat\ %f)"},
      {"file code in a word with an escaped tab", "Exec=sh -c view\\\t--page=1\\\t%u"},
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

// Records every start and every command run; nothing real runs. An `xdg-mime` question is recorded so
// the tests can tell it is never asked.
class DesktopCommands final : public CommandRunner {
 public:
  std::vector<std::string> queried;  // MIME types asked about through xdg-mime
  std::vector<testing::FakeCommandRunner::Call> started;
  CommandResult xdg_open_answer = testing::FakeCommandRunner::exited(0);
  bool starts = true;
  std::int64_t next_pid = 0;

  CommandResult run(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout) override {
    if (program == "xdg-open") {
      started.push_back({program, arguments, timeout, false});
      return xdg_open_answer;
    }
    if (program == "xdg-mime" && !arguments.empty()) queried.push_back(arguments.back());
    return testing::FakeCommandRunner::exited(127);
  }
  bool start_detached(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments, std::chrono::milliseconds(0), true});
    return starts;
  }
  bool start_detached_with_pid(const std::string& program, const std::vector<std::string>& arguments,
                               std::int64_t& pid) override {
    pid = starts ? next_pid : 0;
    return start_detached(program, arguments);
  }
};

// What a missing xdg-open looks like through the command seam: it could not be started.
CommandResult not_started() {
  CommandResult result;
  result.error = "execvp: No such file or directory";
  return result;
}

// The desktop's folders point at fresh fixture folders (the user's and one system folder each for
// configuration and applications), so no application installed on this machine takes part.
class LinuxDesktopTest : public ::testing::Test {
 protected:
  static void install(const fs::path& path, const std::string& main_group) {
    testing::FixtureDesktop::install(path, main_group);
  }
  void set_user_defaults(const std::string& lines) {
    testing::FixtureDesktop::write(desktop_.config_home / "mimeapps.list",
                                   "[Default Applications]\n" + lines);
  }
  fs::path program_on_path(const std::string& name) {
    const fs::path program = bin_ / name;
    testing::write_file(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  testing::FixtureDesktop desktop_;
  fs::path home_apps_ = desktop_.user_apps();
  fs::path system_apps_ = desktop_.system_apps();
  fs::path bin_ = desktop_.bin;
  DesktopCommands commands_;
  ScopedCommandRunner scope_{commands_};
  ScopedPlatform platform_{Platform::other, nullptr};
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
  set_user_defaults("application/pdf=org.videolan.VLC.desktop\n");
  const fs::path player = program_on_path("practiceplayer");

  struct Case {
    std::string app;
    std::string program;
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
      // What cannot be run as named opens with the desktop's default for the type (VLC here).
      {"broken.desktop", "/usr/bin/flatpak", flatpak_arguments},  // cannot be run as written
      {"shadow.desktop", "/usr/bin/flatpak", flatpak_arguments},
      {"shadow", "/usr/bin/flatpak", flatpak_arguments},
      {"missing.desktop", "/usr/bin/flatpak", flatpak_arguments},
      {"vlc.exe", "/usr/bin/flatpak", flatpak_arguments},             // a name from the Windows table
      {"bin/practiceplayer", "/usr/bin/flatpak", flatpak_arguments},  // relative paths are not looked for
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
    // The application is started and left running.
    EXPECT_TRUE(commands_.started[0].detached);
    // The desktop's default comes from its association files, never from xdg-mime.
    EXPECT_TRUE(commands_.queried.empty());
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

// No xdg-open (a fresh machine without xdg-utils): the desktop's default entry for the type still opens
// the file, and the process started is known; with no application for the type either, the error says
// what is missing.
TEST_F(LinuxDesktopTest, WithoutXdgOpenTheDefaultEntryOpensTheFile) {
  setenv("PATH", bin_.c_str(), 1);
  commands_.xdg_open_answer = not_started();
  commands_.next_pid = 4242;
  install(home_apps_ / "scoreview.desktop", "Exec=scoreview --single %f");
  install(system_apps_ / "mupdf.desktop", "Exec=mupdf %f\nMimeType=application/pdf;");
  set_user_defaults("application/pdf=scoreview.desktop\n");

  std::int64_t pid = 0;
  OpenResult result = open_in_default_app(FILE_PATH, std::nullopt, &pid);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.error, std::nullopt);
  ASSERT_EQ(commands_.started.size(), 1u);
  EXPECT_EQ(commands_.started[0].program, "scoreview");
  EXPECT_EQ(commands_.started[0].arguments, (Arguments{"--single", FILE_PATH}));
  EXPECT_TRUE(commands_.started[0].detached);
  EXPECT_EQ(pid, 4242);

  // Nothing here opens plain text.
  commands_.started.clear();
  result = open_in_default_app("/scores/notes.txt", std::nullopt, &pid);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "No application is set to open this kind of file, and xdg-open (xdg-utils) is not installed to "
            "ask the desktop");
  EXPECT_EQ(pid, 0);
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
    set_user_defaults("application/pdf=" + answer + "\n");
    EXPECT_EQ(get_linux_default_app_for_ext(".pdf"), program) << answer;
  }
  EXPECT_EQ(get_linux_default_app_for_ext(".zzqqx"), std::nullopt);
  EXPECT_TRUE(commands_.queried.empty());
  EXPECT_TRUE(commands_.started.empty());
}

// --- the desktop's association files ------------------------------------------------------------------

// Which application the association files give, read from fixture folders: the user's lists over the
// system's, removed associations, defaults whose entry is gone, the cache, desktop-specific lists,
// aliases and parent types. Every case starts from the same installed applications; its own files are
// written on top (an absent text deletes the file).
TEST(MimeAppsLists, TheAssociationFilesGiveTheDesktopsDefault) {
  using Files = std::vector<std::pair<std::string, std::optional<std::string>>>;
  const Files installed = {
      {"data/applications/mupdf.desktop", "Exec=mupdf %f\nMimeType=application/pdf;"},
      {"data/applications/evince.desktop", "Exec=evince %U\nMimeType=application/pdf;"},
      {"data/applications/kde/okular.desktop", "Exec=okular %u\nMimeType=application/pdf;"},
      {"data/applications/vlc.desktop", "Exec=/usr/bin/vlc --started-from-file %U\nMimeType=audio/x-wav;"},
      {"data/applications/audacious.desktop", "Exec=audacious %U\nMimeType=audio/x-wav;"},
      {"data/applications/notes.desktop", "Exec=notes %F\nMimeType=text/plain;"},
      {"data/applications/sheets.desktop", "Exec=sheets %F\nMimeType=text/x-csv;"},
      {"data-home/applications/scoreview.desktop", "Exec=scoreview %f"},
      {"data/applications/mimeinfo.cache",
       "[MIME Cache]\napplication/pdf=mupdf.desktop;evince.desktop;kde-okular.desktop;\n"
       "audio/x-wav=audacious.desktop;vlc.desktop;\ntext/plain=notes.desktop;\ntext/x-csv=sheets.desktop;\n"},
      // Beside the applications folder, never inside it.
      {"data/escape.desktop", "Exec=escape %f"},
  };
  const std::vector<MimeTypeNames> pdf = {{"application/pdf"}};
  const std::vector<MimeTypeNames> wav = {{"audio/x-wav", "audio/wav"}};
  const std::vector<MimeTypeNames> csv = {{"text/x-csv"}, {"text/plain"}};
  struct Case {
    const char* what;
    Files files;
    std::vector<MimeTypeNames> types;
    std::optional<std::string> program;
    std::vector<std::string> desktops = {};
  };
  const auto defaults = [](const std::string& lines) { return "[Default Applications]\n" + lines; };
  const std::vector<Case> cases = {
      {"no list: the cache's first entry", {}, pdf, "mupdf"},
      {"a system default",
       {{"data/applications/mimeapps.list", defaults("application/pdf=evince.desktop")}},
       pdf,
       "evince"},
      {"the user's default over the system's",
       {{"config/mimeapps.list", defaults("application/pdf=evince.desktop")},
        {"config-home/mimeapps.list", defaults("application/pdf=kde-okular.desktop")}},
       pdf,
       "okular"},
      {"a default whose desktop file is missing gives way to the next in its list",
       {{"config-home/mimeapps.list", defaults("application/pdf=gone.desktop;evince.desktop;")}},
       pdf,
       "evince"},
      {"... and to the next list",
       {{"config-home/mimeapps.list", defaults("application/pdf=gone.desktop")},
        {"config/mimeapps.list", defaults("application/pdf=kde-okular.desktop")}},
       pdf,
       "okular"},
      {"the user removed the cache's first",
       {{"config-home/mimeapps.list", "[Removed Associations]\napplication/pdf=mupdf.desktop;\n"}},
       pdf,
       "evince"},
      {"the user's removal beats a system default",
       {{"config-home/mimeapps.list", "[Removed Associations]\napplication/pdf=evince.desktop\n"},
        {"data/applications/mimeapps.list", defaults("application/pdf=evince.desktop")}},
       pdf,
       "mupdf"},
      {"the user deleted the default's entry",
       {{"data-home/applications/evince.desktop", "Hidden=true"},
        {"config/mimeapps.list", defaults("application/pdf=evince.desktop")}},
       pdf,
       "mupdf"},
      {"the user's own copy of an entry, without the type, hides the system's association",
       {{"data-home/applications/mupdf.desktop", "Exec=mupdf %f"}},
       pdf,
       "evince"},
      {"an added association comes before the cache",
       {{"config/mimeapps.list", "[Added Associations]\napplication/pdf=scoreview.desktop;\n"}},
       pdf,
       "scoreview"},
      {"no cache: the entries' own MimeType lines, by id",
       {{"data/applications/mimeinfo.cache", {}}},
       pdf,
       "evince"},
      {"the current desktop's list first, in the order of its names",
       {{"config-home/gnome-mimeapps.list", defaults("application/pdf=evince.desktop")},
        {"config-home/kde-mimeapps.list", defaults("application/pdf=kde-okular.desktop")},
        {"config-home/mimeapps.list", defaults("application/pdf=scoreview.desktop")}},
       pdf,
       "okular",
       {"kde", "gnome"}},
      {"a desktop-specific list names defaults only",
       {{"config-home/kde-mimeapps.list", "[Removed Associations]\napplication/pdf=mupdf.desktop;\n"}},
       pdf,
       "mupdf",
       {"kde"}},
      {"ids never lead out of the applications folder",
       {{"config-home/mimeapps.list", defaults("application/pdf=..-escape.desktop;../escape.desktop;")}},
       pdf,
       "mupdf"},
      {"a default under the type's alias",
       {{"config-home/mimeapps.list", defaults("audio/wav=vlc.desktop")}},
       wav,
       "vlc"},
      {"a subclass without applications of its own opens with its parent's",
       {{"data/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=notes.desktop;\n"}},
       csv,
       "notes"},
      {"the type's own association beats its parent's default",
       {{"config-home/mimeapps.list", defaults("text/plain=scoreview.desktop")}},
       csv,
       "sheets"},
      {"nothing for the type", {}, {{"image/png"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FixtureDesktop desktop;
    for (const Files* files : {&installed, &c.files}) {
      for (const auto& [relative, text] : *files) {
        const fs::path path = desktop.root / relative;
        if (!text) {
          fs::remove(path);
        } else if (relative.ends_with(".desktop")) {
          testing::FixtureDesktop::install(path, *text);
        } else {
          testing::FixtureDesktop::write(path, *text);
        }
      }
    }
    const MimeAppsFolders folders{{desktop.config_home.string(), desktop.config_dir.string()},
                                  {desktop.user_apps().string(), desktop.system_apps().string()},
                                  c.desktops};
    const auto app = default_application(c.types, folders);
    const std::optional<std::string> program =
        app ? desktop_entry_executable(testing::read_file(app->entry.location)) : std::nullopt;
    EXPECT_EQ(program, c.program);
  }
}

// The scan's own lookup reads this session's folders and desktop names, and a file type never falls to
// whatever opens arbitrary bytes.
TEST_F(LinuxDesktopTest, TheScanReadsThisSessionsAssociationFiles) {
  install(system_apps_ / "okular.desktop", "Exec=okular %u");
  install(system_apps_ / "hexer.desktop", "Exec=hexer %f\nMimeType=application/octet-stream;");
  testing::FixtureDesktop::write(desktop_.config_dir / "kde-mimeapps.list",
                                 "[Default Applications]\napplication/pdf=okular.desktop\n");
  EXPECT_EQ(get_linux_default_app_for_ext(".pdf"), std::nullopt);
  setenv("XDG_CURRENT_DESKTOP", "ubuntu:KDE", 1);
  EXPECT_EQ(get_linux_default_app_for_ext(".pdf"), "okular");
  EXPECT_TRUE(commands_.queried.empty());
}

}  // namespace
}  // namespace lumetto
