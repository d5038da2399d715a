/*
 * Builds the sound system with default options, so callers need only AudioPort.
 */
#include "app/app_audio.h"

#include "audio/audio_manager.h"

std::unique_ptr<AudioPort> make_audio_manager() {
    return std::make_unique<AudioManager>(AudioManager::Options{});
}
