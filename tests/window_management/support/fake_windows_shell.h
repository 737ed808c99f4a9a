#pragma once

// The Windows side of opening files, scripted: registry values, environment variables and PATH hits
// come from maps; shell opens and process starts are recorded.

#include <map>
#include <string>
#include <vector>

#include "core/default_apps.h"

namespace lumetto::testing {

class FakeWindowsShell final : public WindowsShell {
 public:
  struct Started {
    std::string executable;
    std::string argument;
  };

  std::map<std::string, std::string> current_user;  // "key|value" -> text
  std::map<std::string, std::string> classes_root;  // "key|value" -> text ("" value = default)
  std::map<std::string, std::string> environment;
  std::map<std::string, std::string> on_path;  // executable -> full path
  std::vector<std::string> shell_opened;
  std::vector<Started> started;
  std::string shell_open_error;  // non-empty: shell_open fails with it
  std::string start_error;       // non-empty: start_process fails with it

  void set_registry(RegistryRoot root, const std::string& key, const std::string& value,
                    const std::string& text) {
    (root == RegistryRoot::current_user ? current_user : classes_root)[key + "|" + value] = text;
  }

  std::optional<std::string> read_registry_string(RegistryRoot root, const std::string& key,
                                                  const std::string& value_name) override {
    const auto& table = root == RegistryRoot::current_user ? current_user : classes_root;
    const auto found = table.find(key + "|" + value_name);
    if (found == table.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::string> environment_variable(const std::string& name) override {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::string> search_path(const std::string& executable) override {
    const auto found = on_path.find(executable);
    if (found == on_path.end()) return std::nullopt;
    return found->second;
  }
  bool shell_open(const std::string& target, std::string& error, std::int64_t& pid) override {
    shell_opened.push_back(target);
    error = shell_open_error;
    pid = shell_open_error.empty() ? next_pid++ : 0;
    return shell_open_error.empty();
  }
  bool start_process(const std::string& executable, const std::string& argument, std::string& error,
                     std::int64_t& pid) override {
    started.push_back({executable, argument});
    error = start_error;
    pid = start_error.empty() ? next_pid++ : 0;
    return start_error.empty();
  }
  std::int64_t next_pid = 4000;  // the pid the next start reports
};

}  // namespace lumetto::testing
