// The text unit's free routines: start, stop and information, the document-type table, the
// Windows-1252 to HTML entity table, font-size clamping and the joining of documents.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str8.h"

class ttextcore;
struct app__hooktable;

void doc__textstart();
void doc__textstop();
bool doc__textstarted();
// "wendtext." followed by "ver", "date" or "name" (any case); anything else leaves the value empty.
void doc__textinfo(const std::string& key, std::string& value);
void doc__appinfo(const std::string& key, std::string& value);
// Fills the shell's table with the text unit's start, stop and information answer.
void doc__installhooks(app__hooktable& t);

// Up to 3 become 4, above 300 become 300.
int32_t doc__clampfontsize(int32_t size);
// The HTML text of one Windows-1252 byte value (ASCII only); empty outside 0..255.
void doc__htmlentity(int32_t value, bool nobreak, std::string& text);
// Rows 0..9: extension, supported flag, richness level (0 plain, 1 styled, 2 full).
bool doc__doctypetable(int32_t row, std::string& extension, bool& supported, int32_t& level);
bool doc__doctype(const std::string& extension, bool& supported, int32_t& level);
bool doc__isdoctype(const std::string& extension);

// Fills the document unit's hooks with the engine's side (called at unit start and by every engine
// made, so the universal document can reach engines whichever comes first).
void doc__installengine();

// Joins up to three documents into the output in the format ("ywd" for an unknown one), with the
// separators before the second and the third. False when the output is missing or is one of the
// inputs, or when no input can be held.
bool doc__merge(tstr8* first, tstr8* second, tstr8* third, tstr8* output, const std::string& format,
                const std::string& separator2, const std::string& separator3);
bool doc__merge2(tstr8* first, tstr8* second, tstr8* output, const std::string& format,
                 const std::string& separator);
