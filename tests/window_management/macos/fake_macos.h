#pragma once

// A scripted macOS for the window routines: running applications with their windows behind the
// Accessibility calls, and the AppleScript and `defaults` commands answered as the system would. The
// fake keeps Core Foundation's ownership rules: every reference it hands out under the Create or Copy
// rule must come back to release() exactly once, window elements are only valid while the array they
// came from lives, and any use of a dead or unknown reference is written to `misuse`.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/commands.h"
#include "window_management/macos/macos_seam.h"

namespace lumetto::testing {

// Accessibility error codes the fake answers with.
inline constexpr int AX_ERROR_API_DISABLED = -25211;
inline constexpr int AX_ERROR_NO_VALUE = -25212;
inline constexpr int AX_ERROR_CANNOT_COMPLETE = -25204;
// How long an Accessibility call waits for an application that does not answer, when the element asked
// was given no messaging time-out of its own.
inline constexpr std::chrono::milliseconds SYSTEM_MESSAGING_TIMEOUT{6000};

// Reads an AppleScript string literal that starts at `text[at]` (a double quote) the way the script
// compiler does. Gives the string and the position just past its closing quote, or absent when the
// literal does not compile (no closing quote, or an escape AppleScript does not know).
inline std::optional<std::pair<std::string, size_t>> read_applescript_literal(const std::string& text,
                                                                              size_t at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  std::string value;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return std::make_pair(value, i + 1);
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '"':
        value += '"';
        break;
      case '\\':
        value += '\\';
        break;
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// A script of the form <prefix><string literal><rest>: the string and the rest, or absent when the
// script does not start with `prefix` followed by a literal that compiles.
struct ScriptWithName {
  std::string name;
  std::string rest;
};
inline std::optional<ScriptWithName> split_script(const std::string& script, const std::string& prefix) {
  if (script.rfind(prefix, 0) != 0) return std::nullopt;
  const auto literal = read_applescript_literal(script, prefix.size());
  if (!literal) return std::nullopt;
  return ScriptWithName{literal->first, script.substr(literal->second)};
}

inline const std::string BUNDLE_ID_PREFIX = "try\n\ttell application ";
inline const std::string BUNDLE_ID_REST = " to return id\non error\n\treturn \"\"\nend try";
inline const std::string TELL_PREFIX = "tell application ";
inline const std::string HIDE_PROCESS_PREFIX = "tell application \"System Events\"\n\ttell process ";
inline const std::string HIDE_PROCESS_REST = "\n\t\tset visible to false\n\tend tell\nend tell";

class FakeMacOS final : public macos::MacOSSeam {
 public:
  struct Window {
    std::optional<std::string> title;  // absent: the window has no AXTitle
    std::optional<macos::Point> position;
    std::optional<macos::Size> size;
    bool empty_slot = false;  // the AXWindows array holds nothing at this place
    int position_error = 0;   // what setting AXPosition answers
    int size_error = 0;
    bool hangs = false;  // every call on this window waits out its time-out
  };
  struct App {
    std::optional<std::string> name;
    int pid = 0;
    long policy = macos::ACTIVATION_POLICY_REGULAR;
    std::vector<Window> windows;
    int windows_error = 0;    // what copying AXWindows answers
    bool has_element = true;  // AXUIElementCreateApplication gives an element
    bool ignores_quit = false;
    std::optional<std::string> bundle_id;
    bool hangs = false;  // every call on the application's element waits out its time-out
  };
  struct SetCall {
    std::string app;
    int window = 0;  // 1-based
    std::string attribute;
    double first = 0;
    double second = 0;
  };

  std::vector<App> apps;  // in the workspace's order
  bool trusted = true;
  bool workspace_fails = false;
  bool copy_throws = false;  // copying an attribute fails outright (after handing nothing out)
  std::string own_name = "lumetto";
  std::chrono::steady_clock::time_point clock{};
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<SetCall> sets;
  std::vector<std::string> misuse;
  // The longest any one Accessibility call waited for an application that did not answer (on `clock`).
  std::chrono::milliseconds longest_wait{0};

  App& add_app(const std::string& name, std::vector<Window> windows = {},
               long policy = macos::ACTIVATION_POLICY_REGULAR) {
    App app;
    app.name = name;
    app.pid = next_pid_++;
    app.policy = policy;
    app.windows = std::move(windows);
    apps.push_back(std::move(app));
    return apps.back();
  }
  App* find_app(const std::string& name) {
    for (App& app : apps) {
      if (app.name == name) return &app;
    }
    return nullptr;
  }
  static Window window(std::string title, double x, double y, double width, double height) {
    Window w;
    w.title = std::move(title);
    w.position = macos::Point{x, y};
    w.size = macos::Size{width, height};
    return w;
  }

  // Owned references not yet released.
  int live_references() const {
    int live = 0;
    for (const auto& [ref, object] : objects_) live += object.owned && !object.dead ? 1 : 0;
    return live;
  }

  // --- MacOSSeam ---
  std::vector<macos::RunningApplication> running_applications() override {
    if (workspace_fails) throw macos::MacOSError("workspace unavailable");
    std::vector<macos::RunningApplication> list;
    for (const App& app : apps) list.push_back({app.name, app.pid, app.policy});
    return list;
  }
  bool is_process_trusted() override { return trusted; }
  std::string own_process_name() override { return own_name; }

  macos::CFRef create_application_element(int pid) override {
    for (const App& app : apps) {
      if (app.pid == pid) return app.has_element ? make(object(Kind::application, pid), true) : 0;
    }
    return make(object(Kind::application, pid), true);
  }

  int copy_attribute_value(macos::CFRef element, const char* attribute, macos::CFRef* value) override {
    *value = 0;
    Object* target = use(element);
    if (target == nullptr) return AX_ERROR_CANNOT_COMPLETE;
    if (copy_throws) throw macos::MacOSError("accessibility server gone");
    if (!trusted) return AX_ERROR_API_DISABLED;
    const std::string name = attribute;
    App* app = app_by_pid(target->pid);
    if (app == nullptr) return AX_ERROR_CANNOT_COMPLETE;
    if (hung(*target, *app)) return wait_out(*target);
    if (target->kind == Kind::application) {
      if (name != macos::AX_WINDOWS) return AX_ERROR_NO_VALUE;
      if (app->windows_error != 0) return app->windows_error;
      const macos::CFRef array_ref = make(object(Kind::array, target->pid), true);
      for (size_t i = 0; i < app->windows.size(); ++i) {
        objects_.at(array_ref).elements.push_back(
            app->windows[i].empty_slot
                ? 0
                : make(object(Kind::window, target->pid, static_cast<int>(i), array_ref), false));
      }
      *value = array_ref;
      return 0;
    }
    if (target->kind != Kind::window) return AX_ERROR_NO_VALUE;
    const Window& window = app->windows.at(static_cast<size_t>(target->window));
    Object copied = object(Kind::string, target->pid);
    if (name == macos::AX_TITLE && window.title) {
      copied.text = *window.title;
    } else if (name == macos::AX_POSITION && window.position) {
      copied.kind = Kind::point;
      copied.point = *window.position;
    } else if (name == macos::AX_SIZE && window.size) {
      copied.kind = Kind::size;
      copied.size = *window.size;
    } else {
      return AX_ERROR_NO_VALUE;
    }
    *value = make(copied, true);
    return 0;
  }

  macos::CFRef create_point_value(macos::Point point) override {
    Object value = object(Kind::point);
    value.point = point;
    return make(value, true);
  }
  macos::CFRef create_size_value(macos::Size size) override {
    Object value = object(Kind::size);
    value.size = size;
    return make(value, true);
  }

  void release(macos::CFRef ref) override {
    Object* object = use(ref);
    if (object == nullptr) return;
    if (!object->owned) {
      misuse.push_back("released a reference it does not own");
      return;
    }
    object->dead = true;
    for (macos::CFRef element : object->elements) {
      if (element != 0) objects_.at(element).dead = true;
    }
  }

  int set_attribute_value(macos::CFRef element, const char* attribute, macos::CFRef value_ref) override {
    Object* target = use(element);
    Object* value = use(value_ref);
    if (target == nullptr || value == nullptr || target->kind != Kind::window)
      return AX_ERROR_CANNOT_COMPLETE;
    if (!trusted) return AX_ERROR_API_DISABLED;
    App* app = app_by_pid(target->pid);
    if (app == nullptr) return AX_ERROR_CANNOT_COMPLETE;
    if (hung(*target, *app)) return wait_out(*target);
    Window& window = app->windows.at(static_cast<size_t>(target->window));
    const std::string name = attribute;
    if (name == macos::AX_POSITION && value->kind == Kind::point) {
      sets.push_back({app->name.value_or(""), target->window + 1, name, value->point.x, value->point.y});
      if (window.position_error == 0) window.position = value->point;
      return window.position_error;
    }
    if (name == macos::AX_SIZE && value->kind == Kind::size) {
      sets.push_back(
          {app->name.value_or(""), target->window + 1, name, value->size.width, value->size.height});
      if (window.size_error == 0) window.size = value->size;
      return window.size_error;
    }
    misuse.push_back("set " + name + " with a value of the wrong type");
    return AX_ERROR_CANNOT_COMPLETE;
  }

  int set_messaging_timeout(macos::CFRef element, float seconds) override {
    Object* target = use(element);
    if (target == nullptr || (target->kind != Kind::application && target->kind != Kind::window))
      return AX_ERROR_CANNOT_COMPLETE;
    target->timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0f + 0.5f));
    return 0;
  }

