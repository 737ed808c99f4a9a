#include "core/default_apps.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "core/database/store.h"
#include "core/text.h"
#include "support/fixture_desktop.h"
#include "support/test_environment.h"
#include "window_management/support/fake_commands.h"
#include "window_management/support/fake_windows_shell.h"

namespace lumetto {
namespace {

using testing::FakeCommandRunner;
using testing::FakeWindowsShell;
namespace fs = std::filesystem;

// Ends in a separator, so an extension and its subkey can be appended directly, as in
// ".pdf\\UserChoice".
const std::string USER_CHOICE = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// --- choosing an application ------------------------------------------------------------------------------

TEST(GetDefaultAppForFile, FollowsLockedThenScanThenPlatformTable) {
  // An entry without a value differs from a missing entry. .mp3 was scanned and has no
  // application, so the answer is none, while .gp5 is not in the map and goes on to the platform
  // table.
  const AppMapping scan = {{".pdf", "Foxit.exe"}, {".mp3", std::nullopt}, {".txt", "Notepad++.exe"}};
  const LockedApps locked = {{".txt", "C:\\Tools\\ed.exe"}};
  struct Case {
    const char* path;
    Platform platform;
    // Null stands for a map that is not there at all.
    const AppMapping* scan;
    const LockedApps* locked;
    std::optional<std::string> expected;
  };
  // The extension is taken from the file name alone and lower-cased: "score.PDF" finds the .pdf
  // entry, and the dot in "/music/a.b/README" belongs to a folder, so that path has no extension.
  const Case cases[] = {
      {"score.PDF", Platform::windows, &scan, &locked, "Foxit.exe"},          // upper-case extension
      {"notes.txt", Platform::windows, &scan, &locked, "C:\\Tools\\ed.exe"},  // locked beats scan
      {"song.mp3", Platform::windows, &scan, &locked, std::nullopt},    // scanned without app: no fallback
      {"tab.gp5", Platform::windows, &scan, &locked, "GuitarPro.exe"},  // not scanned: table
      {"tab.gp5", Platform::macos, &scan, &locked, "Guitar Pro 8"},
      // Linux has no table: a Windows name there would be run as a program that is not installed.
      {"tab.gp5", Platform::other, nullptr, nullptr, std::nullopt},
      {"score.pdf", Platform::other, nullptr, nullptr, std::nullopt},
      {"photo.tiff", Platform::other, nullptr, nullptr, std::nullopt},
      {"photo.tiff", Platform::macos, nullptr, nullptr, "Preview"},
      {"README", Platform::macos, &scan, &locked, std::nullopt},  // no extension
      {"/music/a.b/README", Platform::windows, nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    // Built inside the loop, so each case's platform is undone before the next one is set.
    ScopedPlatform platform(c.platform, nullptr);
    EXPECT_EQ(get_default_app_for_file(c.path, c.scan, c.locked), c.expected) << c.path;
  }
}

TEST(GetDefaultAppForFile, EmptyMapsCountAsAbsent) {
  ScopedPlatform platform(Platform::windows, nullptr);
  const AppMapping empty_scan;
  const LockedApps empty_locked;
  // An empty scan map does not mean "scanned and found nothing": .pdf still reaches the Windows
  // table and gives Acrobat.exe.
  EXPECT_EQ(get_default_app_for_file("a.pdf", &empty_scan, &empty_locked), "Acrobat.exe");
}

// --- opening ----------------------------------------------------------------------------------------------

class OpenTest : public ::testing::Test {
 protected:
  // Nothing on this machine is associated with any file type here.
  testing::FixtureDesktop desktop;
  FakeCommandRunner commands;
  // Refers to the runner above and must be declared after it: members are destroyed in reverse
  // order, so the scope ends while the runner still exists.
  ScopedCommandRunner scope{commands};
  // The base that relative file names are expected to be joined to.
  std::string cwd = fs::current_path().string();
};

TEST_F(OpenTest, MacOSOpensWithTheNamedApplicationBundle) {
  ScopedPlatform platform(Platform::macos, nullptr);
  // The suffix is added only where it is missing, so both spellings lead to the same arguments.
  for (const char* name : {"Preview", "Preview.app"}) {
    commands.calls.clear();
    // No answer is queued here; the fake runner then reports success.
    EXPECT_TRUE(open_in_default_app("/scores/a.pdf", std::string(name)).ok);
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_EQ(commands.calls[0].program, "open");
    EXPECT_EQ(commands.calls[0].arguments, (std::vector<std::string>{"-a", "Preview.app", "/scores/a.pdf"}));
    EXPECT_FALSE(commands.calls[0].detached);  // waits for `open` itself
  }
}

TEST_F(OpenTest, MacOSFailureTexts) {
  ScopedPlatform platform(Platform::macos, nullptr);
  struct Case {
    std::optional<std::string> app;
    CommandResult answer;
    std::string expected;
  };
  // The error text is chosen in steps: the trimmed error output if anything is left of it,
  // otherwise "Failed to open with" and the application, otherwise "Failed to open file". The
  // output " \n" trims to nothing and no application is named, so the third case ends at the last
  // step. A timeout has no output of its own and takes the second.
  const Case cases[] = {
      {"Preview", FakeCommandRunner::exited(1, "", "  Unable to find application named 'Preview'\n"),
       "Unable to find application named 'Preview'"},
      {"Guitar Pro 8", FakeCommandRunner::exited(1), "Failed to open with Guitar Pro 8"},
      {std::nullopt, FakeCommandRunner::exited(1, "", " \n"), "Failed to open file"},
      {"Preview", FakeCommandRunner::timed_out(), "Failed to open with Preview"},
  };
  for (const Case& c : cases) {
    // Assigning replaces the queue, so each case meets exactly its own answer.
    commands.answers = {c.answer};
    const OpenResult result = open_in_default_app("/x/y.pdf", c.app);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.expected);
  }
}

TEST_F(OpenTest, OtherPlatformsWithoutAnApplicationUseXdgOpenWithAnAbsolutePath) {
  ScopedPlatform platform(Platform::other, nullptr);
  // A file name that a shell would misread is handed over as one argument.
  const OpenResult result = open_in_default_app("sub dir/it's; $(x).pdf", std::nullopt);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.error, std::nullopt);
  ASSERT_EQ(commands.calls.size(), 1u);
  EXPECT_EQ(commands.calls[0].program, "xdg-open");
  // The working folder is put in front, and the quote, the semicolon and "$(x)" arrive unchanged
  // in a single argument.
  EXPECT_EQ(commands.calls[0].arguments, std::vector<std::string>{cwd + "/sub dir/it's; $(x).pdf"});

