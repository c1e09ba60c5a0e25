// The player's help document in its stored form: the help-tag text of help/help.txt as a styled-text
// document, compressed. helpdoc.inc is made from the text by the generator in
// tests/tunewick/helpdoc_test.cpp (run it with TW_WRITE_HELPDOC=1 after editing the text).
#pragma once
#include <cstdint>

extern const uint8_t tw__helpdoc[];
extern const int64_t tw__helpdocsize;
