// Function types of the Win32 functions the system calls through the binder (PFN_<exported name>).
// The binder's wrappers call through these types and the layer's export tables are checked
// against them, so a wrapper and its implementation cannot disagree on a signature.
#pragma once
#include "platform/win32.h"

// ---- kernel32
// ---- end kernel32

// ---- user32
// ---- end user32

// ---- gdi32
// ---- end gdi32

// ---- winmm
// ---- end winmm

// ---- advapi32
// ---- end advapi32

// ---- shell32
// ---- end shell32

// ---- ole32
// ---- end ole32

// ---- oleaut32
// ---- end oleaut32

// ---- oleacc
// ---- end oleacc

// ---- mfplat
// ---- end mfplat

// ---- shcore
// ---- end shcore

// ---- xinput1_4
// ---- end xinput1_4

// ---- wsock32
// ---- end wsock32

// ---- winspool
// ---- end winspool

