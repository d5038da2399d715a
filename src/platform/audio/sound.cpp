/*
 * Turns sound files into decoded samples or into streams. The loaders that take a path and those
 * that take bytes share one route: read_file brings in the bytes, the first four of them pick the
 * Vorbis or the WAV decoder, and null is passed back up when a step fails. PcmStream serves
 * decoded samples through the stream interface, with _next as its only moving state.
 */
#include "platform/audio/sound.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/audio/vorbis_decode.h"
#include "platform/audio/wav_reader.h"

namespace {

// The tag array has five elements because the literal's closing zero counts; four are compared,
// and the size test keeps a shorter input from being read past its end.
bool starts_with(std::span<const uint8_t> bytes, const char (&tag)[5]) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), tag, 4) == 0;
}

// The whole file, or nothing when it is missing, unreadable, empty or too large.
std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    std::streamoff size = in.tellg();
    // A failed tellg answers -1, so the lower test covers that as well as an empty file.
    if (size <= 0 || size > MAX_SOUND_FILE_BYTES) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

}  // namespace

SoundData decode_sound(std::span<const uint8_t> bytes) {
    if (starts_with(bytes, "OggS")) return decode_vorbis(bytes);
    if (starts_with(bytes, "RIFF")) return decode_wav(bytes);
    return nullptr;
}

SoundData load_sound_file(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = read_file(path);
    return bytes ? decode_sound(*bytes) : nullptr;
}

SoundStreamPtr stream_sound(std::vector<uint8_t> bytes) {
    if (starts_with(bytes, "OggS")) return open_vorbis_stream(std::move(bytes));
    if (starts_with(bytes, "RIFF")) {
        SoundData sound = decode_wav(bytes);
        return sound ? std::make_unique<PcmStream>(std::move(sound)) : nullptr;
    }
    return nullptr;
}

SoundStreamPtr open_sound_stream(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = read_file(path);
    return bytes ? stream_sound(std::move(*bytes)) : nullptr;
}

// ---- PcmStream ----

PcmStream::PcmStream(SoundPtr sound) : _sound(std::move(sound)) {}

Sound::Format PcmStream::format() const {
    return _sound ? _sound->format : Sound::Format::WAV;
}

int PcmStream::channels() const {
    return _sound ? _sound->channels : 1;
}

int PcmStream::sample_rate() const {
    return _sound ? _sound->sample_rate : 44100;
}

int PcmStream::read(int16_t* out, int frames) {
    if (!_sound || !_sound->has_samples() || frames <= 0) return 0;
    const int64_t held = static_cast<int64_t>(_sound->samples.size()) / _sound->channels;
    // The last read comes back short: with 10 frames held, _next at 8 and 4 asked for, n is 2, and
    // the call after it gets 0.
    const int64_t n = std::clamp<int64_t>(held - _next, 0, frames);
    std::copy_n(_sound->samples.data() + _next * _sound->channels, n * _sound->channels, out);
    _next += n;
    return static_cast<int>(n);
}

bool PcmStream::rewind() {
    _next = 0;
    return true;
}
