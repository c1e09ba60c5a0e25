// What the security descriptor given to CreateFileA and CreateDirectoryA says about who may use a
// new file or folder, as the Linux mode it is created with.
//
// The discretionary access-control list decides: its access-allowed entries for the creator or
// owner (S-1-3-0, S-1-3-4) give the owner's bits, those for everyone (S-1-1-0) give every class's
// bits; generic and file rights map to read, write and execute. Entries for other accounts have no
// Linux counterpart and grant nothing; deny entries grant nothing either. No descriptor, no list or
// a null list (full access for everyone) leave the default mode.
#pragma once
#include <sys/types.h>

#include "platform/win32.h"
#include "platform/win32_security.h"

// The mode for a new file (directory false: never execute bits) or folder; `def` without a list.
// False when the descriptor cannot be read (its revision or layout is not one Windows accepts).
bool plat__modefromsecurity(const SECURITY_ATTRIBUTES* sa, bool directory, mode_t def, mode_t& mode);
