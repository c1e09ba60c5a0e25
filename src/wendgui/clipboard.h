// Clipboard transfer: the one place the framework talks to the clipboard. Text, raw byte buffers
// and images go on it and come back; the rich-text engine uses the open, format and data routines
// for its own formats. Every routine opens the clipboard itself (a short retry when another
// program holds it), closes it before it returns, answers a success flag and raises nothing.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendroot/str8.h"

class tobjectex;

// Standard format numbers the transfer uses.
inline constexpr UINT clip__cftext = 1;
inline constexpr UINT clip__cfbitmap = 2;
inline constexpr UINT clip__cfdib = 8;
inline constexpr UINT clip__cfdibv5 = 17;

// Registers the six named formats ("HTML Format", "RTF As Text", "Rich Text Format", "PNG",
// "Scrivora Document", "Verbalon Document", in that order) and keeps their numbers for the run.
// Called by the GUI unit's start; a failed registration leaves that number 0.
void clip__registerformats();
// Forgets the numbers (the GUI unit's test reset).
void clip__resetformats();
UINT clip__cfhtml();
UINT clip__cfrtfastext();
UINT clip__cfrtf();
UINT clip__cfpng();
UINT clip__cfwriterdoc();
UINT clip__cfworddoc();

bool clip__open(bool& opened);
bool clip__openempty(bool& opened);
// Places one format's bytes (and a closing zero byte when asked) on the clipboard the caller has
// opened and emptied; the clipboard owns the copy from then on. False when it was refused.
bool clip__place(UINT format, const void* bytes, int64_t count, bool zero);
bool clip__hasformat(UINT format);
bool clip__available();
bool clip__hastext();
bool clip__hasimage(bool allowtext);
bool clip__settext(const std::string& text);
bool clip__setbuffer(tstrvar s);
bool clip__gettext(std::string& text);
bool clip__readtext(std::string& text);
bool clip__gettextbuffer(tstrvar s);
bool clip__getdata(UINT format, tstrvar s);
bool clip__getimage(tobjectex* image, bool allowtext);
bool clip__setimage(tobjectex* image);
bool clip__setimageex(tobjectex* image, const std::string& options);
bool gui__taskfailed(std::string& text);
