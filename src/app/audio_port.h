// What the rest of the app needs of the sound system: take over the sound
// settings, play an effect by name, start the music, and keep it going frame by
// frame. The audio manager implements it; App owns one, calls apply at start and
// after every change of a setting, the root node calls process every frame, and
// screens reach it as App::get()->audio.
#pragma once

#include <string>
#include <string_view>

class SettingsStore;

class AudioPort {
public:
    static constexpr float DEFAULT_PITCH_JITTER = 0.04f;

    virtual ~AudioPort() = default;
    virtual void apply(const SettingsStore& settings) = 0;
    // Plays the effect `name` ("move", "check", ...); unknown names are silence.
    virtual void play(std::string_view name, float pitch_jitter = DEFAULT_PITCH_JITTER) = 0;
    // Allows the music from now on (nothing plays before the first call).
    virtual void start_music() = 0;
    // Where the music's file belongs when it wasn't there at the start ("" when it
    // was, or there is no music): a browser fetches it after the first frame, then
    // calls music_arrived, which opens it and plays it if it is allowed and on.
    virtual std::string missing_music_path() const { return ""; }
    virtual void music_arrived() {}
    // The per-frame step, with the frame's time in seconds: the root node calls it
    // every frame, so that streamed music is decoded ahead of what is heard.
    virtual void process(double delta) { (void)delta; }
    // True while something plays: process is then wanted every few hundredths of a
    // second even when no frame is drawn, or the streamed sound runs dry.
    virtual bool playing() const { return false; }
};
