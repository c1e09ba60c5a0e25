// The files of the undo store: one private folder below the storage's temporary folder, record
// names that carry the process id, and records written to files made afresh and exclusively,
// readable by the user alone.
#pragma once
#include <string>

#include "wendroot/str8.h"

// The folder with a trailing separator, made private on first use; empty when there is no storage.
std::string undo__folder();
// A new record name: process id, module handle and a running counter (10 digits each) and ".TMP".
std::string undo__newname();
// Writes the bytes as the whole of a new file (an old one of that name is removed first). A failed
// write leaves no file behind.
bool undo__writerecord(const std::string& path, tstr8* data);
// Removes the record files of this process id left by an earlier run that had the same id.
void undo__sweepstale();
// Removes every record file of this process (the text unit's stop).
void undo__sweepown();
