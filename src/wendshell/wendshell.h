// Unit wendshell: the application shell.
#pragma once
#include "wendshell/diag.h"
#include "wendshell/hooks.h"
#include "wendshell/info.h"
#include "wendshell/pacer.h"
#include "wendshell/shell.h"
#include "wendshell/storage.h"
#include "wendshell/wproc.h"
