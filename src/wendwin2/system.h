// Unit start, stop and information; one registry read; process priority; the multimedia timer
// period; opening a file or address through the shell.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

// Sets the started flag (once).
void win__start();
// When started: clears the flag and turns game-pad vibration off (failures ignored).
void win__stop();
bool win__started();

// The unit's information answer: "wendwin." followed by "ver", "date" or "name" (any case); empty
// for any other key.
void win__unitinfo(const std::string& key, std::string& value);
// Asks the whole information chain (through the shell's hook); empty without it.
void win__appinfo(const std::string& key, std::string& value);

// Reads one registry value into text. root 0 is the current user, 1 the local machine; any other
// root reads nothing. The path's part after its last "\" is the value name (a path without "\", or
// one ending in "\", reads the key's default value). With asint the value's first four bytes are
// given as a signed decimal. Any failure leaves the text empty.
void win__regread(int32_t root, const std::string& path, bool asint, std::string& text);

// The process runs in the realtime priority class.
bool win__isrealtime();
// Realtime priority class when set, normal when clear; errors ignored.
void win__setrealtime(bool flag);

// Begins a timer period of ms (kept within 1..1,000), ending one already in force first.
void win__timerperiod(int32_t ms);
// Ends the period in force, if any.
void win__endtimerperiod();
// The period in force (0 when none).
int32_t win__timerperiodms();

// Opens a file, folder or web address with the desktop's default handler; the result and any
// failure are ignored.
void sys__shellopen(const std::string& file, const std::string& parameters);