  // The exit code does not choose the text: code 4 comes with a message that is passed on, while
  // code 2 has none and gets the general wording.
  commands.answers = {FakeCommandRunner::exited(4, "", "xdg-open: no method available\n")};
  EXPECT_EQ(open_in_default_app("/a.pdf", std::nullopt).error, "xdg-open: no method available");
  commands.answers = {FakeCommandRunner::exited(2)};
  EXPECT_EQ(open_in_default_app("/a.pdf", std::nullopt).error, "Failed to open file");
}

TEST_F(OpenTest, WebAddressesGoToTheBrowserWithoutWaitingAndWwwGetsAScheme) {
  struct Case {
    Platform platform;
    const char* address;
    const char* program;
    const char* handed_over;
  };
  const Case cases[] = {
      {Platform::other, "https://example.com/a b?x=1", "xdg-open", "https://example.com/a b?x=1"},
      {Platform::other, "http://example.com", "xdg-open", "http://example.com"},
      // Without a scheme both commands would look for a file of that name.
      {Platform::other, "www.example.com/lesson", "xdg-open", "http://www.example.com/lesson"},
      {Platform::macos, "www.example.com", "open", "http://www.example.com"},
      {Platform::macos, "https://www.example.com", "open", "https://www.example.com"},
  };
  commands.detached_starts = false;  // success is not checked
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ScopedPlatform platform(c.platform, nullptr);
    // Without this the count of one below would include the calls of earlier cases.
    commands.calls.clear();
    // The named application is ignored for a web address; the recorded program is the platform's
    // own opener.
    EXPECT_TRUE(open_in_default_app(c.address, std::string("vlc.exe")).ok);
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_TRUE(commands.calls[0].detached);
    EXPECT_EQ(commands.calls[0].program, c.program);
    EXPECT_EQ(commands.calls[0].arguments, std::vector<std::string>{c.handed_over});
  }
  // The Windows shell, too, would first look for a file called "www.example.com" in the working folder.
  for (const auto& [address, handed_over] : std::vector<std::pair<std::string, std::string>>{
           {"www.example.com", "http://www.example.com"},
           {"https://www.example.com/a b", "https://www.example.com/a b"},
       }) {
    SCOPED_TRACE(address);
    // Declared before the platform scope, which keeps a pointer to it and so has to end first.
    FakeWindowsShell shell;
    ScopedPlatform platform(Platform::windows, &shell);
    EXPECT_TRUE(open_in_default_app(address, std::nullopt).ok);
    EXPECT_EQ(shell.shell_opened, std::vector<std::string>{handed_over});
  }
  {
    // The test is case-sensitive: this is a (relative) file path.
    ScopedPlatform platform(Platform::other, nullptr);
    commands.calls.clear();
    open_in_default_app("HTTP://example.com", std::nullopt);
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_EQ(commands.calls[0].program, "xdg-open");
    // Being treated as a path, the text is also normalised: the double slash after "HTTP:" becomes
    // a single one behind the working folder.
    EXPECT_EQ(commands.calls[0].arguments, std::vector<std::string>{cwd + "/HTTP:/example.com"});
  }
}

