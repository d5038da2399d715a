// Decoding WAV and Ogg Vorbis files into the PCM the mixer plays, and failing
// cleanly ("no sound") on cut, garbage and unsupported input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/sound.h"
#include "platform/audio/vorbis_decode.h"
#include "platform/audio/wav_reader.h"
#include "support/audio_fixtures.h"

namespace {

// Largest absolute sample over all channels, 0 for an empty sound. It works in int because the
// magnitude of -32768 does not fit in int16_t.
int peak(const Sound& s) {
    int p = 0;
    for (int16_t v : s.samples) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

// Sign changes of the first channel: a 440 Hz tone crosses zero 880 times a second.
int zero_crossings(const Sound& s) {
    int n = 0;
    for (int64_t i = 1; i < s.frame_count(); ++i) {
        int a = s.samples[static_cast<size_t>((i - 1) * s.channels)];
        int b = s.samples[static_cast<size_t>(i * s.channels)];
        // Zero counts as positive, so a sample landing exactly on zero is not counted twice: -5,
        // 0, 5 is one change, and so is 5, 0, -5.
        if ((a < 0) != (b < 0)) ++n;
    }
    return n;
}

// The fixtures are 440 Hz sines at half of full scale, made with sox.
struct FileCase {
    const char* file;
    Sound::Format format;
    int channels;
    int rate;
    int64_t frames;  // -1: only roughly known (Ogg Vorbis pads and trims)
    double seconds;
};

// Also drives the stream tests below. Where the frame count is exact it is rate times seconds,
// such as 44100 * 0.05 = 2205.
const FileCase FILE_CASES[] = {
    {"tone_u8_mono_8000.wav", Sound::Format::WAV, 1, 8000, 800, 0.1},
    {"tone_s16_mono_22050.wav", Sound::Format::WAV, 1, 22050, 2205, 0.1},
    {"tone_f32_stereo_44100.wav", Sound::Format::WAV, 2, 44100, 2205, 0.05},
    {"tone_mono_22050.ogg", Sound::Format::OGG_VORBIS, 1, 22050, -1, 0.25},
    {"tone_stereo_44100.ogg", Sound::Format::OGG_VORBIS, 2, 44100, -1, 0.1},
};

}  // namespace

TEST(SoundDecode, FixturesDecodeToTheirToneAndShape) {
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.file);
        SoundPtr s = load_sound_file(fixture(c.file));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->format, c.format);
        EXPECT_EQ(s->channels, c.channels);
        EXPECT_EQ(s->sample_rate, c.rate);
        if (c.frames >= 0) {
            EXPECT_EQ(s->frame_count(), c.frames);
        }
        EXPECT_NEAR(s->duration_sec(), c.seconds, 0.01);
        EXPECT_EQ(s->samples.size(), static_cast<size_t>(s->frame_count() * s->channels));
        // Half of full scale, whatever the source encoding.
        EXPECT_NEAR(peak(*s), 16384, 1200);
        // For the 0.25 s file this expects 220 crossings, give or take 4 for the phase at the ends
        // and the rough length of Ogg files.
        EXPECT_NEAR(zero_crossings(*s), 880 * c.seconds, 4);
    }
}

TEST(SoundDecode, StereoWavKeepsChannelsInterleaved) {
    SoundPtr s = load_sound_file(fixture("tone_f32_stereo_44100.wav"));
    ASSERT_TRUE(s);
    // sox wrote the same tone to both channels.
    for (int64_t i = 0; i < s->frame_count(); ++i)
        ASSERT_EQ(s->samples[static_cast<size_t>(2 * i)], s->samples[static_cast<size_t>(2 * i + 1)]);
}

TEST(SoundDecode, FormIsToldByContentNotName) {
    std::vector<uint8_t> ogg = read_bytes(fixture("tone_mono_22050.ogg"));
    std::vector<uint8_t> wav = read_bytes(fixture("tone_s16_mono_22050.wav"));
    // decode_sound() gets only bytes and no file name, so it has to choose the decoder from the
    // content. The single-format decoders must turn down each other's files.
    EXPECT_TRUE(decode_sound(ogg));
    EXPECT_TRUE(decode_sound(wav));
    EXPECT_FALSE(decode_wav(ogg));
    EXPECT_FALSE(decode_vorbis(wav));
}