  std::optional<std::size_t> array_count(macos::CFRef array) override {
    Object* object = use(array);
    if (object == nullptr || object->kind != Kind::array) return std::nullopt;
    return object->elements.size();
  }
  macos::CFRef array_value_at(macos::CFRef array, std::size_t index) override {
    Object* object = use(array);
    if (object == nullptr || object->kind != Kind::array) return 0;
    if (index >= object->elements.size()) {
      misuse.push_back("read past the end of an array");
      return 0;
    }
    return object->elements[index];
  }
  // CFStringGetCString: the text and its terminator must fit.
  bool string_value(macos::CFRef string, char* buffer, std::size_t capacity) override {
    Object* object = use(string);
    if (object == nullptr || object->kind != Kind::string) return false;
    if (object->text.size() + 1 > capacity) return false;
    std::memcpy(buffer, object->text.c_str(), object->text.size() + 1);
    return true;
  }
  bool point_value(macos::CFRef value, macos::Point* point) override {
    Object* object = use(value);
    if (object == nullptr || object->kind != Kind::point) return false;
    *point = object->point;
    return true;
  }
  bool size_value(macos::CFRef value, macos::Size* size) override {
    Object* object = use(value);
    if (object == nullptr || object->kind != Kind::size) return false;
    *size = object->size;
    return true;
  }

