// What App needs of the sound system: take over the sound settings. The audio
// manager implements it; App owns one and calls apply at start and after every
// change of a setting.
#pragma once

class SettingsStore;

class AudioPort {
public:
    virtual ~AudioPort() = default;
    virtual void apply(const SettingsStore& settings) = 0;
};
