// Counted base object, freeing, self references and notify events.
#include "wendroot/obj.h"

#include "wendroot/mem.h"
#include "wendroot/track.h"

void (*obj__createdhook)(tobjectex* o) = nullptr;

void obj__created(tobjectex* o) {
  if (obj__createdhook) obj__createdhook(o);
}

void tobjectex::create() {
  selfref = nullptr;
  if (classis("tobjectex")) track__add(track__objectex, 1);
  obj__created(this);
}

void tobjectex::destroy() {
  if (classis("tobjectex")) track__add(track__objectex, -1);
}

bool tobjectex::memblockof(int64_t, void*& block, int64_t& first, int64_t& last) {
  block = nullptr;
  first = -1;
  last = -2;
  return false;
}

bool obj__freeobject(tobjectex* o) {
  if (!o) return true;
  try {
    if (o->deferfree()) return true;
    o->destroy();
  } catch (...) {
    return false;
  }
  delete o;
  return true;
}

tobjectex*& obj__selfref(tobjectex* o) {
  if (!o) {
    // A slot that holds nil; rewritten on every call so a caller's write cannot stick.
    static tobjectex* nilslot = nullptr;
    nilslot = nullptr;
    return nilslot;
  }
  o->selfref = o;
  return o->selfref;
}

bool obj__callnotify(tobjectex* sender, const tnotifyevent& ev) {
  if (!ev.assigned()) return false;
  try {
    ev(sender);
    return true;
  } catch (...) {
    return false;
  }
}
