// Text routines. Texts are byte strings of 8-bit characters (Windows-1252); every case rule is
// ASCII-only. Positions are 1-based unless the name ends in 0. Nothing raises an error: positions
// are clamped, counts below 1 mean nothing to do. Outputs may be the same variable as an input.
#pragma once
#include <cstdint>
#include <string>

// --- Length, copy and position -------------------------------------------------------------------
int32_t txt__len(const std::string& text);
int64_t txt__len64(const std::string& text);
// Length of zero-terminated characters; 0 for nullptr.
int32_t txt__pcharlen(const char* chars);
// Length clamped to the 32-bit range; 0 or less empties the text. New bytes are 0.
bool txt__setlen(std::string& text, int64_t len);
// Substring: a position below 1 counts as 1, a count below 1 gives empty, a range past the end is cut.
std::string txt__copy(const std::string& text, int32_t pos, int32_t count);
std::string txt__copysafe(const std::string& text, int32_t pos, int32_t count);
// The same with a 0-based position (below 0 counts as 0).
std::string txt__copy0(const std::string& text, int32_t pos0, int32_t count);
std::string txt__copy0safe(const std::string& text, int32_t pos0, int32_t count);
// Deletes count bytes at pos (below 1 counts as 1); always true.
bool txt__delete(std::string& text, int32_t pos, int32_t count);
// Byte at pos (below 1 counts as 1); byte 0 past the end.
char txt__charat(const std::string& text, int32_t pos);
// 1-based position of the first occurrence, 0 when absent.
int32_t txt__poschar(const std::string& text, char c);
bool txt__haschar(const std::string& text, char c);
bool txt__hasanychar(const std::string& text, const std::string& chars);
void txt__setdefault(std::string& text, const std::string& fallback);
std::string txt__ordefault(const std::string& text, const std::string& fallback);
std::string txt__iftrue(const std::string& text, bool flag);
// text := count copies of c (empty for count < 1).
bool txt__fillchars(std::string& text, int32_t count, char c);
std::string txt__repeatchar(int32_t count, char c);

// --- Case, comparison and splitting --------------------------------------------------------------
std::string txt__lower(const std::string& text);
std::string txt__upper(const std::string& text);
bool txt__equal(const std::string& a, const std::string& b, bool casesensitive);
bool txt__equalnocase(const std::string& a, const std::string& b);
bool txt__equalcharsnocase(const std::string& a, const std::string& b);
// Byte difference (unsigned bytes) at the first differing byte, else length difference; 0 equal.
int32_t txt__compare(const std::string& a, const std::string& b);
// When text starts with prefix (ASCII case ignored): rest and its number, true. Else empty, 0, false.
bool txt__afterprefix(const std::string& text, const std::string& prefix, std::string& rest,
                      int32_t& restnumber);
// Splits at the first c (c in neither part): true. Absent: before empty, after the whole text, false.
bool txt__splitat(const std::string& text, char c, std::string& before, std::string& after);
bool txt__splitatsafe(const std::string& text, char c, std::string& before, std::string& after);

// --- Replacing and removing ----------------------------------------------------------------------
std::string txt__replacechar(const std::string& text, char from, char to);
void txt__replacecharinplace(std::string& text, char from, char to);
// Every occurrence of find, left to right; inserted text is never searched again. Empty find
// replaces nothing. True when anything was replaced.
bool txt__replaceall(std::string& text, const std::string& find, const std::string& replacement);
// Without leading and trailing bytes <= 32 and bytes 160.
std::string txt__trim(const std::string& text);
// Only the leading (right false) or only the trailing (right true) such bytes.
std::string txt__trimside(const std::string& text, bool right);
std::string txt__removechar(const std::string& text, char c);
bool txt__removecharinplace(std::string& text, char c);  // always false
bool txt__removecontrols(std::string& text);             // bytes below 32; always false

// --- Command line --------------------------------------------------------------------------------
// Parameter index (0 the program's own path; negative counts as 0); empty from 256 on or when absent.
std::string txt__param(int32_t index);
std::string txt__param1();
