// Files of any content reach the sound layer from folders and playlists: probing, the duration
// scan, decoding and seeking must end in a clean refusal or in audio, never a crash or a hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "fuzz/fuzzcheck.h"
#include "platform/audio/audio_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("audioprobe", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size && ::write(fd, data, size) != (ssize_t)size) {
    ::close(fd);
    return 0;
  }
  ::lseek(fd, 0, SEEK_SET);
  int dup = ::dup(fd);
  std::unique_ptr<audio::stream> s;
  if (audio::stream::openfd(fd, 48000, s) != audio::openresult::ok) {
    fuzz__check(!s);
    if (dup >= 0) ::close(dup);
    return 0;
  }
  double d = s->duration();
  fuzz__check(d > 0 && std::isfinite(d));
  // Decoding is bounded by the input, the seek and the cap: ten seconds of output at most.
  int64_t frames = s->decodeall(480000);
  fuzz__check(frames >= -1);
  s.reset();
  if (dup >= 0) {
    ::lseek(dup, 0, SEEK_SET);
    if (audio::stream::openfd(dup, 44100, s) == audio::openresult::ok) s->decodeall(480000, s->duration() / 2);
  }
  return 0;
}