  std::chrono::steady_clock::time_point now() override { return clock; }
  void sleep_for(std::chrono::milliseconds duration) override {
    sleeps.push_back(duration);
    clock += duration;
  }

 private:
  enum class Kind { application, array, window, string, point, size };
  struct Object {
    Kind kind = Kind::string;
    int pid = 0;
    int window = 0;  // 0-based place in AXWindows
    macos::CFRef array = 0;
    std::string text;
    macos::Point point;
    macos::Size size;
    std::vector<macos::CFRef> elements;
    bool owned = false;
    bool dead = false;
    std::optional<std::chrono::milliseconds> timeout;  // the element's messaging time-out, once set
  };

  bool hung(const Object& target, const App& app) const {
    if (target.kind == Kind::application) return app.hangs;
    return target.kind == Kind::window && app.windows.at(static_cast<size_t>(target.window)).hangs;
  }
  int wait_out(const Object& target) {
    const std::chrono::milliseconds waited = target.timeout.value_or(SYSTEM_MESSAGING_TIMEOUT);
    clock += waited;
    longest_wait = std::max(longest_wait, waited);
    return AX_ERROR_CANNOT_COMPLETE;
  }

  static Object object(Kind kind, int pid = 0, int window = 0, macos::CFRef array = 0) {
    Object made;
    made.kind = kind;
    made.pid = pid;
    made.window = window;
    made.array = array;
    return made;
  }
  macos::CFRef make(Object made, bool owned) {
    made.owned = owned;
    const macos::CFRef ref = next_ref_++;
    objects_.emplace(ref, std::move(made));
    return ref;
  }
  Object* use(macos::CFRef ref) {
    const auto found = objects_.find(ref);
    if (found == objects_.end()) {
      misuse.push_back("used an unknown reference");
      return nullptr;
    }
    if (found->second.dead) {
      misuse.push_back("used a reference after it was released");
      return nullptr;
    }
    return &found->second;
  }
  App* app_by_pid(int pid) {
    for (App& app : apps) {
      if (app.pid == pid) return &app;
    }
    return nullptr;
  }

