// A measure that cannot get its memory. Rendering happens on the GUI thread, inside the setters a
// window calls from its slots, so a failed allocation must never escape them: the old measure keeps
// playing, the setting keeps its old value, and the error is logged. A failed start says why.
//
// This program replaces the global operator new so that, while armed, any allocation above a size
// fails the way an exhausted heap would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/metronome_engine.h"
#include "core/logging.h"
#include "support/fake_audio_output.h"
#include "support/test_environment.h"

namespace {
std::atomic<std::size_t> refuse_above{0};  // 0: every allocation is served
}  // namespace

void* operator new(std::size_t size) {
  const std::size_t limit = refuse_above.load(std::memory_order_relaxed);
  if (limit != 0 && size > limit) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace lumetto {
namespace {

constexpr std::size_t BLOCK = MetronomeEngine::FRAMES_PER_BLOCK;

// Allocations above 1 MB fail while one of these lives; every measure here is larger than that.
struct HeapExhausted {
  HeapExhausted() { refuse_above = 1 << 20; }
  ~HeapExhausted() { refuse_above = 0; }
};

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { log_file = log::setup_logging(testing::make_temp_dir("log")); }
  void TearDown() override { log::shutdown_logging(); }

  std::vector<float> measure_block(std::int64_t from, int bpm, int beats) const {
    const RenderedMeasure m = build_render_data(44100, bpm, "quarter", beats, engine.raw_samples());
    return {m.pattern_ext.begin() + 2 * from, m.pattern_ext.begin() + 2 * (from + std::int64_t(BLOCK))};
  }

  std::filesystem::path log_file;
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  MetronomeEngine engine{output};
};

TEST_F(OutOfMemoryTest, ARunningEngineKeepsPlayingTheOldMeasureAndSaysWhy) {
  engine.set_volume(1.0);
  engine.start();  // 60 BPM in 4: 176400 frames, 2.8 MB
  output->pump(BLOCK);

  struct Change {
    const char* what;
    bool (*apply)(MetronomeEngine&);
  };
  const Change changes[] = {
      {"tempo", [](MetronomeEngine& e) { return e.set_bpm(40); }},
      {"beats", [](MetronomeEngine& e) { return e.set_beats_per_measure(32); }},
      {"subdivision", [](MetronomeEngine& e) { return e.set_subdivision("sixteenth"); }},
  };
  std::int64_t played = BLOCK;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    bool applied = true;
    {
      HeapExhausted exhausted;
      EXPECT_NO_THROW(applied = change.apply(engine));
    }
    EXPECT_FALSE(applied);
    // The settings still say what plays, and it plays on from where it was.
    EXPECT_EQ(engine.bpm(), 60);
    EXPECT_EQ(engine.beats_per_measure(), 4);
    EXPECT_EQ(engine.subdivision(), "quarter");
    EXPECT_TRUE(engine.is_running());
    EXPECT_EQ(output->pump(BLOCK), measure_block(played, 60, 4));
    played += BLOCK;
  }
  const std::string text = testing::read_file(log_file);
  EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
  EXPECT_NE(text.find("no memory to render 40 BPM quarter 4/4"), std::string::npos) << text;
  EXPECT_NE(text.find("the previous one keeps playing"), std::string::npos) << text;

  // With memory back, the same change goes through.
  EXPECT_TRUE(engine.set_bpm(40));
  EXPECT_EQ(engine.bpm(), 40);
  EXPECT_EQ(output->pump(BLOCK), measure_block(played, 40, 4));
}

TEST_F(OutOfMemoryTest, AStartWithoutMemoryForTheMeasureFailsWithItsOwnErrorAndOpensNothing) {
  {
    HeapExhausted exhausted;
    try {
      engine.start();
      ADD_FAILURE() << "start() did not report the failure";
    } catch (const MetronomeRenderError& error) {
      EXPECT_NE(std::string(error.what()).find("no memory to render 60 BPM quarter 4/4"), std::string::npos)
          << error.what();
    } catch (const std::exception& error) {
      ADD_FAILURE() << "start() failed with something else: " << error.what();
    }
  }
  EXPECT_FALSE(engine.is_running());
  EXPECT_EQ(output->opened_count(), 0);
  engine.start();
  EXPECT_TRUE(engine.is_running());
}

}  // namespace
}  // namespace lumetto
