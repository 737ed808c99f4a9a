#pragma once

// For tests that launch real programs the way a musician's practice does: the material they open lives
// in the test's own folder, and whatever was started with a file of that folder is ended afterwards
// (the launches start programs detached, so nothing else would).

#include <signal.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "window_management/desktop/x11/x11_desktop.h"

namespace lumetto::testing {

// Writes `content` as `name` in `folder`; the file's full path.
inline std::string write_material(const QTemporaryDir& folder, const QString& name, const QByteArray& content) {
  const QString path = folder.filePath(name);
  QFile out(path);
  if (out.open(QIODevice::WriteOnly)) out.write(content);
  return path.toStdString();
}

// Ends (SIGKILL) every process whose command line names something in `folder`, this one excepted.
inline void end_programs_given_files_of(const QTemporaryDir& folder) {
  const QByteArray path = folder.path().toUtf8();
  const auto self = static_cast<desktop::ProcessId>(QCoreApplication::applicationPid());
  for (const auto& p : desktop::read_proc_processes("/proc")) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.pid));
    if (p.pid != self && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(path))
      kill(static_cast<pid_t>(p.pid), SIGKILL);
  }
}

// A visible top-level window of another program (not this test's own process) whose title starts
// with `prefix`.
inline std::optional<desktop::WindowHandle> program_window(desktop::DesktopSeam& desktop, const std::string& prefix) {
  const auto own = static_cast<desktop::ProcessId>(QCoreApplication::applicationPid());
  for (const auto w : desktop.top_level_windows()) {
    if (desktop.is_visible(w) && desktop.window_text(w).starts_with(prefix) &&
        desktop.window_process(w) != std::optional<desktop::ProcessId>(own))
      return w;
  }
  return std::nullopt;
}

// Whether one of the program's progress windows (a launch, a restore) is up.
inline bool progress_visible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QProgressDialog*>(w) != nullptr && w->isVisible()) return true;
  }
  return false;
}

}  // namespace lumetto::testing
