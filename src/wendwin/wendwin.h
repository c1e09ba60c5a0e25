// Unit wendwin: the run-time Win32 binder, its function table and the wrappers.
#pragma once
#include "wendwin/apitable.h"
#include "wendwin/binder.h"
#include "wendwin/wrappers.h"
