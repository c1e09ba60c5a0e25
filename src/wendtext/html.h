// The clipboard's HTML text: a header of byte offsets ("Version:", "StartHTML:", "EndHTML:",
// "StartFragment:", "EndFragment:", each a line of decimal digits) before the page. The engine
// writes it (ttextcore::writecfhtml); this reads its header back.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str8.h"

// The offsets of one clipboard HTML text, from its first byte; -1 where the header has none.
struct tcfhtmlparts {
  int64_t starthtml = -1, endhtml = -1, startfragment = -1, endfragment = -1;
};

// Reads the header lines (up to the first line that does not hold a "name:value" pair or that
// starts with "<") and checks the offsets: the fragment's are required, every offset given lies
// within the text, and StartHTML <= StartFragment <= EndFragment <= EndHTML where given. False
// (parts reset) for a text whose header fails these tests.
bool doc__cfhtmlparts(tstrvar source, tcfhtmlparts& parts);
// The fragment's bytes; empty and false when the header fails.
bool doc__cfhtmlfragment(tstrvar source, std::string& fragment);
// The largest clipboard HTML text the 8-digit offsets can describe.
inline constexpr int64_t doc__cfhtmlmax = 99999999;
