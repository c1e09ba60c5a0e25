// One playing file on the process audio core.
//
// A stream reads a file the layer opened itself (the descriptor goes to the demuxer through a
// custom reader; no name ever reaches the media library's own openers, and no demuxer that could
// follow references to other files is allowed). Opening probes synchronously: container, best
// audio stream, decoder, exact duration (a packet scan where the container only estimates it) and
// a first decoded block, so a file that opens will play. A decoder thread then keeps a ring of
// about 500 ms filled, converted to the mix rate and stereo float; the mixer takes from it and
// wakes the decoder to top the ring up once it holds less than 250 ms.
//
// Play and pause gate the stream in the mixer. A seek takes effect at once for the position and is
// carried out on the decoder thread (back to an earlier point, decoder flushed, samples discarded
// up to the target, stale audio dropped). At the end, once the ring has drained, the position
// equals the duration.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_core.h"

namespace audio {

enum class openresult { ok, notfound, denied, unsupported, nomemory };

// Test seam: the processor time (ms) an open may spend counting packets for a duration (100).
void testsetscanbudget(int ms);
// Test seam: the decoder thread waits this long (ms) before it carries out a seek (0).
void testsetseekdelay(int ms);

class decoder;  // the container and codec state (audio_stream.cpp)

class stream final : public source {
 public:
  // Opens a Linux path (only regular files). `outrate` is the rate the stream produces (the core's
  // rate once it runs).
  static openresult open(const std::string& linuxpath, int outrate, std::unique_ptr<stream>& out);
  // Opens an already open descriptor; the stream takes it over (closed on failure too).
  static openresult openfd(int fd, int outrate, std::unique_ptr<stream>& out);
  ~stream();
  stream(const stream&) = delete;
  stream& operator=(const stream&) = delete;

  // Duration in seconds (> 0): exact, unless the open's budget ran out first (see estimated).
  double duration() const { return duration_; }
  // The duration is an estimate: the position then stays just short of it until the real end.
  bool estimated() const { return estimated_; }
  int sourcerate() const;
  int sourcechannels() const;

  // Starts the decoder thread and joins the mixer (paused). `events` is called on the decoder
  // thread with the media engine's event codes (metadata, can play, seeked, ended, error).
  bool start(std::function<void(unsigned)> events = {});

  // A start from a point where nothing has been heard yet (after opening or a seek) waits 100 ms
  // before sound comes out, so a seek that follows the start at once (callers often start, then
  // move to a resume point) lands before any sound and nothing is heard twice. The seek ends the
  // wait: one to the point where the start stands sets the sound going at once. Opens the output
  // device; false (and nothing starts) when no output can be opened.
  bool play();
  // Once pause returns the position holds: a mix pass already under way finishes first.
  void pause();
  bool isplaying() const { return playing_.load(std::memory_order_acquire); }
  // Seeks to `seconds` (clamped to 0..duration). A seek to the point where a start that has not
  // yet sounded stands changes nothing.
  void seek(double seconds);
  bool seeking() const;
  bool ended() const;
  // Seconds played; the seek target while a seek is under way; the duration once ended.
  double position() const;
  // Audio waits in the ring (or the end has been reached).
  bool buffered() const;

  // Mixer side: adds up to `frames` stereo frames to `out`; true when the stream played.
  bool mixinto(float* out, int frames) override;

  // Decodes on the calling thread without the device (checks, fuzzing, benchmarks), from
  // `seekto` seconds when that is 0 or more, until the end or `maxframes` output frames: gives the
  // number of frames produced at the output rate, or -1 after a decoder failure. Only before start.
  int64_t decodeall(int64_t maxframes = INT64_MAX, double seekto = -1);

 private:
  stream();
  void run();
  void notify(unsigned event);
  bool pushstaging();
  uint64_t ringroom(uint64_t w) const;
  uint64_t refillbelow() const;
  void wakedecoder();
  uint64_t waitfor(uint64_t r, uint64_t frames);

  std::unique_ptr<decoder> dec_;
  double duration_ = 0;
  bool estimated_ = false;
  int outrate_ = 0;
  std::function<void(unsigned)> events_;

  // Ring of interleaved stereo frames: the decoder thread writes, the mixer reads.
  std::vector<float> ring_;
  uint64_t capacity_ = 0;  // frames
  std::atomic<uint64_t> write_{0};
  std::atomic<uint64_t> read_{0};
  // A flush marks everything before `flushat_` stale and restarts the position at `flushbase_`.
  std::atomic<uint64_t> flushseq_{0};
  std::atomic<uint64_t> flushat_{0};
  std::atomic<uint64_t> flushbase_{0};  // frames at the output rate
  std::atomic<uint64_t> flushdone_{0};  // written by the mixer once it has applied a flush
  std::atomic<uint64_t> played_{0};     // position in output frames
  bool primed_ = false;                 // mixer-owned: enough is queued to start without a gap
  std::atomic<int64_t> hold_{0};        // output frames to wait before a fresh start sounds
  bool fresh() const;

  std::atomic<bool> playing_{false};
  std::atomic<uint64_t> seekgen_{0};  // seeks asked for (main thread)
  std::atomic<uint64_t> donegen_{0};  // seeks carried out (decoder thread)
  std::atomic<double> seektarget_{0.0};
  std::atomic<bool> eof_{false};
  // The mixer asks the decoder to act: the ring fell below the refill mark, the stream played to its
  // end, or (while it waits for streams) the ring ran dry. Set under lock_, cleared by the decoder.
  std::atomic<bool> hungry_{false};
  std::atomic<uint64_t> endgen_{UINT64_MAX};  // the generation whose audio has all been played

  std::mutex lock_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
  bool attached_ = false;
};

}  // namespace audio