  int next_pid_ = 500;
  macos::CFRef next_ref_ = 0x1000;
  std::map<macos::CFRef, Object> objects_;
};

// `osascript` and `defaults` as the scripted macOS answers them: bundle ids from the applications (and
// `installed`), quitting removes an application unless it ignores quit, the version probe succeeds for
// installed browsers. `respond`, when set, answers first; a call it returns nothing for goes on as usual.
class FakeMacCommands final : public CommandRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> arguments;
    std::chrono::milliseconds timeout{0};
    std::string script() const {
      return arguments.size() == 2 && arguments[0] == "-e" ? arguments[1] : std::string();
    }
  };

  explicit FakeMacCommands(FakeMacOS& mac) : mac_(mac) {}

  std::vector<Call> calls;
  std::map<std::string, std::string> installed;  // application not running -> its bundle id
  std::set<std::string> probe_answers;           // names whose "get version" succeeds
  CommandResult defaults_answer = exited(1, "", "The domain/default pair does not exist");
  std::function<std::optional<CommandResult>(const Call&)> respond;

  static CommandResult exited(int code, std::string out = {}, std::string err = {}) {
    CommandResult result;
    result.started = true;
    result.exit_code = code;
    result.standard_output = std::move(out);
    result.standard_error = std::move(err);
    return result;
  }
  static CommandResult timed_out() {
    CommandResult result;
    result.started = true;
    result.timed_out = true;
    return result;
  }

  std::vector<std::string> scripts() const {
    std::vector<std::string> list;
    for (const Call& call : calls) list.push_back(call.script());
    return list;
  }
  // The names brought to the front, in order.
  std::vector<std::string> activate_requests() const {
    std::vector<std::string> names;
    for (const Call& call : calls) {
      const auto tell = split_script(call.script(), TELL_PREFIX);
      if (tell && tell->rest == " to activate") names.push_back(tell->name);
    }
    return names;
  }
  // The names told to quit, in order.
  std::vector<std::string> quit_requests() const {
    std::vector<std::string> names;
    for (const Call& call : calls) {
      const auto tell = split_script(call.script(), TELL_PREFIX);
      if (tell && tell->rest == " to quit") names.push_back(tell->name);
    }
    return names;
  }

  CommandResult run(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout) override {
    calls.push_back({program, arguments, timeout});
    const Call& call = calls.back();
    if (respond) {
      if (auto answer = respond(call)) return *answer;
    }
    if (program == "defaults") return defaults_answer;
    if (program != "osascript") return exited(127, "", "unknown program");
    const std::string script = call.script();
    if (const auto lookup = split_script(script, BUNDLE_ID_PREFIX);
        lookup && lookup->rest == BUNDLE_ID_REST) {
      std::string id;
      if (FakeMacOS::App* app = mac_.find_app(lookup->name); app && app->bundle_id) id = *app->bundle_id;
      if (const auto found = installed.find(lookup->name); found != installed.end()) id = found->second;
      return exited(0, id + "\n");
    }
    if (const auto tell = split_script(script, TELL_PREFIX)) {
      if (tell->rest == " to quit") {
        auto& apps = mac_.apps;
        apps.erase(std::remove_if(apps.begin(), apps.end(),
                                  [&](const FakeMacOS::App& app) {
                                    return app.name == tell->name && !app.ignores_quit;
                                  }),
                   apps.end());
        return exited(0);
      }
      if (tell->rest == " to get version")
        return probe_answers.contains(tell->name) ? exited(0, "17.0\n") : exited(1);
    }
    return exited(0);
  }

  bool start_detached(const std::string& program, const std::vector<std::string>& arguments) override {
    calls.push_back({program, arguments, std::chrono::milliseconds(0)});
    return true;
  }

 private:
  FakeMacOS& mac_;
};

}  // namespace lumetto::testing
