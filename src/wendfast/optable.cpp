// The op table: one line per op code. An op whose routine is nil answers error 1100.
#include "wendfast/ops.h"

#include "wendfast/alphacopy.h"
#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/corner.h"
#include "wendfast/fill.h"
#include "wendfast/gradient.h"
#include "wendfast/invert.h"
#include "wendfast/outline.h"
#include "wendfast/rledraw.h"

namespace {

const fd__opproc table[fd__oplast - fd__opfirst + 1] = {
    /* 100 corner push, area corners */ [] { fd__opcornerpush(100); },
    /* 101 corner push, marked red */ [] { fd__opcornerpush(101); },
    /* 102 corner push, clip corners */ [] { fd__opcornerpush(102); },
    /* 103 corner pop */ [] { fd__opcornerpop(false); },
    /* 104 corner pop, marked red */ [] { fd__opcornerpop(true); },
    /* 105 fill */ &fd__opfill,
    /* 106 solid fill */ &fd__opsolidfill,
    /* 107 edge band fill */ &fd__opedgefill,
    /* 108 gradient */ &fd__opgradient,
    /* 109 copy or blend from the source */ &fd__opdraw,
    /* 110 copy with the source's alpha */ &fd__opdrawalpha,
    /* 111 invert */ &fd__opinvert,
    /* 112 highlight */ &fd__ophighlight,
    /* 113 dash */ &fd__opdash,
    /* 114 draw a four-tone run-length source */ &fd__oprle6,
    /* 115 draw a coverage run-length source */ &fd__oprle8,
    /* 116 draw a colour run-length source */ &fd__oprle32,
    /* 117 frame */ &fd__opframe,
    /* 118 bevel */ &fd__opbevel,
    /* 119 thick frame */ &fd__opthickframe,
    /* 120 spectrum */ &fd__opspectrum,
    /* 121 gradient frame */ &fd__opgradientround,
};

}  // namespace

fd__opproc fd__oproutine(int32_t code) {
  if (code < fd__opfirst || code > fd__oplast) return nullptr;
  return table[code - fd__opfirst];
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