// Fixture for opening on Windows with a fake shell. The registry and the search path exist only in
// the fake, but executables are real files below a temporary folder, because the lookups reject a
// registered program whose file does not exist.
class WindowsOpenTest : public ::testing::Test {
 protected:
  FakeWindowsShell shell;
  // Holds the address of the shell, so the shell must stay declared above it.
  ScopedPlatform platform{Platform::windows, &shell};
  fs::path root = testing::make_temp_dir("win");

  fs::path make_exe(const fs::path& relative) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    testing::write_file(path, "MZ");
    return path;
  }
  // Registers in the two steps the lookup follows: the user's choice for .pdf names a ProgId, and
  // the open command of that ProgId names the executable. The path is quoted and followed by
  // further arguments, so the lookup has to cut it out of the command.
  void register_pdf_handler(const fs::path& exe) {
    shell.set_registry(RegistryRoot::current_user, USER_CHOICE + ".pdf\\UserChoice", "ProgId",
                       "AcroExch.Document");
    shell.set_registry(RegistryRoot::classes_root, "AcroExch.Document\\shell\\open\\command", "",
                       "\"" + exe.string() + "\" /n \"%1\"");
  }
};

TEST_F(WindowsOpenTest, ALockedFullPathIsStartedDirectlyWithTheFile) {
  // This executable is never created, which shows that a full path is handed on without a search
  // or a check on disk.
  const OpenResult result = open_in_default_app("C:\\Scores\\a.pdf", std::string("D:\\Tools\\Reader.exe"));
  EXPECT_TRUE(result.ok);
  ASSERT_EQ(shell.started.size(), 1u);
  EXPECT_EQ(shell.started[0].executable, "D:\\Tools\\Reader.exe");
  EXPECT_EQ(shell.started[0].argument, "C:\\Scores\\a.pdf");
  EXPECT_TRUE(shell.shell_opened.empty());
}

TEST_F(WindowsOpenTest, TheRegisteredHandlerOpensThroughTheShellAnyOtherIsStarted) {
  const fs::path acrobat = make_exe("Adobe/Acrobat.exe");
  const fs::path foxit = make_exe("Foxit/FoxitPDFReader.exe");
  register_pdf_handler(acrobat);
  // Both programs can be found by name, so what separates the two calls below is only which of
  // them is registered for .pdf.
  shell.on_path = {{"ACROBAT.EXE", acrobat.string()}, {"FoxitPDFReader.exe", foxit.string()}};

  EXPECT_TRUE(open_in_default_app("C:\\a.pdf", std::string("ACROBAT.EXE")).ok);  // case does not matter
  EXPECT_EQ(shell.shell_opened, std::vector<std::string>{"C:\\a.pdf"});
  EXPECT_TRUE(shell.started.empty());

  // This one is not the registered handler. Handing the file to the shell would open it in
  // Acrobat, so the program itself is started, by the full path the search returned.
  EXPECT_TRUE(open_in_default_app("C:\\a.pdf", std::string("FoxitPDFReader.exe")).ok);
  ASSERT_EQ(shell.started.size(), 1u);
  EXPECT_EQ(shell.started[0].executable, foxit.string());
}

