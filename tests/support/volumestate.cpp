// Every test program keeps the process volume in memory only: none writes a level into the state
// folder of the user who runs the tests, and none starts at a level another run left behind. Tests
// of the kept volume point the layer at a folder of their own. Runs before main; every test program
// links this file (tests/support's library names its symbol as needed).
#include "platform/audio/audio_keep.h"

extern "C" const int tw__volumeknob = (audio::testsetvolumestate(""), 1);
