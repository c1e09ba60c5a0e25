// The op table: one line per op code. An op whose routine is nil answers error 1100.
#include "wendfast/ops.h"

#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/corner.h"
#include "wendfast/fill.h"

namespace {

fd__opproc table[fd__oplast - fd__opfirst + 1] = {
    /* 100 corner push, area corners */ [] { fd__opcornerpush(100); },
    /* 101 corner push, marked red */ [] { fd__opcornerpush(101); },
    /* 102 corner push, clip corners */ [] { fd__opcornerpush(102); },
    /* 103 corner pop */ [] { fd__opcornerpop(false); },
    /* 104 corner pop, marked red */ [] { fd__opcornerpop(true); },
    /* 105 fill */ &fd__opfill,
    /* 106 solid fill */ &fd__opsolidfill,
    /* 107 edge band fill */ &fd__opedgefill,
    /* 108 gradient */ nullptr,
    /* 109 copy or blend from the source */ &fd__opdraw,
    /* 110 copy with the source's alpha */ nullptr,
    /* 111 invert */ nullptr,
    /* 112 highlight */ nullptr,
    /* 113 dash */ nullptr,
    /* 114 draw a four-tone run-length source */ nullptr,
    /* 115 draw a coverage run-length source */ nullptr,
    /* 116 draw a colour run-length source */ nullptr,
    /* 117 frame */ nullptr,
    /* 118 bevel */ nullptr,
    /* 119 thick frame */ nullptr,
    /* 120 spectrum */ nullptr,
    /* 121 gradient frame */ nullptr,
};

}  // namespace

fd__opproc fd__oproutine(int32_t code) {
  if (code < fd__opfirst || code > fd__oplast) return nullptr;
  return table[code - fd__opfirst];
}

bool fd__setoproutine(int32_t code, fd__opproc proc) {
  if (code < fd__opfirst || code > fd__oplast) return false;
  table[code - fd__opfirst] = proc;
  return true;
}

void fd__op(int32_t code) {
  const fd__opproc proc = fd__oproutine(code);
  if (!proc) {
    fd__error(fd__errmismatch, code);
    return;
  }
  fd__checkmask(fd__current());
  proc();
}
