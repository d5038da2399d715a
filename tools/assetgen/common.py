"""Helpers shared by the asset generators: periodic noise fields, shaping curves and
image output. Everything is seeded, so a run makes the same bytes every time."""
import os

import numpy as np
from PIL import Image


def rng(seed):
    # The legacy generator's stream is frozen by numpy, so seeds give stable output.
    return np.random.RandomState(seed)


def periodic_noise(w, h, seed, fx, fy, slope=0.0):
    """A smooth random field on a w x h torus (it tiles seamlessly in both directions).

    fx, fy are the cut-off frequencies in cycles per image along x and y; a low fx and a
    high fy gives streaks running along x. slope > 0 adds a 1/f^slope tail for detail
    above the cut-off. The result has mean 0 and standard deviation 1."""
    white = rng(seed).standard_normal((h, w))
    kx = np.fft.fftfreq(w) * w
    ky = np.fft.fftfreq(h) * h
    gx, gy = np.meshgrid(kx / fx, ky / fy)
    d2 = gx * gx + gy * gy
    filt = np.exp(-d2)
    if slope > 0.0:
        filt = filt + 0.15 * (1.0 + d2) ** (-slope)
    filt[0, 0] = 0.0
    field = np.real(np.fft.ifft2(np.fft.fft2(white) * filt))
    return (field - field.mean()) / (field.std() + 1e-12)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def lerp(a, b, t):
    return a + (b - a) * t


def mix_colors(c0, c1, t):
    """Per-pixel blend of two RGB colours (0..255 tuples) by a field t in 0..1."""
    c0 = np.asarray(c0, dtype=np.float64)
    c1 = np.asarray(c1, dtype=np.float64)
    return c0[None, None, :] + (c1 - c0)[None, None, :] * t[:, :, None]


def save_png(path, array, mode=None):
    """Writes an HxWx3 or HxWx4 array in 0..255 as an optimised PNG."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = np.clip(np.rint(array), 0, 255).astype(np.uint8)
    img = Image.fromarray(data, mode)
    img.save(path, optimize=True)
