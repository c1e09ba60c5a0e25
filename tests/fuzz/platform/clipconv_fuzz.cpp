// What other programs put on the clipboard arrives as any bytes: the text, HTML and bitmap
// conversions must take them all, and what they give must keep its own rules.
#include <cstdint>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "platform/user32/clipboard_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);

  std::string text = clipconv__utf8totext(in);
  fuzz__check(!text.empty() && text.back() == '\0' && text.find('\0') == text.size() - 1);
  text = clipconv__latin1totext(in);
  fuzz__check(!text.empty() && text.back() == '\0');
  clipconv__texttoutf8(in);
  clipconv__texttolatin1(in);

  std::string html, frag = clipconv__htmlwrap(in);
  fuzz__check(clipconv__htmlstrip(frag, html));
  if (clipconv__htmlstrip(in, html)) fuzz__check(html.size() <= in.size());

  std::string dib, bmp, png;
  if (clipconv__bmptodib(in, dib)) {
    fuzz__check(dib.size() + 14 == in.size());
    fuzz__check(clipconv__dibtobmp(dib, bmp));
  }
  clipconv__dibtobmp(in, bmp);
  if (clipconv__dibtopng(in, png)) fuzz__check(png.size() > 8 && png.compare(1, 3, "PNG") == 0);
  return 0;
}
