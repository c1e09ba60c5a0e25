// The document unit: the code-page conversions, the universal document with its text forms, the
// RTF reader and the dispatchers that move documents through the formats. It lies below the text
// engine: the engine calls it directly, and what it needs of the engine it reaches through hooks the
// engine fills.
#pragma once
#include "wenddoc/codepage.h"
#include "wenddoc/rtf.h"
#include "wenddoc/unidoc.h"
