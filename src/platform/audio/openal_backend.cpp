/*
 * Plays voices through OpenAL: a voice is an index into the list of sources, and a sound becomes
 * an AL buffer, uploaded on first use and then shared by voices. A voice turned into a stream gets
 * an entry in a map, and that entry decides which path start(), stop() and set_loop() take. Its
 * buffers go round between a free list and the source's queue: queue_block() fills and queues one,
 * queued_blocks() takes played ones back, and start() resumes a source that ran dry. Voice calls
 * first make this backend's context current, because OpenAL works on whichever context that is.
 */
#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#include <dlfcn.h>
#endif

namespace {

#ifndef __EMSCRIPTEN__
// OpenAL Soft and the ALSA library it loads print their own errors when there is no
// sound card (nine lines for one missing device). Those are no news to a player: the
// game says in one line that it plays silently. OpenAL's log level comes from the
// environment (unless the user set one); ALSA's errors go to a handler, set in the
// very library instance OpenAL will load (kept loaded).
void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

void quiet_sound_libraries() {
    static bool done = false;
    if (done) return;
    done = true;
    // The last argument 0 leaves a value that is already in the environment alone.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(alsa_quiet);
    }
}
#else
void quiet_sound_libraries() {}
#endif

// The header keeps its handles as void* so that it needs no AL headers; this casts one back.
ALCdevice* as_device(void* p) {
    return static_cast<ALCdevice*>(p);
}

