// Default applications on a real Windows registry and shell: registered open commands written with
// reg.exe (the same `reg add` a user or installer runs), and files handed to the applications that open
// them, as our target application receives them.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/default_apps.h"
#include "support/wine_support.h"

namespace lumetto {
namespace {

using namespace std::chrono_literals;
using wine_test::eventually;

struct RegistryValue {
  std::string key;
  std::string name;  // "" is the key's default value
  std::string data;
  std::string type = "REG_SZ";
};

std::string system_program(const std::wstring& name) {
  wchar_t directory[MAX_PATH] = {};
  GetSystemDirectoryW(directory, MAX_PATH);
  return wine_test::utf8(std::wstring(directory) + L"\\" + name);
}

void reg_delete(const std::string& key) {
  // Absent keys are fine: this only clears what an earlier run in the same prefix left.
  wine_test::run_program(system_program(L"reg.exe"), {"delete", key, "/f"});
}

void reg_add(const RegistryValue& value) {
  std::vector<std::string> arguments = {"add", value.key};
  if (value.name.empty()) {
    arguments.emplace_back("/ve");
  } else {
    arguments.insert(arguments.end(), {"/v", value.name});
  }
  arguments.insert(arguments.end(), {"/t", value.type, "/d", value.data, "/f"});
  ASSERT_EQ(wine_test::run_program(system_program(L"reg.exe"), arguments), 0u) << "reg add " << value.key;
}

const std::string USER_CHOICE = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// What the target application wrote down: its arguments, each ended by a NUL.
std::optional<std::vector<std::string>> read_record(const std::string& file) {
  std::ifstream in(utf8_path(file), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> arguments;
  std::string current;
  for (char c : text.str()) {
    if (c == '\0') {
      arguments.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return arguments;
}

class WineDefaultApps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The target application is the registered handler of .lmta, with a switch of its own that shows
    // when a file went through the association rather than straight to the executable.
    const std::string target = wine_test::target_executable();
    const std::vector<RegistryValue> values = {
        {"HKCR\\.lmta", "", "Lumetto.Chart"},
        {"HKCR\\Lumetto.Chart\\shell\\open\\command", "", "\"" + target + "\" --via-association \"%1\""},
        // The user's own choice wins over the class registration.
        {"HKCR\\.lmtb", "", "Lumetto.Chart"},
        {USER_CHOICE + ".lmtb\\UserChoice", "ProgId", "Lumetto.Notes"},
        {"HKCR\\Lumetto.Notes\\shell\\open\\command", "", "\"%SystemRoot%\\NotePad.EXE\" %1"},
        {"HKCR\\.lmtc", "", "Lumetto.Unquoted"},
        {"HKCR\\Lumetto.Unquoted\\shell\\open\\command", "", "%SystemRoot%\\notepad.exe %1"},
        {"HKCR\\.lmtd", "", "Lumetto.Plain"},
        {"HKCR\\Lumetto.Plain\\shell\\open\\command", "", "C:\\windows\\notepad.exe %1"},
        {"HKCR\\.lmte", "", "Lumetto.Gone"},
        {"HKCR\\Lumetto.Gone\\shell\\open\\command", "", "\"C:\\nowhere\\ghost.exe\" \"%1\""},
        // Installers usually register the command as an expandable string.
        {"HKCR\\.lmtf", "", "Lumetto.Expandable"},
        {"HKCR\\Lumetto.Expandable\\shell\\open\\command", "", "\"%SystemRoot%\\notepad.exe\" \"%1\"",
         "REG_EXPAND_SZ"},
        // The form Windows registers its own programs in: expandable, unquoted, variables to put in.
        {"HKCR\\.lmth", "", "Lumetto.SystemForm"},
        {"HKCR\\Lumetto.SystemForm\\shell\\open\\command", "", "%SystemRoot%\\system32\\NOTEPAD.EXE %1",
         "REG_EXPAND_SZ"},
        {"HKCR\\.lmti", "", "Lumetto.ProgramFiles"},
        {"HKCR\\Lumetto.ProgramFiles\\shell\\open\\command", "",
         "\"%ProgramFiles%\\Windows NT\\Accessories\\WORDPAD.EXE\" \"%1\"", "REG_EXPAND_SZ"},
        // Expanded, still no program path: a blank in an unquoted path, a variable nobody set.
        {"HKCR\\.lmtj", "", "Lumetto.UnquotedBlank"},
        {"HKCR\\Lumetto.UnquotedBlank\\shell\\open\\command", "",
         "%ProgramFiles%\\Windows NT\\Accessories\\wordpad.exe %1", "REG_EXPAND_SZ"},
        {"HKCR\\.lmtk", "", "Lumetto.Unset"},
        {"HKCR\\Lumetto.Unset\\shell\\open\\command", "", "%LumettoNoSuchFolder%\\notepad.exe %1",
         "REG_EXPAND_SZ"},
        // A type whose only action is "play", named as its default: there is no "open" to ask for.
        {"HKCR\\.lmtg", "", "Lumetto.Player"},
        {"HKCR\\Lumetto.Player\\shell", "", "play"},
        {"HKCR\\Lumetto.Player\\shell\\play\\command", "", "\"" + target + "\" --via-default-verb \"%1\""},
    };
    for (const char* extension : {".lmta", ".lmtb", ".lmtc", ".lmtd", ".lmte", ".lmtf", ".lmtg", ".lmth",
                                  ".lmti", ".lmtj", ".lmtk", ".lmtz"}) {
      reg_delete(std::string("HKCR\\") + extension);
      reg_delete(USER_CHOICE + extension);
    }
    reg_delete("HKCR\\Lumetto.Player");
    for (const auto& value : values) reg_add(value);
  }
};

TEST_F(WineDefaultApps, RegisteredOpenCommandGivesTheExecutableFileName) {
  struct Case {
    const char* extension;
    std::optional<std::string> expected;
    const char* why;
  };
  const Case cases[] = {
      {".lmta", "lumetto_wine_target.exe", "quoted path followed by arguments"},
      {".lmtb", "NotePad.EXE", "UserChoice first; %SystemRoot% expanded; the name as written"},
      {".lmtc", std::nullopt, "an unquoted path is cut at its first %"},
      {".lmtd", "notepad.exe", "an unquoted path ends at the first blank"},
      {".lmte", std::nullopt, "the registered program does not exist"},
      {".lmtf", "notepad.exe", "an expandable string value"},
      {".lmth", "NOTEPAD.EXE", "expandable and unquoted, as Windows registers its own programs"},
      {".lmti", "WORDPAD.EXE", "expandable, quoted, under %ProgramFiles%"},
      {".lmtj", std::nullopt, "expandable, but the unquoted path ends at its first blank"},
      {".lmtk", std::nullopt, "expandable, but the variable is not set"},
      {".lmtz", std::nullopt, "nothing registered"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get_windows_default_app_for_ext(c.extension), c.expected) << c.extension << ": " << c.why;
  }
}

TEST_F(WineDefaultApps, OpenInDefaultAppHandsTheFileOverIntact) {
  const std::string target = wine_test::target_executable();
  const std::string folder = wine_test::scratch_dir();
  // The shell's open action wants files that exist.
  const std::string chart = folder + "\\Chart One in C.lmta";
  const std::string loose = folder + "\\Étude №3, take 2.lmtz";
  const std::string recording = folder + "\\Backing track.lmtg";
  for (const auto& file : {chart, loose, recording}) std::ofstream(utf8_path(file)) << "practice\n";

  // The target's folder on the search path, so its bare name can be found like an installed program's.
  wchar_t old_path[32767] = {};
  GetEnvironmentVariableW(L"PATH", old_path, 32767);
  const std::string directory = target.substr(0, target.find_last_of('\\'));
  SetEnvironmentVariableW(L"PATH", wine_test::wide(directory + ";" + wine_test::utf8(old_path)).c_str());

  struct Case {
    std::string path;
    std::optional<std::string> app;
    std::vector<std::string> received;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"C:\\Practice Files\\Étude №3 in C.pdf",
       target,
       {"C:\\Practice Files\\Étude №3 in C.pdf"},
       "a full path starts the program with the file as its one argument"},
      {"C:\\Practice Files\\The \"Blue\" Book.txt",
       target,
       {"C:\\Practice Files\\The \"Blue\" Book.txt"},
       "quotes inside the argument"},
      {"C:\\Practice Files\\Tabs\\",
       target,
       {"C:\\Practice Files\\Tabs\\"},
       "a backslash before the closing quote"},
      {"C:\\Practice Files\\back\\\"slash.txt",
       target,
       {"C:\\Practice Files\\back\\\"slash.txt"},
       "a backslash before a quote"},
      {chart,
       "lumetto_wine_target.exe",
       {"--via-association", chart},
       "the registered handler's own name opens through the association"},
      {chart, std::nullopt, {"--via-association", chart}, "no application: the shell's open action"},
      {chart, "Some Player Nobody Has", {"--via-association", chart}, "an unknown display name: the shell"},
      {loose, "lumetto_wine_target.exe", {loose}, "not the registered handler: started directly"},
      {recording, std::nullopt, {"--via-default-verb", recording}, "the type's default verb, not \"open\""},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string record = folder + "\\received-" + std::to_string(++run) + ".txt";
    SetEnvironmentVariableW(L"LUMETTO_TARGET_RECORD", wine_test::wide(record).c_str());
    const OpenResult opened = open_in_default_app(c.path, c.app);
    EXPECT_TRUE(opened.ok) << opened.error.value_or("");
    EXPECT_EQ(opened.error, std::nullopt);
    std::optional<std::vector<std::string>> received;
    EXPECT_TRUE(eventually([&] { return (received = read_record(record)).has_value(); }, 15s))
        << "the target application never started";
    EXPECT_EQ(received.value_or(std::vector<std::string>{}), c.received);
  }
  SetEnvironmentVariableW(L"LUMETTO_TARGET_RECORD", nullptr);
  SetEnvironmentVariableW(L"PATH", old_path);
}

TEST_F(WineDefaultApps, OpeningWithAProgramThatCannotStartReportsWhy) {
  const OpenResult opened = open_in_default_app("C:\\Practice Files\\notes.txt", "C:\\nowhere\\player.exe");
  EXPECT_FALSE(opened.ok);
  EXPECT_FALSE(opened.error.value_or("").empty());
}

}  // namespace
}  // namespace lumetto
