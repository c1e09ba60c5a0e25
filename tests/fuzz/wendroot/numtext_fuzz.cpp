// Number text and text routines over arbitrary bytes (settings values and lines come from files):
// nothing may crash, and the readings must agree with each other.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/txt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The integer reading agrees with the core parser, and the text of a number reads back.
  const int64_t v = num__texttoint64raw(text);
  if (v != num__round64(num__parsenumber(text, '.', false))) std::abort();
  if (num__texttoint64(num__int64totext(v)) != v) std::abort();
  const long double f = num__texttofloat(text);
  const std::string ft = num__floattotext(f);
  if (num__texttoint64(ft) != (int64_t)f) std::abort();  // the formatter cuts toward zero
  num__floattotextdec((int32_t)(size % 20), f);
  num__formatdecimals(text, (int32_t)(size % 12), (size & 1) != 0);
  num__bytestext(text.substr(0, 4), (int32_t)(size % 5), true, v);

  // Hex text round trip and lenient decoding.
  if (txt__fromhex(txt__tohex(text, (int32_t)(size % 9), (size & 2) != 0)) != text) std::abort();
  txt__fromhex(text);
  num__hextoint32le(text);

  // Text routines with positions and counts taken from the input.
  const int32_t a = size >= 4 ? (int32_t)(data[0] | data[1] << 8 | data[2] << 16 | (uint32_t)data[3] << 24) : 0;
  const int32_t b = size >= 2 ? (int32_t)(int8_t)data[1] * 3 : 1;
  txt__copy(text, a, b);
  txt__copy0(text, b, a);
  std::string d = text;
  txt__delete(d, b, a);
  txt__charat(text, a);
  std::string r = text;
  if (size > 2) txt__replaceall(r, text.substr(0, 1 + size % 2), text.substr(size / 2, 3));
  std::string before, after;
  if (size > 0) txt__splitat(text, (char)data[size - 1], before, after);
  txt__trim(text);
  std::string rest;
  int32_t n = 0;
  txt__afterprefix(text, text.substr(0, size / 3), rest, n);
  return 0;
}
