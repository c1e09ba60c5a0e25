// The document unit: the code-page conversions (and, later, the universal document and its
// readers). It lies below the text engine: the engine calls it directly, and what it needs of the
// engine it reaches through hooks the engine fills.
#pragma once
#include "wenddoc/codepage.h"
