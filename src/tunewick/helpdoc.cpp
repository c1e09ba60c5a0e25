// The stored help document (see helpdoc.h).
#include "tunewick/helpdoc.h"

const uint8_t tw__helpdoc[] = {
#include "tunewick/helpdoc.inc"
};
const int64_t tw__helpdocsize = sizeof(tw__helpdoc);