#if defined(ALC_SOFT_loopback) && !defined(__EMSCRIPTEN__)
struct LoopbackApi {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

const LoopbackApi& loopback_api() {
    static const LoopbackApi api = [] {
        LoopbackApi a;
        // A null device asks about the library itself, as no device is open yet.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return a;
        a.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        a.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        a.render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        // All three or none: callers then need to test only open to know that the others can be
        // called.
        if (!a.open || !a.supported || !a.render) a = LoopbackApi{};
        return a;
    }();
    return api;
}
#endif

// A current context on the device, or null (and the device closed).
ALCcontext* make_context(ALCdevice* device, const ALCint* attributes) {
    ALCcontext* context = alcCreateContext(device, attributes);
    // A device cannot be closed while it still has a context, so a context that could not be made
    // current is destroyed first. The device is closed here, so callers just return null.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return context;
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open_default() {
    quiet_sound_libraries();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = make_context(device, nullptr);
    if (!context) return nullptr;
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(device, context, false));
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::open_loopback(int sample_rate) {
#if defined(ALC_SOFT_loopback) && !defined(__EMSCRIPTEN__)
    const LoopbackApi& api = loopback_api();
    if (!api.open) return nullptr;
    ALCdevice* device = api.open(nullptr);
    if (!device) return nullptr;
    // Asked before the context is made, since a loopback device renders in exactly the format its
    // context requests.
    if (!api.supported(device, sample_rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        alcCloseDevice(device);
        return nullptr;
    }
    // Key and value pairs ended by a 0. Stereo 16-bit output is what render() promises its
    // callers: two values per frame.
    const ALCint attributes[] = {ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FREQUENCY,
                                 sample_rate,
                                 0};
    ALCcontext* context = make_context(device, attributes);
    if (!context) return nullptr;
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(device, context, true));
#else
    (void)sample_rate;
    return nullptr;
#endif
}

OpenAlBackend::OpenAlBackend(void* device, void* context, bool loopback)
    : _device(device), _context(context), _loopback(loopback) {}

OpenAlBackend::~OpenAlBackend() {
    // Another backend may have made its own context current since.
    alcMakeContextCurrent(static_cast<ALCcontext*>(_context));
    // Sources go before buffers: AL refuses to delete a buffer that a source still holds, so each
    // source is stopped and emptied first.
    for (unsigned s : _sources) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
    }
    if (!_sources.empty()) alDeleteSources(static_cast<ALsizei>(_sources.size()), _sources.data());
    for (auto& [key, buffer] : _buffers) alDeleteBuffers(1, &buffer.id);
    for (auto& [voice, stream] : _streams)
        if (!stream.made.empty())
            alDeleteBuffers(static_cast<ALsizei>(stream.made.size()), stream.made.data());
    // A context must not be current when it is destroyed, and the device can close only once its
    // context is gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(_context));
    alcCloseDevice(as_device(_device));
}

// Answers the sound's AL buffer, uploading it the first time. 0 is AL's "no buffer": set_sound()
// then leaves the source empty and start() does nothing. A failed upload is not remembered, so the
// next call tries again.
unsigned OpenAlBackend::buffer_for(const SoundPtr& sound) {
    if (!sound) return 0;
    // Looked up before the samples are checked, so a sound whose samples were released after its
    // upload still plays.
    auto found = _buffers.find(sound.get());
    if (found != _buffers.end()) return found->second.id;
    if (!sound->has_samples()) return 0;  // released before it was prepared here
    // Clears an error left by an earlier call, which the check below would otherwise take for its
    // own.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = sound->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(id, format, sound->samples.data(), static_cast<ALsizei>(sound->byte_size()),
                 sound->sample_rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    _buffers.emplace(sound.get(), Buffer{sound, id});
    return id;
}

void OpenAlBackend::bind() const {
    if (alcGetCurrentContext() != static_cast<ALCcontext*>(_context))
        alcMakeContextCurrent(static_cast<ALCcontext*>(_context));
}

void OpenAlBackend::prepare(const SoundPtr& sound) {
    bind();
    buffer_for(sound);
}

int OpenAlBackend::create_voice() {
    bind();
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    // -1 fails valid(), so later calls with this voice do nothing.
    if (alGetError() != AL_NO_ERROR) return -1;
    // Voices are not placed in space: no distance attenuation, no panning.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    // The source is relative to the listener, so the origin is the listener's own place.
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    _sources.push_back(s);
    // Sources are not removed before the destructor, so an index stays good for the backend's
    // life.
    return static_cast<int>(_sources.size()) - 1;
}

void OpenAlBackend::set_sound(int voice, const SoundPtr& sound) {
    bind();
    if (!valid(voice)) return;
    if (Stream* stream = stream_at(voice)) {
        // The queue is emptied first, because buffers still on it could not be deleted. Erasing
        // the entry afterwards turns the voice back into one that plays a plain sound.
        clear_queue(voice);
        if (!stream->made.empty())
            alDeleteBuffers(static_cast<ALsizei>(stream->made.size()), stream->made.data());
        _streams.erase(voice);
    }
    // AL rejects a change of buffer on a playing source, so the stop must come first.
    alSourceStop(source(voice));
    alSourcei(source(voice), AL_BUFFER, static_cast<ALint>(buffer_for(sound)));
}

void OpenAlBackend::set_gain(int voice, float gain) {
    bind();
    if (valid(voice)) alSourcef(source(voice), AL_GAIN, gain);
}

void OpenAlBackend::set_pitch(int voice, float pitch) {
    bind();
    if (valid(voice)) alSourcef(source(voice), AL_PITCH, pitch);
}

void OpenAlBackend::set_loop(int voice, bool loop) {
    bind();
    // A looping source would replay its queue and never report a block played.
    if (valid(voice) && !stream_at(voice)) alSourcei(source(voice), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::start(int voice) {
    bind();
    if (!valid(voice)) return;
    if (Stream* stream = stream_at(voice)) {
        // A stopped source plays its queue from the head. The blocks kept there at
        // the last queued_blocks() have been played if it stopped since (it ran dry
        // just then); those queued after them have not.
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(source(voice), AL_SOURCE_STATE, &state);
        // Unlike a sound, a stream that is playing carries on and is not restarted.
        if (state == AL_PLAYING) return;
        alGetSourcei(source(voice), AL_BUFFERS_QUEUED, &queued);
        // Say queued_blocks() left 3 kept, one more block was queued, and the source ran dry in
        // between. Of the 4 queued, the first 3 have been heard, so they are taken off and only
        // the new one plays. In any state but stopped nothing is taken off.
        const int played = state == AL_STOPPED ? std::clamp(stream->kept, 0, static_cast<int>(queued)) : 0;
        // Playing now would repeat blocks already heard, so a failure here leaves the source
        // silent.
        if (played > 0 && !unqueue(voice, *stream, played)) return;
        stream->kept = 0;
        if (queued - played > 0) alSourcePlay(source(voice));
        return;
    }
    ALint buffer = 0;
    alGetSourcei(source(voice), AL_BUFFER, &buffer);
    // No sound was set, or its upload failed.
    if (buffer == 0) return;
    // alSourcePlay on a playing source restarts it from the beginning (AL 1.1).
    alSourceRewind(source(voice));
    alSourcePlay(source(voice));
}

void OpenAlBackend::stop(int voice) {
    bind();
    if (!valid(voice)) return;
    // A stream's blocks are thrown away and its buffers become free again; a sound stays attached,
    // so start() can play it anew.
    if (stream_at(voice)) {
        clear_queue(voice);
    } else {
        alSourceStop(source(voice));
    }
}

bool OpenAlBackend::is_playing(int voice) const {
    bind();
    if (!valid(voice)) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source(voice), AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// ---- Streamed voices ----

OpenAlBackend::Stream* OpenAlBackend::stream_at(int voice) {
    // Null means that the voice is not streamed. The pointer holds until the voice's entry is
    // erased, as inserting others does not move map elements.
    auto found = _streams.find(voice);
    return found == _streams.end() ? nullptr : &found->second;
}

const OpenAlBackend::Stream* OpenAlBackend::stream_at(int voice) const {
    auto found = _streams.find(voice);
    return found == _streams.end() ? nullptr : &found->second;
}

void OpenAlBackend::clear_queue(int voice) {
    alSourceStop(source(voice));
    // On a stopped source this takes the whole queue off at once.
    alSourcei(source(voice), AL_BUFFER, 0);
    if (Stream* stream = stream_at(voice)) {
        // With the queue empty, no buffer is in use, so the free list is simply every buffer made.
        stream->free = stream->made;
        stream->kept = 0;
    }
}

// The count must not exceed the blocks the source has processed, or AL takes none off and reports
// an error. The free list then stays as it was.
bool OpenAlBackend::unqueue(int voice, Stream& stream, int count) {
    count = std::min(count, static_cast<int>(MAX_STREAM_BUFFERS));
    std::array<ALuint, MAX_STREAM_BUFFERS> done{};
    alGetError();
    alSourceUnqueueBuffers(source(voice), count, done.data());
    if (alGetError() != AL_NO_ERROR) return false;
    stream.free.insert(stream.free.end(), done.begin(), done.begin() + count);
    return true;
}

void OpenAlBackend::set_stream(int voice, int channels, int sample_rate) {
    bind();
    if (!valid(voice) || (channels != 1 && channels != 2) || sample_rate <= 0) return;
    alSourceStop(source(voice));
    // A source that holds a plain sound's buffer cannot take queued ones, so it is detached first.
    alSourcei(source(voice), AL_BUFFER, 0);
    alSourcei(source(voice), AL_LOOPING, AL_FALSE);
    Stream& stream = _streams[voice];
    stream.channels = channels;
    stream.sample_rate = sample_rate;
    // Buffers from an earlier stream on this voice are used again; a new format does not matter,
    // as each upload sets its own.
    stream.free = stream.made;
    stream.kept = 0;
}

// Copies one block into a free buffer and puts it at the end of the queue, without starting the
// source. Samples must be whole frames, and their byte size must fit AL's signed 32-bit size.
bool OpenAlBackend::queue_block(int voice, std::span<const int16_t> samples) {
    bind();
    Stream* stream = valid(voice) ? stream_at(voice) : nullptr;
    if (!stream || samples.empty() || samples.size() % static_cast<size_t>(stream->channels) != 0 ||
        samples.size_bytes() > static_cast<size_t>(INT32_MAX))
        return false;
    alGetError();
    // A new buffer is made only when none is free, so a voice settles at the largest number it has
    // had queued at once.
    if (stream->free.empty()) {
        if (stream->made.size() >= MAX_STREAM_BUFFERS) return false;
        ALuint id = 0;
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return false;
        stream->made.push_back(id);
        stream->free.push_back(id);
    }
    ALuint id = stream->free.back();
    ALenum format = stream->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(id, format, samples.data(), static_cast<ALsizei>(samples.size_bytes()), stream->sample_rate);
    if (alGetError() != AL_NO_ERROR) return false;
    alSourceQueueBuffers(source(voice), 1, &id);
    if (alGetError() != AL_NO_ERROR) return false;
    // Taken off the free list only once it is queued: after a failure above, the buffer is still
    // there for the next try.
    stream->free.pop_back();
    return true;
}

int OpenAlBackend::queued_blocks(int voice) {
    bind();
    Stream* stream = valid(voice) ? stream_at(voice) : nullptr;
    if (!stream) return 0;
    ALint state = AL_STOPPED, queued = 0, processed = 0;
    alGetSourcei(source(voice), AL_SOURCE_STATE, &state);
    // A source that was never started is in the initial state, not stopped, so blocks queued ahead
    // of the first start() are not dropped here.
    if (state == AL_STOPPED) {
        // Played out: everything queued is done with.
        clear_queue(voice);
        return 0;
    }
    alGetSourcei(source(voice), AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source(voice), AL_BUFFERS_PROCESSED, &processed);
    processed = std::clamp(processed, 0, static_cast<int>(queued));
    // With 4 queued and 1 processed, one buffer becomes free and 3 are kept. If they cannot be
    // taken off, all 4 still count as queued.
    if (processed > 0 && !unqueue(voice, *stream, processed)) processed = 0;
    stream->kept = queued - processed;
    return stream->kept;
}

bool OpenAlBackend::render(int16_t* out, int frames) {
#if defined(ALC_SOFT_loopback) && !defined(__EMSCRIPTEN__)
    if (!_loopback || frames <= 0) return false;
    bind();
    // The function pointer is set, since a loopback backend is made only after loopback_api()
    // found all three.
    loopback_api().render(as_device(_device), out, frames);
    return true;
#else
    (void)out;
    (void)frames;
    return false;
#endif
}
