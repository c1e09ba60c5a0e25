// Line reading, line sets, the URL prefix test and the file-mask language of file dialogs and
// folder scans: ';'-separated masks with at most two active '*' wildcards ('?' is an ordinary
// character), compared without regard to ASCII case.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str8.h"

// The next line of a byte string from a 0-based position (str__readline on the two byte strings,
// taken as plain values so the caller's variables stay as they are).
bool str__nextline(tstrvar source, tstrvar line, int32_t& pos);
// The next line of a text of length n from a 1-based position: CR LF and LF CR count as one line
// end, two equal line ends in a row give an empty line, a final line end adds no empty line.
bool txt__nextline(const std::string& text, std::string& line, int32_t n, int32_t& pos);
// The lines without repeats (ASCII case ignored unless `exact`; keys trimmed with trimcompare), each
// followed by CR LF, in their order or sorted by byte value.
std::string txt__uniquelines(const std::string& text, bool skipempty, bool sort, bool trimcompare, bool exact = false);
// The first count lines, each followed by CR LF.
std::string txt__firstlines(const std::string& text, int32_t count);
// Starts with "http://", "https://", "ftp://", "ftps://" or, with the mail flag, "mailto:".
bool txt__isurl(const std::string& text, bool mail);
bool txt__matchmask(const std::string& name, const std::string& mask);
bool txt__matchmasks(const std::string& name, const std::string& masks);
// Display order: entries holding '+' in list order, then the others but "*" sorted by byte value,
// then "*"; each followed by ';', empty entries dropped.
std::string txt__sortmasks(const std::string& masks);
