// Makes the app's sound system: the AudioManager on the system's sound device, or
// on silence where there is none.
#pragma once

#include <memory>

#include "app/audio_port.h"

std::unique_ptr<AudioPort> make_audio_manager();
