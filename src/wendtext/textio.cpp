/*
 * Sets up and tears down the buffer set of one load or save. create requests each owned piece and
 * throws std::bad_alloc if one is null; destroy returns pool buffers and frees the two objects.
 * Neither frees data, which belongs to the caller.
 */
#include "wendtext/textio.h"

#include "wenddoc/unidoc.h"
#include "wendfast/frame.h"
#include "wendroot/fastvars.h"

void ttextio::create() {
  tobjectex::create();
  chars = fd__bufferfrompool();
  lo = fd__bufferfrompool();
  hi = fd__bufferfrompool();
  worka = fd__bufferfrompool();
  workb = fd__bufferfrompool();
  workc = fd__bufferfrompool();
  unidoc = doc__newunidoc();
  info = obj__make<tfastvars>();
  data = nullptr;
  replace = false;
  replaced = 0;
  if (!chars || !lo || !hi || !worka || !workb || !workc || !unidoc || !info) throw std::bad_alloc();
}

void ttextio::destroy() {
  try {
    fd__buffertopool(chars);
    fd__buffertopool(lo);
    fd__buffertopool(hi);
    fd__buffertopool(worka);
    fd__buffertopool(workb);
    fd__buffertopool(workc);
    obj__freeandnil(unidoc);
    obj__freeandnil(info);
  } catch (...) {
  }
  tobjectex::destroy();
}
