#include "platform/audio/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr uint16_t TAG_PCM = 1;
constexpr uint16_t TAG_FLOAT = 3;
constexpr uint16_t TAG_EXTENSIBLE = 0xFFFE;

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct WavFormat {
    uint16_t tag = 0;  // TAG_PCM or TAG_FLOAT once the extensible wrapper is resolved
    int channels = 0;
    int rate = 0;
    int bits = 0;
};

// Reads the "fmt " chunk body; nullopt for anything this reader does not play.
std::optional<WavFormat> read_format(std::span<const uint8_t> body) {
    if (body.size() < 16) return std::nullopt;
    WavFormat f;
    f.tag = le16(&body[0]);
    f.channels = le16(&body[2]);
    f.rate = static_cast<int>(std::min<uint32_t>(le32(&body[4]), 0x7fffffff));
    f.bits = le16(&body[14]);
    if (f.tag == TAG_EXTENSIBLE) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose first two
        // bytes carry the real format tag.
        if (body.size() < 26) return std::nullopt;
        f.tag = le16(&body[24]);
    }
    if (f.channels < 1 || f.channels > 2) return std::nullopt;
    if (f.rate < MIN_SOUND_RATE || f.rate > MAX_SOUND_RATE) return std::nullopt;
    bool pcm = f.tag == TAG_PCM && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    bool flt = f.tag == TAG_FLOAT && f.bits == 32;
    if (!pcm && !flt) return std::nullopt;
    return f;
}

int16_t convert_sample(const uint8_t* p, const WavFormat& f) {
    if (f.tag == TAG_FLOAT) {
        float v;
        std::memcpy(&v, p, sizeof v);  // WAV is little-endian, as are all our targets
        if (!std::isfinite(v)) return 0;
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    switch (f.bits) {
        case 8:
            return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
        case 16:
            return static_cast<int16_t>(le16(p));
        case 24:
            return static_cast<int16_t>(le16(p + 1));  // the top 16 of 24 bits
        default:
            return static_cast<int16_t>(le16(p + 2));  // the top 16 of 32 bits
    }
}

}  // namespace

SoundData decode_wav(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return nullptr;

    // Walk the chunks. The RIFF size field is not trusted: the file's real length is.
    std::optional<WavFormat> format;
    std::span<const uint8_t> data;
    bool have_data = false;
    size_t pos = 12;
    while (bytes.size() - pos >= 8) {
        const uint8_t* head = bytes.data() + pos;
        uint32_t size = le32(head + 4);
        size_t avail = bytes.size() - pos - 8;
        bool cut = size > avail;
        std::span<const uint8_t> body = bytes.subspan(pos + 8, cut ? avail : size);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (cut) return nullptr;
            format = read_format(body);
            if (!format) return nullptr;
        } else if (std::memcmp(head, "data", 4) == 0 && !have_data) {
            data = body;
            have_data = true;
        }
        if (cut) break;
        pos += 8 + static_cast<size_t>(size) + (size & 1);  // chunks are padded to even sizes
        if (pos > bytes.size()) break;
    }
    if (!format || !have_data) return nullptr;

    const int sample_bytes = format->bits / 8;
    const size_t frame_bytes = static_cast<size_t>(sample_bytes) * format->channels;
    int64_t frames = static_cast<int64_t>(data.size() / frame_bytes);
    frames = std::min(frames, MAX_SOUND_FRAMES);
    if (frames == 0) return nullptr;

    auto sound = std::make_shared<Sound>();
    sound->format = Sound::Format::WAV;
    sound->channels = format->channels;
    sound->sample_rate = format->rate;
    sound->frames = frames;
    sound->samples.resize(static_cast<size_t>(frames) * format->channels);
    const uint8_t* p = data.data();
    for (int16_t& out : sound->samples) {
        out = convert_sample(p, *format);
        p += sample_bytes;
    }
    return sound;
}