// A WAV header written field by field, for the cases no tool writes.
std::vector<uint8_t> make_wav(uint16_t tag, int channels, int rate, int bits,
                              const std::vector<uint8_t>& data, bool extensible = false,
                              uint16_t sub_tag = 1) {
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    // WAV fields are little-endian and these helpers copy the value's bytes as they lie in memory,
    // so the header comes out right on a little-endian host.
    auto u16 = [&](uint16_t v) { put(&v, 2); };
    auto u32 = [&](uint32_t v) { put(&v, 4); };
    // The extensible form adds 24 bytes to the basic 16: a 2-byte extension size and the 22 bytes
    // it announces.
    uint32_t fmt_size = extensible ? 40 : 16;
    put("RIFF", 4);
    // Counts everything after this field: "WAVE", the fmt chunk with its 8-byte header, and the
    // data chunk with its own. Four data bytes in the basic form give 4 + 8 + 16 + 8 + 4 = 40.
    u32(static_cast<uint32_t>(4 + 8 + fmt_size + 8 + data.size()));
    put("WAVE", 4);
    put("fmt ", 4);
    u32(fmt_size);
    // In the extensible form the real format is in sub_tag further down, and the tag argument is
    // ignored; the callers pass 0.
    u16(extensible ? 0xFFFE : tag);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Multiplied in 64 bits because the product overflows 32 bits before the division: a rate of
    // 0x7fffffff at 16 bits is about 3.4e10 bits a second.
    u32(static_cast<uint32_t>(static_cast<uint64_t>(rate) * channels * bits / 8));
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(static_cast<uint16_t>(bits));
    if (extensible) {
        // The 22 bytes are valid bits (2), speaker mask (4) and sub-format GUID (16). Mask 3 is
        // front left and right, 4 is front centre.
        u16(22);
        u16(static_cast<uint16_t>(bits));
        u32(channels == 2 ? 3 : 4);
        u16(sub_tag);
        // Completes the GUID that sub_tag begins. The length is passed by hand because the literal
        // contains zero bytes, the first of them at its start.
        put("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    put("data", 4);
    u32(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(SoundDecode, WavSampleConversionsHitFullScale) {
    struct Case {
        const char* what;
        std::vector<uint8_t> wav;
        std::vector<int16_t> expect;
    };
    float f[3] = {1.0f, -1.0f, 0.5f};
    std::vector<uint8_t> fbytes(sizeof f);
    std::memcpy(fbytes.data(), f, sizeof f);
    float bad[2] = {NAN, 7.0f};
    std::vector<uint8_t> badbytes(sizeof bad);
    std::memcpy(badbytes.data(), bad, sizeof bad);
    // The expected values show the scaling. u8 is centred on 128, so 255 becomes 127 * 256 =
    // 32512. The s24 bytes ff 34 12 are 0x1234ff, whose top 16 bits are 0x1234. Floats are scaled
    // by 32767, so -1 gives -32767 and 0.5 gives 16383.5, rounded to 16384. NaN becomes silence,
    // and 7.0 is held at 32767.
    const Case cases[] = {
        {"u8", make_wav(1, 1, 8000, 8, {0, 128, 255}), {-32768, 0, 32512}},
        {"s16", make_wav(1, 1, 8000, 16, {0x00, 0x80, 0xff, 0x7f}), {-32768, 32767}},
        {"s24 keeps the top bits", make_wav(1, 1, 8000, 24, {0xff, 0x34, 0x12}), {0x1234}},
        {"s32 keeps the top bits", make_wav(1, 1, 8000, 32, {0xff, 0xff, 0x00, 0x80}), {-32768}},
        {"f32", make_wav(3, 1, 8000, 32, fbytes), {32767, -32767, 16384}},
        {"f32 NaN and overrange", make_wav(3, 1, 8000, 32, badbytes), {0, 32767}},
        {"extensible s16", make_wav(0, 2, 48000, 16, {1, 0, 2, 0}, true, 1), {1, 2}},
        {"extensible f32", make_wav(0, 1, 48000, 32, fbytes, true, 3), {32767, -32767, 16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundPtr s = decode_wav(c.wav);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->samples, c.expect);
    }
}

TEST(SoundDecode, WavSkipsOtherChunksAndOddPadding) {
    std::vector<uint8_t> wav = make_wav(1, 1, 8000, 16, {0x10, 0x00, 0x20, 0x00});
    // Insert a 3-byte "LIST" chunk (padded to 4) between "fmt " and "data".
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // The RIFF header (12), the fmt chunk header (8) and the basic fmt body (16): the data chunk
    // starts at byte 36.
    size_t data_at = 12 + 8 + 16;
    // The chunk says 3 bytes but takes 4, so a reader that steps by the stated size alone looks
    // for "data" one byte early. The RIFF size at the front is not raised, so the samples must be
    // found by walking the chunks.
    wav.insert(wav.begin() + static_cast<long>(data_at), std::begin(list), std::end(list));
    SoundPtr s = decode_wav(wav);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->samples, (std::vector<int16_t>{0x10, 0x20}));
}

TEST(SoundDecode, UnsupportedWavFormsAreNoSound) {
    const std::vector<uint8_t> two = {0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> wav;
    };
    // The payloads of the unsupported forms hold whole frames, so it is the form that is refused
    // and not the length: 24 bytes are two frames of six 16-bit channels. "no whole frame" is the
    // reverse, a good form with 3 bytes where a stereo frame needs 4.
    const Case cases[] = {
        {"ADPCM", make_wav(2, 1, 8000, 4, two)},
        {"12-bit", make_wav(1, 1, 8000, 12, two)},
        {"float 64", make_wav(3, 1, 8000, 64, std::vector<uint8_t>(16))},
        {"zero channels", make_wav(1, 0, 8000, 16, two)},
        {"six channels", make_wav(1, 6, 8000, 16, std::vector<uint8_t>(24))},
        {"rate 0", make_wav(1, 1, 0, 16, two)},
        {"rate 2^31", make_wav(1, 1, 0x7fffffff, 16, two)},
        {"no whole frame", make_wav(1, 2, 8000, 16, {1, 2, 3})},
        {"empty data", make_wav(1, 1, 8000, 16, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode_wav(c.wav));
    }
}

TEST(SoundDecode, CutWavKeepsWholeFramesOrFails) {
    std::vector<uint8_t> wav = read_bytes(fixture("tone_s16_mono_22050.wav"));
    SoundPtr whole = decode_wav(wav);
    ASSERT_TRUE(whole);
    // Works because 16-bit input decodes to as many bytes as it takes in the file and the samples
    // come last, so what remains is the header.
    const size_t header = wav.size() - whole->byte_size();
    // Every cut: inside the header no sound; inside the data the frames up to it.
    for (size_t n = 0; n < wav.size(); ++n) {
        // The header still announces the full data length while the span ends early, so the
        // decoder has to go by the bytes it really has.
        SoundPtr s = decode_wav(std::span<const uint8_t>(wav.data(), n));
        // A mono 16-bit frame needs two bytes, so one byte past the header is still no sound.
        if (n < header + 2) {
            ASSERT_FALSE(s) << n;
        } else {
            ASSERT_TRUE(s) << n;
            // An odd last byte is dropped: five bytes of data give two frames.
            ASSERT_EQ(s->frame_count(), static_cast<int64_t>((n - header) / 2)) << n;
            ASSERT_EQ(s->samples[0], whole->samples[0]);
        }
    }
}

TEST(SoundDecode, CutOrDamagedOggNeverCrashes) {
    std::vector<uint8_t> ogg = read_bytes(fixture("tone_mono_22050.ogg"));
    ASSERT_TRUE(decode_vorbis(ogg));
    // The headers (identification, comment, setup with its codebooks) come first:
    // a cut among them is no sound.
    EXPECT_FALSE(decode_vorbis(std::span<const uint8_t>(ogg.data(), 64)));
    EXPECT_FALSE(decode_vorbis(std::span<const uint8_t>(ogg.data(), 1000)));
    for (size_t n = 0; n < ogg.size(); n += 7) {
        SoundPtr s = decode_vorbis(std::span<const uint8_t>(ogg.data(), n));
        // Either outcome is allowed for a cut file, but a sound that is returned must hold at
        // least one frame.
        if (s) {
            EXPECT_GT(s->frame_count(), 0) << n;
        }
    }
    // Flipped bytes in the audio packets: anything but a crash or an overlong result.
    std::vector<uint8_t> damaged = ogg;
    // Starts halfway in to leave the headers at the front intact. XOR with a nonzero value changes
    // every byte it touches.
    for (size_t i = damaged.size() / 2; i < damaged.size(); i += 13) damaged[i] ^= 0x5a;
    if (SoundPtr s = decode_vorbis(damaged)) {
        // Four times the real 0.25 s, so damage may alter the length somewhat but not blow it up.
        EXPECT_LE(s->duration_sec(), 1.0);
    }
}

TEST(SoundDecode, GarbageMissingAndEmptyFilesAreNoSound) {
    std::vector<uint8_t> noise(4096);
    uint32_t x = 12345;
    // A linear congruential generator with a fixed seed, so the noise is the same on every run. It
    // takes the top byte because the low bits of such a generator repeat quickly, and its unsigned
    // overflow is well defined.
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    EXPECT_FALSE(decode_sound(noise));
    EXPECT_FALSE(decode_sound({}));
    // Right magic, garbage after it.
    std::vector<uint8_t> fake_ogg = noise, fake_wav = noise;
    std::memcpy(fake_ogg.data(), "OggS", 4);
    std::memcpy(fake_wav.data(), "RIFF", 4);
    // "WAVE" belongs at byte 8, after the magic and the 4-byte size. The size itself stays noise.
    std::memcpy(fake_wav.data() + 8, "WAVE", 4);
    EXPECT_FALSE(decode_sound(fake_ogg));
    EXPECT_FALSE(decode_sound(fake_wav));

    EXPECT_FALSE(load_sound_file(fixture("no_such_file.ogg")));
    EXPECT_FALSE(load_sound_file(fixture("")));  // a directory
    std::filesystem::create_directories(scratch_dir("decode"));
    const std::string empty = (scratch_dir("decode") / "empty.wav").string();
    std::ofstream(empty).close();
    EXPECT_FALSE(load_sound_file(empty));
}

// Regression: stb_vorbis trusted the vendor length and comment count of the comment
// header, and a value near 2^31 or 2^32 made it write outside its memory.
TEST(SoundDecode, HostileCommentHeaderCountsAreRefused) {
    const std::vector<uint8_t> ogg = read_bytes(fixture("tone_mono_22050.ogg"));
    // A Vorbis header packet opens with its type and the word "vorbis"; type 3 is the comment
    // header.
    const uint8_t tag[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    auto at = std::search(ogg.begin(), ogg.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, ogg.end());
    // Right after the 7-byte tag comes the 32-bit vendor length, then the vendor string, then the
    // 32-bit comment count. A 20-byte vendor string would put the count 24 bytes past vendor_at.
    const size_t vendor_at = static_cast<size_t>(at - ogg.begin()) + sizeof tag;
    uint32_t vendor_len;
    std::memcpy(&vendor_len, &ogg[vendor_at], 4);
    const size_t count_at = vendor_at + 4 + vendor_len;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The two wrapping counts are chosen by pointer size. 0x20000001 * 8 is 0x100000008, which is
    // 8 in 32 bits, and 0x40000001 * 4 wraps to 4. Either way a huge count would seem to need room
    // for a single pointer.
    const Case cases[] = {
        {"vendor length -1", vendor_at, 0xFFFFFFFFu},
        {"vendor length 2^31-1", vendor_at, 0x7FFFFFFFu},
        {"comment count wrapping the pointer array", count_at, 0x20000001u},
        {"comment count wrapping on 32-bit", count_at, 0x40000001u},
        {"negative comment count", count_at, 0x80000001u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = ogg;
        std::memcpy(&bad[c.at], &c.value, 4);
        EXPECT_FALSE(decode_vorbis(bad));
    }
}

namespace {

// Every frame of a stream's pass, read in pieces of uneven sizes; stops at `cap`
// frames so that a stream that never ends fails instead of hanging.
std::vector<int16_t> read_pass(SoundStream& stream, int64_t cap) {
    std::vector<int16_t> all;
    const int pieces[] = {1, 7, 333, 4096, 50};
    // The vector holds samples and the cap is in frames, hence the factor. The check comes before
    // each read, so the result can exceed the cap by part of a piece.
    for (int i = 0; static_cast<int64_t>(all.size()) < cap * stream.channels(); ++i) {
        int want = pieces[i % 5];
        std::vector<int16_t> piece(static_cast<size_t>(want * stream.channels()));
        int got = stream.read(piece.data(), want);
        EXPECT_GE(got, 0);
        EXPECT_LE(got, want);
        // The EXPECT checks above do not stop the function, so a negative count is raised to 0
        // here to keep the range valid.
        all.insert(all.end(), piece.begin(), piece.begin() + std::max(got, 0) * stream.channels());
        // A short read marks the end of a pass. If the pass ends exactly on a piece, the next read
        // returns 0 and ends it.
        if (got < want) break;
    }
    return all;
}

}  // namespace

TEST(SoundStreamDecode, StreamsGiveTheFramesOfTheWholeDecodePassAfterPass) {
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.file);
        SoundPtr whole = load_sound_file(fixture(c.file));
        SoundStreamPtr stream = open_sound_stream(fixture(c.file));
        ASSERT_TRUE(whole);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->format(), c.format);
        EXPECT_EQ(stream->channels(), c.channels);
        EXPECT_EQ(stream->sample_rate(), c.rate);
        // The cap is one frame above the expected length, so the loop goes on until the stream
        // itself ends. Equal samples then also mean that it gave nothing extra.
        EXPECT_EQ(read_pass(*stream, whole->frames + 1), whole->samples);
        int16_t more[8];
        EXPECT_EQ(stream->read(more, 4), 0);  // the end stays the end
        ASSERT_TRUE(stream->rewind());
        // The second pass must match sample for sample, so rewind() has to reset all decoder state
        // and not just the position.
        EXPECT_EQ(read_pass(*stream, whole->frames + 1), whole->samples);
    }
}

TEST(SoundStreamDecode, CutOrDamagedOggStreamsWhatDecodesThenStops) {
    const std::vector<uint8_t> ogg = read_bytes(fixture(MUSIC_FIXTURE));
    SoundPtr whole = decode_vorbis(ogg);
    ASSERT_TRUE(whole);
    int streams = 0;
    for (size_t n = 0; n < ogg.size(); n += 97) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(n));
        SoundPtr decoded = decode_vorbis(cut);
        SoundStreamPtr stream = stream_sound(cut);
        // A stream exactly where decoding gives a sound, with the same frames on
        // every pass.
        ASSERT_EQ(static_cast<bool>(stream), static_cast<bool>(decoded));
        if (!stream) continue;
        ++streams;
        EXPECT_EQ(read_pass(*stream, whole->frames + 1), decoded->samples);
        ASSERT_TRUE(stream->rewind());
        EXPECT_EQ(read_pass(*stream, whole->frames + 1), decoded->samples);
    }
    // Cuts without a stream are skipped above, so this makes sure that enough of them were really
    // compared.
    EXPECT_GT(streams, 20);

    // Flipped bytes in the audio packets: a pass ends, and never runs long.
    std::vector<uint8_t> damaged = ogg;
    for (size_t i = damaged.size() / 3; i < damaged.size(); i += 13) damaged[i] ^= 0x5a;
    if (SoundStreamPtr stream = stream_sound(damaged)) {
        for (int pass = 0; pass < 3; ++pass) {
            // read_pass() can go past its cap, so a stream that keeps delivering ends above this
            // limit and fails.
            EXPECT_LE(read_pass(*stream, 2 * whole->frames).size(), 2u * whole->samples.size());
            // A damaged stream may refuse to start again; that ends the check without failing it.
            if (!stream->rewind()) break;
        }
    }
}

TEST(SoundStreamDecode, GarbageMissingAndEmptyFilesAreNoStream) {
    std::vector<uint8_t> noise(4096);
    uint32_t x = 777;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    EXPECT_FALSE(stream_sound(noise));
    EXPECT_FALSE(stream_sound({}));
    std::vector<uint8_t> fake_ogg = noise;
    std::memcpy(fake_ogg.data(), "OggS", 4);
    EXPECT_FALSE(stream_sound(fake_ogg));
    EXPECT_FALSE(open_sound_stream(fixture("no_such_file.ogg")));
    EXPECT_FALSE(open_sound_stream(fixture("")));  // a directory
    // A PCM stream over nothing has no frames and no end to reach.
    PcmStream empty(nullptr);
    int16_t out[4];
    EXPECT_EQ(empty.read(out, 4), 0);
    // Rewinding succeeds even with nothing to play, and the next read still gives 0. A caller that
    // loops cannot take a successful rewind() as a promise of more frames.
    EXPECT_TRUE(empty.rewind());
    EXPECT_EQ(empty.read(out, 4), 0);
}
