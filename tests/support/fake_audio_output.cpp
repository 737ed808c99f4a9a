#include "support/fake_audio_output.h"

namespace lumetto {

struct FakeAudioOutput::State {
  // Held while a block renders, so stop() and close() wait for it the way PortAudio does.
  mutable std::mutex mutex;
  bool available = true;
  std::optional<std::string> open_error;
  std::optional<std::string> start_error;
  int opened = 0;
  int open_streams = 0;
  StreamFormat last_format;
  AudioRenderer* started = nullptr;
  const void* started_stream = nullptr;
  // The device clock: frames heard since the started stream began, its own gaps included.
  std::int64_t heard_frames = 0;
  bool reports_output_time = true;

  double output_time() const {
    // An arbitrary, positive start, as a device clock would have.
    return reports_output_time ? 100.0 + static_cast<double>(heard_frames) / last_format.sample_rate : 0.0;
  }
};

namespace {

class FakeStream final : public AudioStream {
 public:
  FakeStream(std::shared_ptr<FakeAudioOutput::State> state, AudioRenderer& renderer)
      : state_(std::move(state)), renderer_(renderer) {}
  ~FakeStream() override { close(); }

  void start() override {
    std::lock_guard lock(state_->mutex);
    if (closed_) throw AudioOutputError("Bad stream pointer");
    if (state_->start_error) throw AudioOutputError(*state_->start_error);
    // Like a device, the output plays one stream at a time here; the newest started one wins.
    state_->started = &renderer_;
    state_->started_stream = this;
    state_->heard_frames = 0;
  }

  void stop() noexcept override {
    std::lock_guard lock(state_->mutex);
    detach();
  }

  void close() noexcept override {
    std::lock_guard lock(state_->mutex);
    if (closed_) return;
    detach();
    closed_ = true;
    --state_->open_streams;
  }

 private:
  void detach() {
    if (state_->started_stream == this) {
      state_->started = nullptr;
      state_->started_stream = nullptr;
    }
  }

  std::shared_ptr<FakeAudioOutput::State> state_;
  AudioRenderer& renderer_;
  bool closed_ = false;
};

}  // namespace

FakeAudioOutput::FakeAudioOutput() : state_(std::make_shared<State>()) {}

bool FakeAudioOutput::available() const {
  std::lock_guard lock(state_->mutex);
  return state_->available;
}

std::unique_ptr<AudioStream> FakeAudioOutput::open(const StreamFormat& format, AudioRenderer& renderer) {
  std::lock_guard lock(state_->mutex);
  if (state_->open_error) throw AudioOutputError(*state_->open_error);
  ++state_->opened;
  ++state_->open_streams;
  state_->last_format = format;
  return std::make_unique<FakeStream>(state_, renderer);
}

void FakeAudioOutput::set_available(bool available) {
  std::lock_guard lock(state_->mutex);
  state_->available = available;
}

void FakeAudioOutput::fail_open_with(std::optional<std::string> error) {
  std::lock_guard lock(state_->mutex);
  state_->open_error = std::move(error);
}

void FakeAudioOutput::fail_start_with(std::optional<std::string> error) {
  std::lock_guard lock(state_->mutex);
  state_->start_error = std::move(error);
}

int FakeAudioOutput::opened_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->opened;
}

int FakeAudioOutput::open_stream_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->open_streams;
}

bool FakeAudioOutput::has_started_stream() const {
  std::lock_guard lock(state_->mutex);
  return state_->started != nullptr;
}

StreamFormat FakeAudioOutput::last_format() const {
  std::lock_guard lock(state_->mutex);
  return state_->last_format;
}

AudioRenderer* FakeAudioOutput::started_renderer() const {
  std::lock_guard lock(state_->mutex);
  return state_->started;
}

bool FakeAudioOutput::pump_into(float* out, std::size_t frames, unsigned status_flags) {
  std::lock_guard lock(state_->mutex);
  if (state_->started == nullptr) return false;
  state_->started->render(out, frames, BlockInfo{status_flags, state_->output_time()});
  state_->heard_frames += static_cast<std::int64_t>(frames);
  return true;
}

void FakeAudioOutput::device_gap(std::int64_t frames) {
  std::lock_guard lock(state_->mutex);
  state_->heard_frames += frames;
}

void FakeAudioOutput::set_reports_output_time(bool reports) {
  std::lock_guard lock(state_->mutex);
  state_->reports_output_time = reports;
}

double FakeAudioOutput::next_output_time() const {
  std::lock_guard lock(state_->mutex);
  return state_->output_time();
}

std::vector<float> FakeAudioOutput::pump(std::size_t frames, unsigned status_flags) {
  std::vector<float> block(frames * static_cast<std::size_t>(last_format().channels));
  if (!pump_into(block.data(), frames, status_flags)) block.clear();
  return block;
}

}  // namespace lumetto
