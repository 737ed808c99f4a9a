// No audio output reachable: PortAudio loads, but the stream cannot open. The engine must say so
// from start(), never claim to run, and stay usable; nothing may hang or crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "audio/metronome_engine.h"

namespace lumetto {
namespace {

class NoAudioServer : public ::testing::Test {
 protected:
  // Before PortAudio is first loaded in this process: an audio server that is not there.
  static void SetUpTestSuite() {
    setenv("PULSE_SERVER", "unix:/nonexistent/lumetto-test/no-audio-server", 1);
    unsetenv("LUMETTO_AUDIO_SERVER");
  }
};

TEST_F(NoAudioServer, StartReportsTheStreamErrorAndTheEngineStaysUsable) {
  MetronomeEngine engine;
  EXPECT_TRUE(engine.audio_output_available()) << "PortAudio itself should load without a server";

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    try {
      engine.start();
      FAIL() << "start() succeeded: an output device was reachable without the audio server";
    } catch (const AudioOutputError& error) {
      EXPECT_STRNE(error.what(), "");
      std::printf("start() reported: %s\n", error.what());
    }
    EXPECT_FALSE(engine.is_running());
    EXPECT_FALSE(engine.take_beat().has_value());
    engine.stop();
    engine.stop();
  }

  engine.set_bpm(90);
  engine.set_subdivision("triplet");
  engine.set_volume(0.3);
  EXPECT_EQ(engine.bpm(), 90);
  EXPECT_EQ(engine.subdivision(), "triplet");
  EXPECT_EQ(engine.xrun_count(), 0);
}

TEST_F(NoAudioServer, BothWindowsEnginesFailIndependently) {
  // The timer window's engine and the practice window's standalone one.
  auto timer_engine = std::make_unique<MetronomeEngine>();
  MetronomeEngine practice_engine;
  EXPECT_THROW(timer_engine->start(), AudioOutputError);
  EXPECT_THROW(practice_engine.start(), AudioOutputError);
  timer_engine.reset();  // dropped while never started: nothing left to close
  EXPECT_THROW(practice_engine.start(), AudioOutputError);
  EXPECT_FALSE(practice_engine.is_running());
}

}  // namespace
}  // namespace lumetto
