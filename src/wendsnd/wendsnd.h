// The sound unit: the front end with its type table and engine choice (sound.h), the media engine
// (media.h) and the MCI engine (mci.h) behind the engine contract (engine.h), volume, meters and
// device lists (devices.h), the MIDI sequencer's seam (midi.h), and the hooks it fills in the units
// below it (hooks.h).
#pragma once
#include "wendsnd/devices.h"
#include "wendsnd/engine.h"
#include "wendsnd/hooks.h"
#include "wendsnd/mci.h"
#include "wendsnd/media.h"
#include "wendsnd/midi.h"
#include "wendsnd/playstep.h"
#include "wendsnd/sound.h"
