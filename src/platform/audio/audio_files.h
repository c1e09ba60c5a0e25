// Opening a stream by the Windows name a caller gives (Windows-1252 text, "C:\..." or relative),
// for the media engine and MCI. The name is only ever a path on this machine: protocol prefixes,
// network names and device names are not paths and fail as missing files.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio_stream.h"

namespace audio {
// Opens the file for playback on the core (the output device opens later, when it plays).
openresult openwinfile(const std::string& winname, std::unique_ptr<stream>& out);
// Starts loading the decoders on a worker, for an engine that will open files: see plat__ffloadahead.
void loaddecodersahead();
// UTF-16 text (a BSTR) to Windows-1252; false when a character has no 1252 byte.
bool widetoansi(const uint16_t* text, std::string& out);
}  // namespace audio
