// The text engine unit.
#pragma once
#include "wendtext/doctypes.h"
#include "wendtext/html.h"
#include "wendtext/spell.h"
#include "wendtext/textcore.h"
#include "wendtext/textio.h"
#include "wendtext/undofiles.h"
#include "wendtext/undostore.h"