// The launcher follows what it started (a clean-up may end only that), so each way of opening reports
// the process it started, and a failed open reports none.
TEST_F(WindowsOpenTest, EachOpenReportsTheProcessItStarted) {
  const fs::path acrobat = make_exe("Adobe/Acrobat.exe");
  register_pdf_handler(acrobat);
  shell.on_path = {{"Acrobat.exe", acrobat.string()}};
  // The fake raises this number with each process, whether started directly or through the shell,
  // so the three cases expect 4321, 4322 and 4323 and depend on their order.
  shell.next_pid = 4321;
  const struct {
    const char* name;
    std::optional<std::string> app;
    std::int64_t pid;
  } cases[] = {
      {"started directly", std::string("D:\\Tools\\Reader.exe"), 4321},
      {"through the registered handler", std::string("Acrobat.exe"), 4322},
      {"the shell's default", std::nullopt, 4323},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so the check fails if the open leaves it untouched.
    std::int64_t pid = -1;
    EXPECT_TRUE(open_in_default_app("C:\\a.pdf", c.app, &pid).ok) << c.name;
    EXPECT_EQ(pid, c.pid) << c.name;
  }
  shell.shell_open_error = "No application is associated with the specified file for this operation.";
  std::int64_t pid = -1;
  EXPECT_FALSE(open_in_default_app("C:\\a.xyz", std::nullopt, &pid).ok);
  // A failed open overwrites the -1 with 0 instead of leaving the caller's old value.
  EXPECT_EQ(pid, 0);
}

TEST_F(WindowsOpenTest, DisplayNamesResolveThroughTheAliasTable) {
  const fs::path acro64 = make_exe("Reader/AcroRd64.exe");
  const fs::path acrobat = make_exe("Acrobat/Acrobat.exe");
  shell.on_path = {{"AcroRd64.exe", acro64.string()}, {"Acrobat.exe", acrobat.string()}};
  // AcroRd32.exe is not installed, so the next in order wins.
  EXPECT_EQ(find_exe_on_windows("  Adobe ACROBAT Reader "), acro64.string());

  EXPECT_TRUE(open_in_default_app("C:\\a.pdf", std::string("adobe acrobat reader")).ok);
  ASSERT_EQ(shell.started.size(), 1u);
  EXPECT_EQ(shell.started[0].executable, acro64.string());

  // Unknown display names are never searched for; the shell's default opens the file.
  shell.on_path["Sibelius"] = "C:\\Sibelius";
  EXPECT_EQ(find_exe_on_windows("Sibelius"), std::nullopt);
  EXPECT_TRUE(open_in_default_app("C:\\b.pdf", std::string("Sibelius")).ok);
  EXPECT_EQ(shell.shell_opened, std::vector<std::string>{"C:\\b.pdf"});
}

TEST_F(WindowsOpenTest, FailuresComeBackAsText) {
  shell.start_error = "The system cannot find the file specified.";
  // A full path goes straight to the start call, so the start error is the text that comes back.
  OpenResult result = open_in_default_app("C:\\a.pdf", std::string("D:\\Gone\\x.exe"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "The system cannot find the file specified.");

  // Without an application the file goes to the shell, whose own error text must reach the caller
  // unchanged.
  shell.shell_open_error = "No application is associated with the specified file for this operation.";
  result = open_in_default_app("C:\\a.xyz", std::nullopt);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, shell.shell_open_error);
}

