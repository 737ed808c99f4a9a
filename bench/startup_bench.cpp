// Start-up: from process start until the first window has been painted, on an empty library, against
// a minimal Qt program that shows one QMainWindow (the floor), timed the same way. A second pair
// tells what the floor leaves out: the same minimal window with one line of text in it, against the
// blank one.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

QProcessEnvironment bench_environment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.remove("XDG_DATA_HOME");
  env.insert("LUMETTO_REPORT_READY", "painted");
  // Without a display both programs run on the offscreen platform.
  if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY"))
    env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Starts the program and waits for its ready line; the time to exit is not counted.
void start_until_ready(benchmark::State& state, const QString& program, const QStringList& args,
                       const QString& text = {}) {
  QTemporaryDir home;
  QProcessEnvironment env = bench_environment(home.path());
  if (!text.isEmpty()) env.insert("LUMETTO_REFERENCE_TEXT", text);
  {
    // Warm-up run: creates the empty library, so every measured run opens an existing one.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(30000);
  }
  for (auto _ : state) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    bool ready = false;
    while (!ready && p.waitForReadyRead(30000)) ready = p.readAllStandardOutput().contains("LUMETTO_READY");
    state.PauseTiming();
    if (!ready) state.SkipWithError("the program did not report ready");
    p.waitForFinished(30000);
    state.ResumeTiming();
  }
}

void startup(benchmark::State& state) { start_until_ready(state, LUMETTO_EXECUTABLE, {}); }
void startup_floor(benchmark::State& state) { start_until_ready(state, LUMETTO_MINIMAL_QT_WINDOW, {}); }
void one_line_of_text(benchmark::State& state) {
  start_until_ready(state, LUMETTO_MINIMAL_QT_WINDOW, {}, QStringLiteral("Welcome to your practice library"));
}
void one_line_of_text_floor(benchmark::State& state) {
  start_until_ready(state, LUMETTO_MINIMAL_QT_WINDOW, {});
}

}  // namespace

BENCHMARK(startup)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(startup_floor)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(one_line_of_text)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(one_line_of_text_floor)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
