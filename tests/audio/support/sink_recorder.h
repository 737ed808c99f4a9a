#pragma once

// Records what reaches the test audio server's null sink, from its monitor, for the device tests.
// Needs the PulseAudio server test.sh starts (scripts/test-services.sh).

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lumetto::testing {

inline constexpr int SINK_RATE = 44100;

// First frame of each click: the first audible frame after a long silence. A click starts at zero
// phase, so this is one frame after its rendered position, the same for every click.
inline std::vector<std::int64_t> find_onsets(const std::vector<float>& samples) {
  std::vector<std::int64_t> onsets;
  std::int64_t quiet = 1'000'000;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < 1e-4f) {
      ++quiet;
      continue;
    }
    if (quiet >= 1000) onsets.push_back(static_cast<std::int64_t>(i));
    quiet = 0;
  }
  return onsets;
}

// A busy machine now and then starves the device for a moment, and the silence it then plays shifts
// every later click. The engine counts such a gap; a test about where clicks land plays a take with a
// counted gap again, up to three times. `play(why)` records one take (with `xruns`); `why` is set when
// a take could not be made at all.
template <class Play>
auto take_without_gaps(Play play, std::string& why) {
  auto take = play(why);
  for (int attempt = 2; attempt <= 3 && why.empty() && take.xruns != 0; ++attempt) {
    std::printf("take %d: the engine counted %d gap(s) in the output; playing again\n", attempt - 1,
                take.xruns);
    take = play(why);
  }
  return take;
}

// Whether test.sh started the audio server; `why` says what to do when it did not.
inline bool audio_server_running(std::string& why) {
  const char* server = std::getenv("LUMETTO_AUDIO_SERVER");
  if (server != nullptr && std::string(server) == "1") return true;
  const char* address = std::getenv("PULSE_SERVER");
  why = std::string(
            "no test audio server: this test runs under test.sh, which starts a private PulseAudio "
            "server with the null sink 'testsink' (scripts/test-services.sh); PULSE_SERVER=") +
        (address != nullptr ? address : "(unset)");
  return false;
}

// Records the default sink's monitor as raw 32-bit float stereo, the format the sink runs in, so
// nothing is resampled or quantised on the way.
class SinkRecorder {
 public:
  bool start(std::string& why) {
    process_.setProgram("parec");
    process_.setArguments({"--latency-msec=10", "--raw", "--format=float32le", "--rate=44100", "--channels=2",
                           "-d", "testsink.monitor"});
    process_.start();
    if (!process_.waitForStarted(5000)) {
      why = "parec did not start: " + process_.errorString().toStdString();
      return false;
    }
    // Recording must already flow when playback begins, or the first clicks are missed.
    QElapsedTimer waited;
    waited.start();
    while (bytes_.size() < static_cast<std::size_t>(SINK_RATE / 10) * 8) {
      if (waited.elapsed() > 5000 || process_.state() != QProcess::Running) {
        why = "parec produced no audio: " + process_.readAllStandardError().toStdString();
        return false;
      }
      read(20);
    }
    return true;
  }

  void read(int wait_ms) {
    process_.waitForReadyRead(wait_ms);
    const QByteArray chunk = process_.readAllStandardOutput();
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
  }

  // Left and right channel, as read so far.
  std::vector<float> finish(std::vector<float>& right) {
    process_.terminate();
    process_.waitForFinished(3000);
    const QByteArray rest = process_.readAllStandardOutput();
    bytes_.insert(bytes_.end(), rest.begin(), rest.end());
    const std::size_t frames = bytes_.size() / 8;
    std::vector<float> left(frames);
    right.assign(frames, 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
      std::memcpy(&left[i], &bytes_[8 * i], 4);
      std::memcpy(&right[i], &bytes_[8 * i + 4], 4);
    }
    return left;
  }

  ~SinkRecorder() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }

 private:
  QProcess process_;
  std::vector<char> bytes_;
};

}  // namespace lumetto::testing
