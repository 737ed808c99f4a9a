#include "support/test_environment.h"

#include <QSettings>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace lumetto::testing {
namespace fs = std::filesystem;

namespace {
fs::path g_root;
std::atomic<int> g_counter{0};
}  // namespace

void isolate_environment() {
  std::string tmpl = (fs::temp_directory_path() / "lumetto-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  g_root = tmpl;
  const fs::path home = g_root / "home";
  fs::create_directories(home / ".config");
  fs::create_directories(home / ".local/share");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  setenv("APPDATA", (home / "AppData").c_str(), 1);
  const QString settings_dir = QString::fromStdString((home / ".config").string());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir);
}

const fs::path& scratch_root() { return g_root; }

fs::path make_temp_dir(const std::string& prefix) {
  fs::path dir = g_root / (prefix + "-" + std::to_string(g_counter.fetch_add(1)));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace lumetto::testing
