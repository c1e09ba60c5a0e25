/*
 * Resolves a Windows path to an existing Linux one before a stream is opened at the core's rate;
 * the text conversion is separate and keeps no state.
 */
#include "platform/audio/audio_files.h"

#include "platform/audio/audio_core.h"
#define PLAT_FF_TABLEONLY
#include "platform/audio/ffmpeg_dl.h"
#include "platform/core/codepage.h"
#include "platform/core/pathmap.h"

namespace audio {

openresult openwinfile(const std::string& winname, std::unique_ptr<stream>& out) {
  // Drops the caller's previous stream even when the lookup then fails.
  out.reset();
  plat__resolved where;
  if (winname.empty() || plat__pathlookup(winname, where) != 0 || !where.exists) return openresult::notfound;
  return stream::open(where.linux, rate(), out);
}

void loaddecodersahead() { plat__ffloadahead(); }

bool widetoansi(const uint16_t* text, std::string& out) {
  out.clear();
  if (!text) return false;
  for (const uint16_t* p = text; *p; ++p) {
    unsigned char b;
    if (*p >= 0xD800 && *p <= 0xDFFF) return false;  // outside the code page
    // A failure leaves the bytes converted so far in out, so use it only on true.
    if (!plat__unicodeto1252(*p, b)) return false;
    out.push_back((char)b);
  }
  return true;
}

}  // namespace audio
