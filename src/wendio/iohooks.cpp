/*
 * Holds one process-wide hook table, copied out and replaced whole, so changing one hook means
 * read, edit and write back.
 */
#include "wendio/iohooks.h"

namespace {
io__hooks g_hooks;
}

io__hooks io__gethooks() { return g_hooks; }
void io__sethooks(const io__hooks& hooks) { g_hooks = hooks; }
