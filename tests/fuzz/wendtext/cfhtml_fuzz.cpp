// The clipboard HTML header reader on arbitrary bytes: it ends, and what it accepts lies within the
// text in order. The same bytes read as plain text and written as clipboard HTML give a text whose
// own header reads back with the offsets of its fragment markers.
#include <cstdint>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wendfast/frame.h"
#include "wendroot/str.h"
#include "wendtext/html.h"
#include "wendtext/textcore.h"
#include "wendtext/textio.h"
#include "wendwin/wendwin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int started = [] {
    win__apistart();
    fd__start();
    return 0;
  }();
  (void)started;
  tstr8* src = str__new();
  src->addbuf(data, int64_t(size));
  tcfhtmlparts p;
  if (doc__cfhtmlparts(src, p)) {
    fuzz__check(p.startfragment >= 0 && p.startfragment <= p.endfragment && p.endfragment <= int64_t(size));
    fuzz__check(p.starthtml == -1 || (p.starthtml >= 0 && p.starthtml <= p.startfragment));
    fuzz__check(p.endhtml == -1 || (p.endhtml >= p.endfragment && p.endhtml <= int64_t(size)));
  }
  static ttextcore* t = doc__newtextcore();
  t->clearall();
  t->loadx(src, "txt", 0);
  tstr8* out = str__new();
  ttextio* io = t->newio(1, t->len(), out);
  fuzz__check(io != nullptr);
  t->writecfhtml(io);
  obj__freeandnil(io);
  fuzz__check(doc__cfhtmlparts(out, p));
  const std::string cf = out->text();
  for (char c : cf) fuzz__check(static_cast<uint8_t>(c) < 128 && c != 0);
  fuzz__check(p.endhtml == int64_t(cf.size()));
  fuzz__check(cf.compare(size_t(p.starthtml), 12, "<html><body>") == 0);
  fuzz__check(cf.compare(size_t(p.startfragment) - 20, 20, "<!--StartFragment-->") == 0);
  fuzz__check(cf.compare(size_t(p.endfragment), 18, "<!--EndFragment-->") == 0);
  obj__freeandnil(out);
  obj__freeandnil(src);
  return 0;
}
