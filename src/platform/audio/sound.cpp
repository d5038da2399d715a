#include "platform/audio/sound.h"

#include <cstring>
#include <fstream>

#include "platform/audio/vorbis_decode.h"
#include "platform/audio/wav_reader.h"

SoundData decode_sound(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return decode_vorbis(bytes);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return decode_wav(bytes);
    return nullptr;
}

SoundData load_sound_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    std::streamoff size = in.tellg();
    if (size <= 0 || size > MAX_SOUND_FILE_BYTES) return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
    return decode_sound(bytes);
}
