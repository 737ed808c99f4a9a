#pragma once

// What start-up's two windows are built on in a test: a library of their own, no real commands,
// scripted prompts, a window manager that records and a hand-cranked audio output.

#include <QString>
#include <filesystem>
#include <memory>

#include "core/commands.h"
#include "core/database/store.h"
#include "support/fake_audio_output.h"
#include "support/fake_prompts.h"
#include "support/test_environment.h"
#include "ui/practice/practice_startup.h"
#include "ui/practice/practice_test_support.h"
#include "window_management/support/fake_commands.h"

namespace lumetto::testing {

struct MainWindowsParts {
  MainWindowOptions options(const QString& feed_url) { return {&wm, output, feed_url}; }

  std::filesystem::path dir = make_temp_dir("library");
  Store store{(dir / "library.sqlite3").string()};
  FakeCommandRunner commands;
  ScopedCommandRunner scoped_commands{commands};
  ScopedFakePrompts prompts;
  RecordingWindowManager wm;
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
};

}  // namespace lumetto::testing
