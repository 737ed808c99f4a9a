#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

// The one place where the metronome meets an audio device. The engine only ever needs "open a
// callback stream on the default output, start it, stop it, close it", so that is all this seam
// offers; PortAudio sits behind it in the program, and tests put a hand-cranked output in its place
// to drive the callback block by block without a device.
namespace lumetto {

// Troubles the host reports with a block, as bits. Mirrors the five conditions PortAudio can report.
namespace stream_status {
inline constexpr unsigned input_underflow = 1u << 0;
inline constexpr unsigned input_overflow = 1u << 1;
inline constexpr unsigned output_underflow = 1u << 2;
inline constexpr unsigned output_overflow = 1u << 3;
inline constexpr unsigned priming_output = 1u << 4;
}  // namespace stream_status

// The status bits in words, for the log ("output underflow, priming output"). Unknown bits are
// named by their value so nothing the host says is dropped.
std::string describe_stream_status(unsigned flags);

// A stream could not be opened or started. what() is the host's own error text.
class AudioOutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the host says about one block.
struct BlockInfo {
  unsigned status_flags = 0;  // stream_status bits
  // When the block's first frame will be heard, in seconds on the stream's own clock; 0 when the
  // host does not say.
  double output_time = 0.0;
};

// Produces the samples of one block. Called on the audio thread: implementations must not allocate,
// free, lock, block or call Qt.
class AudioRenderer {
 public:
  virtual void render(float* interleaved_out, std::size_t frames, const BlockInfo& info) noexcept = 0;

 protected:
  ~AudioRenderer() = default;
};

struct StreamFormat {
  int sample_rate = 44100;
  int channels = 2;  // interleaved 32-bit float samples
  std::size_t frames_per_block = 512;
};

// An open stream. Closing (or destroying) a stream guarantees its renderer is no longer called.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Throws AudioOutputError when the host refuses.
  virtual void start() = 0;
  // Both ignore the host's errors: a stream that is going away is dropped in any case.
  virtual void stop() noexcept = 0;
  virtual void close() noexcept = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Whether the audio library could be loaded; when false, no stream can ever be opened.
  virtual bool available() const = 0;
  // Opens (does not start) a stream on the default output device. The renderer must outlive the
  // stream. Throws AudioOutputError with the host's error text.
  virtual std::unique_ptr<AudioStream> open(const StreamFormat& format, AudioRenderer& renderer) = 0;
};

// The process-wide PortAudio output, initialised on first use and shared by every engine. PortAudio is
// in the audio-devices module (core/modules.h); without the module, an output that is not available
// and whose open() says why.
std::shared_ptr<AudioOutput> default_audio_output();

}  // namespace lumetto
