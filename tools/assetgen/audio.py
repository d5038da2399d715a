#!/usr/bin/python3
"""Synthesises the eleven sound effects and the music theme, then encodes them as Ogg
Vorbis with oggenc.

usage: audio.py ASSETS_DIR [WORK_DIR]

Effects are mono: wooden knocks from a few damped modes and a short contact noise for
the moves, bell partials for the chimes, plucked tones for the endings. Every effect is
levelled to the same short-term loudness (the loudest 150 ms, weighted) and fades in and out over
a few milliseconds, so none starts or ends with a click.

The theme is a stereo loop rendered on a circle: every note's tail and the reverb's tail
that run past the end are added back at the start, so the last sample leads straight
into the first and the loop has no seam.
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

from common import rng

RATE = 44100
TARGET_DB = -20.0   # weighted level of the loudest 150 ms of every effect, in dBFS
PEAK_LIMIT = 0.89   # -1 dBFS


def t_axis(seconds):
    return np.arange(int(round(seconds * RATE))) / RATE


def midi(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def band_noise(n, seed, lo, hi):
    """White noise limited to lo..hi Hz (brick-wall in the frequency domain, softened
    by a raised-cosine edge)."""
    spectrum = np.fft.rfft(rng(seed).standard_normal(n))
    f = np.fft.rfftfreq(n, 1.0 / RATE)
    edge = 0.15
    gain = np.clip((f - lo * (1 - edge)) / (lo * edge * 2 + 1e-9), 0, 1)
    gain *= np.clip((hi * (1 + edge) - f) / (hi * edge * 2 + 1e-9), 0, 1)
    out = np.fft.irfft(spectrum * gain, n)
    return out / (np.abs(out).max() + 1e-12)


def lowpass(x, cutoff):
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    return np.fft.irfft(spectrum / np.sqrt(1.0 + (f / cutoff) ** 4), len(x))


def place(buf, sound, at):
    i = int(round(at * RATE))
    end = min(len(buf), i + len(sound))
    buf[i:end] += sound[:end - i]


# ---------------------------------------------------------------------------
# Instruments

def knock(fund, seconds=0.25, decay=0.025, thud=170.0, brightness=1.0, seed=1):
    """A wooden knock: the piece's inharmonic modes, the board's low thud and the
    click of contact."""
    t = t_axis(seconds)
    out = np.zeros_like(t)
    # Modes of a small turned wooden body (ratios of a free bar, slightly detuned).
    for ratio, amp, dk in [(1.0, 1.0, 1.0), (2.71, 0.45, 0.55), (5.3, 0.2, 0.3),
                           (8.8, 0.08, 0.2)]:
        if fund * ratio > 9000.0:
            continue  # the highest modes of small pieces sound glassy, not wooden
        out += amp * brightness ** (ratio > 1) * np.sin(2 * np.pi * fund * ratio * t) \
            * np.exp(-t / (decay * dk))
    out += 0.8 * np.sin(2 * np.pi * thud * t) * np.exp(-t / (decay * 1.6))
    click = band_noise(len(t), seed, 1800.0, 7000.0) * np.exp(-t / 0.0025)
    out += 0.5 * brightness * click
    # A sub-millisecond rise: contact is quick but not a step.
    return tail(out * np.clip(t / 0.0006, 0, 1), 0.2)


def tail(x, fraction=0.25):
    """Fades the last part of a note to silence, so a note cut to its length never
    ends in a step."""
    n = max(1, int(len(x) * fraction))
    x[-n:] *= 0.5 + 0.5 * np.cos(np.linspace(0, np.pi, n))
    return x


def bell(freq, seconds, decay=0.6, attack=0.004, partials=None):
    """A soft bell or chime: a few partials, the higher ones dying sooner."""
    if partials is None:
        partials = [(1.0, 1.0, 1.0), (2.0, 0.35, 0.6), (3.01, 0.18, 0.4),
                    (4.17, 0.1, 0.25), (5.43, 0.05, 0.18)]
    t = t_axis(seconds)
    out = np.zeros_like(t)
    for ratio, amp, dk in partials:
        out += amp * np.sin(2 * np.pi * freq * ratio * t) * np.exp(-t / (decay * dk))
    return tail(out * np.clip(t / attack, 0, 1))


def pluck(freq, seconds, decay=0.8, partial_count=8, softness=1.6, attack=0.006):
    """A plucked string (harp or lute-like): harmonics whose strength falls as
    1/n^softness and whose decay shortens with the harmonic number."""
    t = t_axis(seconds)
    out = np.zeros_like(t)
    for n in range(1, partial_count + 1):
        f = freq * n * (1.0 + 0.0004 * n * n)  # a little stiffness
        if f > RATE * 0.45:
            break
        out += (1.0 / n ** softness) * np.sin(2 * np.pi * f * t) \
            * np.exp(-t / (decay / n ** 0.6))
    return tail(out * np.clip(t / attack, 0, 1))


def pad(freqs, seconds, attack=1.2, release=1.5, detune=0.0015, seed=0):
    """A warm sustained chord: each note three slightly detuned voices of a few soft
    harmonics, slow in and out."""
    t = t_axis(seconds)
    out = np.zeros_like(t)
    r = rng(seed)
    for f in freqs:
        for d in (-detune, 0.0, detune):
            phase = r.uniform(0, 2 * np.pi)
            for n, a in [(1, 1.0), (2, 0.25), (3, 0.08), (4, 0.03)]:
                out += a * np.sin(2 * np.pi * f * (1 + d) * n * t + phase * n)
    env = np.clip(t / attack, 0, 1) ** 2
    env *= np.clip((seconds - t) / release, 0, 1) ** 1.5
    return out * env / (3.0 * max(1, len(freqs)))


# ---------------------------------------------------------------------------
# Effects

def fade(x, fade_in=0.0015, fade_out=0.012):
    n_in = max(1, int(fade_in * RATE))
    n_out = max(1, int(fade_out * RATE))
    x = x.copy()
    x[:n_in] *= 0.5 - 0.5 * np.cos(np.linspace(0, np.pi, n_in))
    x[-n_out:] *= 0.5 + 0.5 * np.cos(np.linspace(0, np.pi, n_out))
    x[0] = 0.0
    x[-1] = 0.0
    return x


def weighted(x):
    """A rough loudness weighting: the lows below 100 Hz count less, the presence
    region above 1.5 kHz about 4 dB more (close to the K-weighting of loudness meters)."""
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    g = np.sqrt((f / 100.0) ** 2 / (1.0 + (f / 100.0) ** 2))
    g *= np.sqrt(1.0 + 0.58 * f * f / (f * f + 1500.0 ** 2))
    return np.fft.irfft(np.fft.rfft(x) * g, len(x))


def short_term_db(x, window=0.15):
    """Weighted level of the loudest `window` seconds: long enough that a knock and a
    chime that sound equally loud measure alike, short enough to see a single knock."""
    x = weighted(np.pad(x, (0, int(window * RATE))))
    n = int(window * RATE)
    c = np.cumsum(np.concatenate([[0.0], x * x]))
    if len(x) <= n:
        return 10 * np.log10(c[-1] / len(x) + 1e-20)
    ms = (c[n:] - c[:-n]) / n
    return 10 * np.log10(ms.max() + 1e-20)


def level(x, offset_db=0.0):
    gain = 10 ** ((TARGET_DB + offset_db - short_term_db(x)) / 20)
    x = x * gain
    peak = np.abs(x).max()
    if peak > PEAK_LIMIT:
        x *= PEAK_LIMIT / peak
    return x


def effects():
    fx = {}

    # A piece lifted: a light, high tap.
    s = knock(1250.0, 0.12, decay=0.012, thud=260.0, brightness=0.8, seed=11) * 0.8
    fx["select"] = (s, -2.0)

    # A piece set down on the board.
    fx["move"] = (knock(720.0, 0.3, decay=0.024, thud=165.0, seed=12), 0.0)

    # A capture: the capturing piece lands hard, the taken one is knocked aside
    # and rattles against its neighbour.
    buf = np.zeros(int(0.42 * RATE))
    place(buf, knock(640.0, 0.3, decay=0.028, thud=150.0, brightness=1.2, seed=13), 0.0)
    place(buf, 0.55 * knock(930.0, 0.25, decay=0.016, thud=210.0, seed=14), 0.075)
    place(buf, 0.25 * knock(1180.0, 0.2, decay=0.01, thud=240.0, seed=15), 0.135)
    fx["capture"] = (buf, 0.5)

    # Castling: the king, then the rook, set down.
    buf = np.zeros(int(0.48 * RATE))
    place(buf, knock(700.0, 0.3, decay=0.024, thud=160.0, seed=16), 0.0)
    place(buf, 0.85 * knock(790.0, 0.3, decay=0.022, thud=175.0, seed=17), 0.15)
    fx["castle"] = (buf, 0.0)

    # Check: a soft two-note chime, a falling fourth.
    buf = np.zeros(int(1.3 * RATE))
    place(buf, bell(midi(88), 1.0, decay=0.45), 0.0)
    place(buf, 0.8 * bell(midi(83), 1.1, decay=0.5), 0.13)
    fx["check"] = (lowpass(buf, 5000.0), -2.0)

    # Promotion: a rising chime arpeggio that rings out.
    buf = np.zeros(int(1.6 * RATE))
    for i, m in enumerate([79, 83, 86, 91]):
        place(buf, (0.7 + 0.1 * i) * bell(midi(m), 1.3 - 0.15 * i, decay=0.5), 0.075 * i)
    fx["promote"] = (lowpass(buf, 6000.0), -2.0)

    # Victory: a bright rising phrase over a major chord.
    buf = np.zeros(int(2.8 * RATE))
    notes = [(74, 0.0), (78, 0.16), (81, 0.32), (86, 0.52)]
    for m, at in notes:
        place(buf, pluck(midi(m), 2.0, decay=0.9), at)
        place(buf, 0.25 * bell(midi(m + 12), 1.2, decay=0.4), at)
    place(buf, 0.9 * pad([midi(62), midi(66), midi(69), midi(74)], 2.2, attack=0.35,
                         release=1.2, seed=3), 0.45)
    fx["victory"] = (lowpass(buf, 7000.0), 0.0)

    # Defeat: a slow falling minor phrase, low and dark.
    buf = np.zeros(int(3.0 * RATE))
    for m, at in [(69, 0.0), (65, 0.3), (62, 0.62), (57, 1.0)]:
        place(buf, pluck(midi(m), 2.0, decay=1.0, partial_count=5, softness=2.2), at)
    place(buf, 0.9 * pad([midi(50), midi(57), midi(62), midi(65)], 2.3, attack=0.5,
                         release=1.4, seed=4), 0.7)
    fx["defeat"] = (lowpass(buf, 3500.0), -1.0)

    # Draw: two calm notes settling on an open fifth.
    buf = np.zeros(int(2.4 * RATE))
    place(buf, pluck(midi(69), 2.0, decay=0.9, partial_count=6, softness=1.9), 0.0)
    place(buf, pluck(midi(74), 2.0, decay=1.0, partial_count=6, softness=1.9), 0.34)
    place(buf, 0.8 * pad([midi(50), midi(57), midi(62), midi(69)], 1.9, attack=0.4,
                         release=1.2, seed=5), 0.3)
    fx["draw"] = (lowpass(buf, 4500.0), -1.0)

    # A button: the quietest tick.
    s = knock(1900.0, 0.06, decay=0.006, thud=420.0, brightness=0.6, seed=18)
    fx["menu"] = (s, -7.0)

    # An error: a muted low buzz, two short pulses.
    buf = np.zeros(int(0.32 * RATE))
    t = t_axis(0.11)
    tone = np.zeros_like(t)
    for n in range(1, 12):
        tone += np.sin(2 * np.pi * 118.0 * n * t) / n  # sawtooth-like
    env = np.clip(t / 0.008, 0, 1) * np.clip((0.11 - t) / 0.04, 0, 1)
    pulse = tone * env
    place(buf, pulse, 0.0)
    place(buf, pulse, 0.15)
    fx["error"] = (lowpass(buf, 600.0), -3.0)

    # A few milliseconds of silence on both sides: the codec smears a sharp onset a
    # little backwards in time, and this keeps the decoded first sample near zero.
    pad_n = int(0.008 * RATE)
    return {k: np.pad(fade(level(v, off)), pad_n) for k, (v, off) in fx.items()}


# ---------------------------------------------------------------------------
# Music

BPM = 69.0
BEAT = 60.0 / BPM
BAR = 4 * BEAT

# Two bars per chord, sixteen chords: D major, drifting through its relatives.
# Each chord: bass root (MIDI) and the pad's notes.
CHORDS = [
    (38, [62, 66, 69, 73]),   # Dmaj7
    (35, [59, 62, 66, 69]),   # Bm7
    (43, [59, 62, 66, 67]),   # Gmaj7
    (45, [57, 62, 64, 69]),   # Asus4
    (42, [57, 61, 64, 66]),   # F#m7
    (35, [57, 62, 66, 71]),   # Bm7 (open)
    (40, [59, 62, 66, 67]),   # Em9
    (45, [57, 62, 64, 67]),   # A7sus4
    (38, [62, 66, 69, 74]),   # D
    (47, [59, 62, 66, 71]),   # Bm, the bass an octave up
    (43, [59, 62, 67, 71]),   # G
    (42, [57, 61, 66, 69]),   # F#m
    (40, [55, 59, 62, 66]),   # Em7
    (43, [59, 62, 66, 69]),   # Gmaj7
    (45, [57, 61, 64, 67]),   # A7
    (45, [57, 62, 64, 69]),   # Asus4, leading home to the first chord
]

# The melody: (bar, beat, MIDI note, beats held). Sparse in the first half, a
# little more singing in the second, always inside D major pentatonic.
MELODY = [
    (0, 1, 78, 2), (0, 3, 76, 1), (1, 0, 74, 3),
    (2, 2, 78, 1.5), (2, 3.5, 79, 0.5), (3, 0, 81, 3),
    (4, 1, 76, 2), (4, 3, 74, 1), (5, 0, 71, 4),
    (6, 2, 74, 1), (6, 3, 76, 1), (7, 0, 78, 2), (7, 2, 76, 2),
    (8, 1, 81, 2), (8, 3, 78, 1), (9, 0, 76, 3),
    (10, 1, 74, 2), (10, 3, 76, 1), (11, 0, 73, 2), (11, 2, 71, 2),
    (12, 0, 69, 3), (13, 0, 71, 1), (13, 1, 74, 3),
    (14, 2, 76, 2), (15, 0, 73, 4),
    (16, 1, 81, 1.5), (16, 2.5, 83, 0.5), (16, 3, 81, 1), (17, 0, 78, 3),
    (18, 1, 79, 1), (18, 2, 78, 1), (18, 3, 76, 1), (19, 0, 74, 4),
    (20, 1, 73, 2), (20, 3, 76, 1), (21, 0, 78, 3),
    (22, 2, 83, 1), (22, 3, 81, 1), (23, 0, 78, 2), (23, 2, 76, 2),
    (24, 0, 74, 2), (24, 2, 78, 2), (25, 0, 81, 4),
    (26, 1, 79, 2), (26, 3, 78, 1), (27, 0, 74, 3),
    (28, 1, 76, 2), (28, 3, 74, 1), (29, 0, 71, 2), (29, 2, 74, 2),
    (30, 1, 73, 2), (30, 3, 71, 1), (31, 0, 69, 3),
]

# Soft broken-chord figure under the melody in the second half: beats (offsets
# within a bar) and which pad note to play.
ARPEGGIO = [(0.0, 0), (1.0, 1), (2.0, 2), (3.0, 1)]


def reverb_ir(seconds, seed):
    t = t_axis(seconds)
    noise = rng(seed).standard_normal(len(t))
    ir = lowpass(noise, 3500.0) * np.exp(-t / 0.55)
    ir[:int(0.012 * RATE)] = 0.0  # pre-delay
    return ir / np.sqrt(np.sum(ir * ir))


def circular_add(buf, sound, at):
    """Adds sound at time `at`, wrapping what runs past the end back to the start."""
    n = len(buf)
    i = int(round(at * RATE)) % n
    pos = 0
    while pos < len(sound):
        chunk = min(len(sound) - pos, n - i)
        buf[i:i + chunk] += sound[pos:pos + chunk]
        pos += chunk
        i = 0


def music():
    bars = len(CHORDS) * 2
    length = int(round(bars * BAR * RATE))
    left = np.zeros(length)
    right = np.zeros(length)
    dry_l = np.zeros(length)
    dry_r = np.zeros(length)

    for i, (root, notes) in enumerate(CHORDS):
        start = i * 2 * BAR
        # Pads overlap their neighbours by their release, and the wrap joins the
        # last chord's release to the first chord's swell.
        p = pad([midi(m) for m in notes], 2 * BAR + 1.6, attack=1.6, release=1.8,
                seed=100 + i)
        circular_add(left, 0.32 * p, start - 0.4)
        circular_add(right, 0.32 * p, start - 0.4)
        for b in range(2):
            at = start + b * BAR
            bass = pluck(midi(root), BAR * 1.2, decay=1.6, partial_count=4, softness=2.4,
                         attack=0.02)
            circular_add(dry_l, 0.30 * bass, at)
            circular_add(dry_r, 0.30 * bass, at)
            if i >= len(CHORDS) // 2 or b == 1:
                for beat, k in ARPEGGIO:
                    if i < len(CHORDS) // 2 and beat < 2.0:
                        continue
                    m = notes[k] + 12 * (k == 0)
                    note = pluck(midi(m), 2.2, decay=0.9, partial_count=6, softness=2.0)
                    pan = 0.35 + 0.3 * (k / 2.0)
                    circular_add(dry_l, 0.075 * (1 - pan) * note, at + beat * BEAT)
                    circular_add(dry_r, 0.075 * pan * note, at + beat * BEAT)

    for bar, beat, m, held in MELODY:
        at = bar * BAR + beat * BEAT
        note = pluck(midi(m), max(2.5, held * BEAT + 1.5), decay=0.6 + 0.25 * held,
                     partial_count=7, softness=1.7, attack=0.012)
        circular_add(dry_l, 0.16 * 0.58 * note, at)
        circular_add(dry_r, 0.16 * 0.42 * note, at)

    # Reverb by circular convolution: its tail wraps from the end to the start too.
    wet_l = np.fft.irfft(np.fft.rfft(dry_l + 0.5 * left) * np.fft.rfft(
        np.resize(np.pad(reverb_ir(2.8, 7), (0, length)), length)), length)
    wet_r = np.fft.irfft(np.fft.rfft(dry_r + 0.5 * right) * np.fft.rfft(
        np.resize(np.pad(reverb_ir(2.8, 8), (0, length)), length)), length)
    out_l = left + dry_l + 0.55 * wet_l
    out_r = right + dry_r + 0.55 * wet_r
    # Take the harshness off the top and set a calm level, well below the effects.
    out_l, out_r = lowpass(out_l, 6000.0), lowpass(out_r, 6000.0)
    rms = np.sqrt(np.mean(np.concatenate([out_l, out_r]) ** 2))
    gain = 10 ** (-23.0 / 20) / rms
    peak = max(np.abs(out_l).max(), np.abs(out_r).max()) * gain
    if peak > PEAK_LIMIT:
        gain *= PEAK_LIMIT / peak
    return np.stack([out_l * gain, out_r * gain], axis=1)


# ---------------------------------------------------------------------------
# Output

def write_wav(path, samples, seed):
    """16-bit PCM with a fixed triangular dither, so the bytes repeat run to run."""
    x = np.asarray(samples)
    if x.ndim == 1:
        x = x[:, None]
    r = rng(seed)
    dither = (r.uniform(-0.5, 0.5, x.shape) + r.uniform(-0.5, 0.5, x.shape))
    pcm = np.clip(np.rint(x * 32767.0 + dither), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(x.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def encode(wav, ogg, quality, serial):
    subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", ogg, wav],
                   check=True)


def join_report(ogg):
    """Decodes the theme and compares the energy above 8 kHz in a 512-sample window
    across the loop point with the same window elsewhere. The rendering itself joins
    exactly; after lossy coding the two edges carry independent coding noise, which
    puts the join a few dB above the rest (a step of about the noise's own size, near
    -56 dBFS). A break in the rendering would stand out by 20 dB or more."""
    raw = subprocess.run(["sox", ogg, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1",
                          "-"], check=True, capture_output=True).stdout
    x = np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0

    def hf_db(seg):
        spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg))))
        f = np.fft.rfftfreq(len(seg), 1.0 / RATE)
        return 20 * np.log10(np.sqrt(np.sum(spectrum[f > 8000.0] ** 2)) + 1e-12)

    join = hf_db(np.concatenate([x[-256:], x[:256]]))
    others = [hf_db(x[i:i + 512]) for i in range(RATE, len(x) - RATE, RATE)]
    print("music loop: high band at the join %.1f dB, elsewhere median %.1f, max %.1f"
          % (join, np.median(others), np.max(others)))
    return join <= np.max(others) + 6.0


def main():
    out = os.path.join(sys.argv[1], "audio")
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="torvane-audio-")
    os.makedirs(out, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    for i, (name, samples) in enumerate(effects().items()):
        wav = os.path.join(work, name + ".wav")
        write_wav(wav, samples, 1000 + i)
        encode(wav, os.path.join(out, name + ".ogg"), 4, 7000 + i)
    wav = os.path.join(work, "music_theme.wav")
    write_wav(wav, music(), 2000)
    theme = os.path.join(out, "music_theme.ogg")
    encode(wav, theme, 3, 7100)
    if not join_report(theme):
        print("music loop: the join is louder in the highs than the rest; check it")


if __name__ == "__main__":
    main()
