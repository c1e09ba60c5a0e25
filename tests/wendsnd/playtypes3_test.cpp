// Types 17 to 24 of the table (in table order), played through the front end and heard in the
// capture. The table is split over three programs that run side by side.
#include "playtest.h"

TEST_F(SndPlay, TypesPlayAsTheyShould) {
  SND_REALTIME_ONLY();
  snd__playtypes(17, 24);
}