TEST_F(WindowsOpenTest, RegisteredCommandParsing) {
  const fs::path exe = make_exe("Prog Files/Tool/Transcribe.exe");
  shell.environment["TOOLROOT"] = root.string();
  struct Case {
    std::string user_choice;  // "" = none
    std::string class_default;
    std::string command;
    std::optional<std::string> expected;
  };
  const std::string quoted = "\"" + exe.string() + "\"";
  const Case cases[] = {
      {"Transcribe.xsc", "", "  " + quoted + " \"%1\"  ", "Transcribe.exe"},
      {"", "Transcribe.xsc", quoted + " \"%1\"", "Transcribe.exe"},  // no user choice: class default
      {"", "", quoted, std::nullopt},                                // nothing registered
      {"Transcribe.xsc", "", "\"%TOOLROOT%/Prog Files/Tool/Transcribe.exe\" %1", "Transcribe.exe"},
      {"Transcribe.xsc", "", "%TOOLROOT%/Prog Files/Tool/Transcribe.exe %1", std::nullopt},  // cut at %
      {"Transcribe.xsc", "", "\"\" %1", std::nullopt},
      {"Transcribe.xsc", "", "\"" + exe.string(), std::nullopt},  // unterminated quote
      {"Transcribe.xsc", "", "\"" + (root / "missing.exe").string() + "\" %1", std::nullopt},
      {"Transcribe.xsc", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    shell.current_user.clear();
    shell.classes_root.clear();
    if (!c.user_choice.empty()) {
      shell.set_registry(RegistryRoot::current_user, USER_CHOICE + ".xsc\\UserChoice", "ProgId",
                         c.user_choice);
    }
    if (!c.class_default.empty()) shell.set_registry(RegistryRoot::classes_root, ".xsc", "", c.class_default);
    shell.set_registry(RegistryRoot::classes_root, "Transcribe.xsc\\shell\\open\\command", "", c.command);
    EXPECT_EQ(get_windows_default_app_for_ext(".xsc"), c.expected) << c.command;
  }
}

TEST_F(WindowsOpenTest, ExecutableSearchWalksInstallRootsInOrderToFourLevels) {
  const fs::path program_files = root / "pf";
  const fs::path program_files_x86 = root / "pf86";
  const fs::path local = root / "local";
  make_exe("pf86/Vendor/App/GuitarPro.exe");
  make_exe("local/GuitarPro.exe");
  make_exe("pf/a/b/c/d/deep.exe");      // four levels below the root: still examined
  make_exe("pf/a/b/c/d/e/deeper.exe");  // five: not reached
  shell.environment = {{"PROGRAMFILES", program_files.string()},
                       {"PROGRAMFILES(X86)", program_files_x86.string()},
                       {"LOCALAPPDATA", local.string()}};
  fs::create_directories(program_files);

  // Found in the earlier root, spelled as asked.
  EXPECT_EQ(find_exe_on_windows("guitarpro.EXE"), (program_files_x86 / "Vendor/App/guitarpro.EXE").string());
  EXPECT_EQ(find_exe_on_windows("deep.exe"), (program_files / "a/b/c/d/deep.exe").string());
  EXPECT_EQ(find_exe_on_windows("deeper.exe"), std::nullopt);
  // The search path comes first.
  shell.on_path["GuitarPro.exe"] = "C:\\Bin\\GuitarPro.exe";
  EXPECT_EQ(find_exe_on_windows("GuitarPro.exe"), "C:\\Bin\\GuitarPro.exe");
  // An unset root is skipped.
  shell.environment.erase("PROGRAMFILES(X86)");
  shell.on_path.clear();
  EXPECT_EQ(find_exe_on_windows("GuitarPro.exe"), (local / "GuitarPro.exe").string());
}

TEST(WindowsLookups, AreAbsentOffWindows) {
  FakeWindowsShell shell;
  shell.set_registry(RegistryRoot::classes_root, ".pdf", "", "AcroExch.Document");
  ScopedPlatform platform(Platform::other, &shell);
  EXPECT_EQ(get_windows_default_app_for_ext(".pdf"), std::nullopt);
  EXPECT_EQ(get_default_app_for_extension(".pdf"), std::nullopt);
}

// --- macOS Launch Services lookup -------------------------------------------------------------------------

TEST(GetDefaultAppForExtension, ReadsTheHandlerAndAsksFinderForItsName) {
  FakeCommandRunner commands;
  ScopedCommandRunner scope(commands);
  ScopedPlatform platform(Platform::macos, nullptr);
  // The .mp3 entry comes first, so taking the first handler in the text would give VLC. The
  // identifier has to come from the entry whose tag is pdf.
  const std::string handlers =
      "(\n    {\n        LSHandlerContentTag = mp3;\n        LSHandlerContentTagClass = "
      "\"public.filename-extension\";\n"
      "        LSHandlerRoleAll = \"org.videolan.vlc\";\n    },\n    {\n        LSHandlerContentTag = pdf;\n"
      "        LSHandlerContentTagClass = \"public.filename-extension\";\n"
      "        LSHandlerRoleAll = \"com.readdle.pdfexpert\";\n    }\n)\n";
  // Answers are used in the order of the calls: the handler list for the first command, the Finder
  // name for the second.
  commands.answers = {FakeCommandRunner::exited(0, handlers),
                      FakeCommandRunner::exited(0, "PDF Expert.app\n")};
  // The line break and the ".app" ending are removed from the name Finder gives.
  EXPECT_EQ(get_default_app_for_extension(".pdf"), "PDF Expert");
  ASSERT_EQ(commands.calls.size(), 2u);
  EXPECT_EQ(commands.calls[0].program, "defaults");
  EXPECT_EQ(commands.calls[0].arguments,
            (std::vector<std::string>{"read", "com.apple.LaunchServices/com.apple.launchservices.secure",
                                      "LSHandlers"}));
  // The limit turns a hanging command into a timeout, which counts as a failed lookup.
  EXPECT_EQ(commands.calls[0].timeout, std::chrono::seconds(2));
  EXPECT_EQ(commands.calls[1].program, "osascript");
  EXPECT_EQ(
      commands.calls[1].arguments,
      (std::vector<std::string>{
          "-e", "tell application \"Finder\" to get name of application file id \"com.readdle.pdfexpert\""}));
  EXPECT_EQ(commands.calls[1].timeout, std::chrono::seconds(2));
}

TEST(GetDefaultAppForExtension, FallsBackToTheTableOnAnyFailure) {
  FakeCommandRunner commands;
  ScopedCommandRunner scope(commands);
  ScopedPlatform platform(Platform::macos, nullptr);
  // A shortened entry that still has what the lookup reads: the tag, a line in between, and the
  // identifier.
  const std::string pdf_handler =
      "LSHandlerContentTag = pdf;\nx\nLSHandlerRoleAll = \"com.apple.preview\";\n";
  struct Case {
    std::vector<CommandResult> answers;
    size_t calls;
  };
  // The number of calls shows where the lookup gave up. One means the handler list gave nothing
  // usable, so Finder was not asked; two means Finder failed or returned a name that is blank once
  // trimmed.
  const Case cases[] = {
      {{FakeCommandRunner::exited(1)}, 1},                                  // defaults fails
      {{FakeCommandRunner::timed_out()}, 1},                                // defaults hangs
      {{FakeCommandRunner::exited(0, "LSHandlerContentTag = mp3;\n")}, 1},  // no handler for .pdf
      {{FakeCommandRunner::exited(0, pdf_handler), FakeCommandRunner::exited(1)}, 2},
      {{FakeCommandRunner::exited(0, pdf_handler), FakeCommandRunner::exited(0, "  \n")}, 2},
  };
  for (const Case& c : cases) {
    commands.calls.clear();
    // Replaces whatever the previous case left in the queue.
    commands.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(get_default_app_for_extension(".pdf"), "Preview");
    EXPECT_EQ(commands.calls.size(), c.calls);
  }
  commands.answers = {FakeCommandRunner::exited(1)};
  // The table does not know .xyz either, so the fallback ends without an application.
  EXPECT_EQ(get_default_app_for_extension(".xyz"), std::nullopt);
}

TEST(GetDefaultAppForExtension, TheExtensionNeverReachesACommandLine) {
  FakeCommandRunner commands;
  ScopedCommandRunner scope(commands);
  ScopedPlatform platform(Platform::macos, nullptr);
  // The quote in this extension would close an AppleScript string if the extension were put into
  // one, and the rest would be read as script.
  const std::string hostile = ".x\"; do shell script \"touch /tmp/owned";
  // The list has no entry for this extension, so there is no identifier to ask Finder about.
  commands.answers = {FakeCommandRunner::exited(0, "LSHandlerContentTag = pdf;\n")};
  get_default_app_for_extension(hostile);
  for (const auto& call : commands.calls) {
    for (const auto& argument : call.arguments)
      EXPECT_EQ(argument.find("owned"), std::string::npos) << argument;
  }
}

// --- library scan ---------------------------------------------------------------------------------------

class ScanTest : public ::testing::Test {
 protected:
  // No scan here asks the machine's own desktop which applications it prefers.
  FakeCommandRunner commands;
  // Has to follow the runner it refers to, so that it is destroyed first.
  ScopedCommandRunner scope{commands};
  fs::path dir = testing::make_temp_dir("scan");
  std::string db_path = (dir / "library.sqlite3").string();
  // Optional because the store is opened only in SetUp, once the folder and the path are there.
  std::optional<Store> store;

  void SetUp() override {
    store.emplace(db_path);
    // These yield three extensions: .mp3, .pdf and .xyz. "a.PDF" and "d.pdf" merge after
    // lower-casing, README has no extension, and ".hidden" is a name that begins with a dot.
    store->add_assets({"/m/a.PDF", "/m/b.mp3", "/m/c.xyz", "/m/README", "/m/.hidden", "/m/d.pdf"});
    // Its address ends in .mp4, yet that extension is absent from the results below: web addresses
    // do not count as file types.
    store->add_asset("lesson", "https://example.com/lesson.mp4");
  }
  // Renames the table through a separate connection while the store stays open, so that the
  // store's next query for assets fails.
  void break_asset_table() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE assets RENAME TO assets_elsewhere", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
};

// A library from a fresh Linux machine: the map holds only what the desktop's association files give,
// never a name from the Windows or macOS table, and no command is asked.
TEST_F(ScanTest, OnLinuxOnlyTheDesktopsOwnChoicesAreRecorded) {
  ScopedPlatform platform(Platform::other, nullptr);
  // Brings the number of distinct extensions to four.
  store->add_assets({"/m/e.wav"});
  struct Case {
    const char* what;
    std::string user_list;  // the user's mimeapps.list
    AppMapping expected;
  };
  // An extension without an application still gets an entry, with no value. That keeps it known to
  // later scans and apart from one never looked at.
  const Case cases[] = {
      {"nothing associated",
       "",
       {{".mp3", std::nullopt}, {".pdf", std::nullopt}, {".wav", std::nullopt}, {".xyz", std::nullopt}}},
      {"a default for PDF only",
       "[Default Applications]\napplication/pdf=scoreview.desktop\n",
       {{".mp3", std::nullopt}, {".pdf", "scoreview"}, {".wav", std::nullopt}, {".xyz", std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new desktop for each case, so no association carries over from the one before.
    testing::FixtureDesktop desktop;
    // The application is installed in both cases and only mimeapps.list differs, so being
    // installed is not enough to be recorded.
    testing::FixtureDesktop::install(desktop.user_apps() / "scoreview.desktop", "Exec=scoreview %f");
    testing::write_file(desktop.config_home / "mimeapps.list", c.user_list);
    commands.calls.clear();
    ::testing::internal::CaptureStdout();
    const AppMapping mapping = scan_library_for_apps(*store);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(mapping, c.expected);
    for (const auto& [extension, app] : mapping) {
      EXPECT_FALSE(ascii_lower(app.value_or("")).ends_with(".exe"))
          << extension << " -> " << app.value_or("");
    }
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_EQ(console.find(".exe"), std::string::npos) << console;
  }
  // What the musician reads for the second case.
  testing::FixtureDesktop desktop;
  testing::FixtureDesktop::install(desktop.user_apps() / "scoreview.desktop", "Exec=scoreview %f");
  testing::write_file(desktop.config_home / "mimeapps.list",
                      "[Default Applications]\napplication/pdf=scoreview.desktop\n");
  ::testing::internal::CaptureStdout();
  scan_library_for_apps(*store);
  // Lines follow the sorted order of the map. The warning names the entries without an
  // application, and the closing count covers the whole map, so it is 4 although only .pdf has
  // one.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Scanning library for file types and default apps...\n"
            "  .mp3 -> (no default app detected)\n"
            "  .pdf -> scoreview\n"
            "  .wav -> (no default app detected)\n"
            "  .xyz -> (no default app detected)\n"
            "⚠️  Could not detect default apps for: .mp3, .wav, .xyz\n"
            "   You can set these manually in Preferences\n"
            "Found 4 file type(s) with default apps\n");
}

TEST_F(ScanTest, OnWindowsTheRegistryComesBeforeTheTable) {
  FakeWindowsShell shell;
  ScopedPlatform platform(Platform::windows, &shell);
  const fs::path foxit = dir / "Foxit" / "FoxitPDFReader.exe";
  fs::create_directories(foxit.parent_path());
  testing::write_file(foxit, "MZ");
  // Only the class default is set and no user choice, so the lookup takes its second way to the
  // ProgId. Nothing is registered for .mp3, whose name comes from the table.
  shell.set_registry(RegistryRoot::classes_root, ".pdf", "", "FoxitReader.Document");
  shell.set_registry(RegistryRoot::classes_root, "FoxitReader.Document\\shell\\open\\command", "",
                     "\"" + foxit.string() + "\" \"%1\"");
  ::testing::internal::CaptureStdout();
  const AppMapping mapping = scan_library_for_apps(*store);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(mapping.at(".pdf"), "FoxitPDFReader.exe");
  EXPECT_EQ(mapping.at(".mp3"), "vlc.exe");
}

TEST_F(ScanTest, MacOSAsksLaunchServicesForEachExtension) {
  ScopedPlatform platform(Platform::macos, nullptr);
  // One failure for each distinct extension. Each lookup then falls back to the table, which has
  // Music for .mp3, Preview for .pdf and nothing for .xyz.
  for (int i = 0; i < 3; ++i) commands.answers.push_back(FakeCommandRunner::exited(1));
  ::testing::internal::CaptureStdout();
  const AppMapping mapping = scan_library_for_apps(*store);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(mapping, (AppMapping{{".mp3", "Music"}, {".pdf", "Preview"}, {".xyz", std::nullopt}}));
  // Two files share .pdf but cause one lookup, and a failed handler list is not followed by a
  // Finder call, so three extensions make three calls.
  EXPECT_EQ(commands.calls.size(), 3u);
}

TEST_F(ScanTest, NewExtensionsAreThoseMissingFromTheMap) {
  // .mp3 is known to have no application. Its key is in the map, so it is not new and is not
  // looked up again.
  const AppMapping known = {{".pdf", "Acrobat.exe"}, {".mp3", std::nullopt}};
  EXPECT_EQ(get_new_extensions(*store, known), std::set<std::string>{".xyz"});
  EXPECT_EQ(get_new_extensions(*store, {}), (std::set<std::string>{".mp3", ".pdf", ".xyz"}));
}

TEST_F(ScanTest, AnUnreadableLibraryIsReportedAndGivesNothing) {
  break_asset_table();
  ScopedPlatform platform(Platform::other, nullptr);
  ::testing::internal::CaptureStdout();
  // The failure does not leave the function as an exception: it is printed and an empty map is
  // returned. The next call does the same with an empty set.
  EXPECT_TRUE(scan_library_for_apps(*store).empty());
  EXPECT_TRUE(get_new_extensions(*store, {}).empty());
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Error scanning library: "), std::string::npos) << console;
  EXPECT_NE(console.find("Error detecting new extensions: "), std::string::npos) << console;
  // The closing summary must not follow an error, where it would read like a finished scan.
  EXPECT_EQ(console.find("Found "), std::string::npos) << console;
}

// --- small rules ------------------------------------------------------------------------------------------

TEST(QuoteWindowsArgument, RoundTripsThroughTheWindowsParserRules) {
  // Backslashes are literal unless a quote follows them. In the fifth case two stand before a
  // quote, so they become four and a fifth escapes the quote itself. Arguments without blanks or
  // quotes stay as they are, and an empty one becomes a pair of quotes, since it would otherwise
  // vanish from the command line.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Scores\\a.pdf", "C:\\Scores\\a.pdf"},
      {"C:\\My Scores\\a.pdf", "\"C:\\My Scores\\a.pdf\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},  // trailing backslash doubled before the quote
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& [argument, expected] : cases)
    EXPECT_EQ(quote_windows_argument(argument), expected) << argument;
}

TEST(AbsoluteAppPath, RecognisesWindowsAndPosixPaths) {
  // No platform is set, so both path styles are recognised wherever the code runs. A drive letter
  // counts only with a slash or backslash after the colon: "C:relative.exe" depends on the current
  // folder of that drive.
  const std::pair<std::string, bool> cases[] = {
      {"C:\\Program Files\\VLC\\vlc.exe", true},
      {"d:/tools/x.exe", true},
      {"\\\\server\\share\\x.exe", true},
      {"/usr/bin/vlc", true},
      {"vlc.exe", false},
      {"Guitar Pro 8", false},
      {"C:relative.exe", false},
      {"", false},
  };
  for (const auto& [name, absolute] : cases) EXPECT_EQ(is_absolute_app_path(name), absolute) << name;
  // Both separators are understood in the same way, so a Windows path is split correctly on other
  // systems too.
  EXPECT_EQ(path_file_name("C:\\Program Files\\VLC\\vlc.exe"), "vlc.exe");
  EXPECT_EQ(path_file_name("/Applications/Preview.app"), "Preview.app");
}

}  // namespace
}  // namespace lumetto
