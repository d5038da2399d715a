#!/usr/bin/python3
"""Draws the emblem of the main menu and the application icons from the king's own
lathe profile: the body is shaded as the turned solid it is (its normal follows the
profile's slope and the turn about the axis), the cross and the band as gold accents.

usage: icons.py ASSETS_DIR
"""
import os
import sys

import numpy as np
from PIL import Image

from common import periodic_noise, save_png, smoothstep
from textures import gold_shade

# The king's profile, (r, y) in board units, from the base outward and up to the top.
KING_BASE = [(0.0, 0.0), (0.33, 0.0), (0.33, 0.045), (0.3135, 0.07), (0.286, 0.08),
             (0.2805, 0.105), (0.2475, 0.12)]
KING_TOP = [(0.185, 0.16), (0.135, 0.22), (0.11, 0.6), (0.105, 0.67), (0.19, 0.695),
            (0.19, 0.725), (0.115, 0.745), (0.125, 0.8), (0.165, 0.92), (0.195, 1.0),
            (0.2, 1.04), (0.2, 1.09), (0.17, 1.1), (0.13, 1.14), (0.075, 1.17), (0.0, 1.18)]
KING_PROFILE = KING_BASE + KING_TOP
# The cross: upright and crossbar boxes as (centre x, centre y, width, height).
CROSS = [(0.0, 1.275, 0.055, 0.21), (0.0, 1.3, 0.17, 0.055)]
BAND = (0.198, 1.045, 1.085)
KING_HEIGHT = 1.38

LIGHT = np.array([-0.62, 0.55, 0.50])
LIGHT = LIGHT / np.linalg.norm(LIGHT)
HALF = LIGHT + np.array([0.0, 0.0, 1.0])
HALF = HALF / np.linalg.norm(HALF)


def _radius_table(points, ys):
    """Radius and slope dr/dy of a profile at the heights ys (the profile's heights
    rise strictly after its first point, which lies on the axis at the base)."""
    pr = np.array([p[0] for p in points[1:]])
    py = np.array([p[1] for p in points[1:]])
    r = np.interp(ys, py, pr, left=0.0, right=0.0)
    dr = np.diff(pr)
    dy = np.diff(py)
    seg = np.clip(np.searchsorted(py, ys, side="right") - 1, 0, len(dr) - 1)
    slope = dr[seg] / np.maximum(dy[seg], 1e-9)
    return r, slope


def _shade(nx, ny, nz):
    diffuse = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0.0, 1.0)
    specular = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0.0, 1.0) ** 36
    # Metal: it mirrors its room, so a bright window streak on the lit side and a
    # dark band beyond the middle give the polished look; a warm fill from below.
    window = np.exp(-((nx + 0.42) / 0.16) ** 2) * np.clip(nz, 0.0, 1.0)
    dark_band = np.exp(-((nx - 0.45) / 0.22) ** 2)
    fill = 0.10 * np.clip(-ny, 0.0, 1.0) + 0.06 * np.clip(nz, 0.0, 1.0)
    v = 0.08 + 0.62 * diffuse + fill + 0.22 * window - 0.18 * dark_band
    return v, specular


def _sd_box(ux, uy, cx, cy, w, h):
    qx = np.abs(ux - cx) - w / 2
    qy = np.abs(uy - cy) - h / 2
    outside = np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2)
    return outside + np.minimum(np.maximum(qx, qy), 0.0)


def render_king(px_height, ss=4, brightness=1.0):
    """The king, px_height pixels from the foot to the top of the cross, as RGBA on
    a transparent ground (width about 0.55 of the height)."""
    scale = px_height * ss / KING_HEIGHT
    w_units = 0.72
    w = int(round(w_units * scale))
    h = int(round(KING_HEIGHT * scale))
    # Pixel centres in board units: x from the axis, y up from the foot.
    ux = (np.arange(w) + 0.5) / scale - w_units / 2
    uy = KING_HEIGHT - (np.arange(h) + 0.5) / scale
    UX, UY = np.meshgrid(ux, uy)
    r, slope = _radius_table(KING_PROFILE, uy)
    R = r[:, None] * np.ones((1, w))
    S = slope[:, None] * np.ones((1, w))
    body = (np.abs(UX) < R) & (UY >= 0.0) & (UY <= 1.18)

    # Band: its five-point profile bulges just beyond the body at the crown's rim.
    br, y0, y1 = BAND
    band_pts = [(0.0, y0 - 0.01), (br - 0.012, y0), (br, y0 + 0.004),
                (br + 0.004, (y0 + y1) / 2), (br, y1 - 0.004), (br - 0.012, y1)]
    rb, sb = _radius_table(band_pts, uy)
    RB = rb[:, None] * np.ones((1, w))
    band = (np.abs(UX) < RB) & (UY >= y0) & (UY <= y1) & (RB > R - 0.004)
    R = np.where(band, RB, R)
    S = np.where(band, sb[:, None], S)

    # Lathe normal: profile normal (1, -slope) turned to the pixel's angle.
    sin_phi = np.clip(UX / np.maximum(R, 1e-6), -1.0, 1.0)
    cos_phi = np.sqrt(1.0 - sin_phi ** 2)
    norm = np.sqrt(1.0 + S * S)
    nr, ny = 1.0 / norm, -S / norm
    v, specular = _shade(nr * sin_phi, ny, nr * cos_phi)

    # Cross: bevelled boxes, flat in front with rounded edges.
    sd = np.minimum(*[_sd_box(UX, UY, *b) for b in CROSS])
    cross = sd <= 0.0
    gy, gx = np.gradient(sd)
    gl = np.sqrt(gx * gx + gy * gy) + 1e-9
    tilt = 1.0 - smoothstep(0.0, 0.016, -sd)
    cnx = gx / gl * tilt
    cny = -gy / gl * tilt
    cnz = np.sqrt(np.clip(1.0 - cnx ** 2 - cny ** 2, 0.0, 1.0))
    cv, cross_specular = _shade(cnx, cny, cnz)

    inside = body | cross
    v = np.where(cross & ~body, cv, v)
    specular = np.where(cross & ~body, cross_specular, specular)
    # Accents are a touch brighter than the body, as the gold parts of the pieces are.
    accent = band | (cross & ~body)
    v = v * np.where(accent, 1.12, 1.0) * brightness
    # A faint sheen of wear so the metal isn't flat.
    wear = periodic_noise(w, h, 7, 30.0, 30.0)
    v = v * (1.0 + 0.03 * wear)
    rgb = gold_shade(np.clip(v, 0.0, 1.0), 0.8 * specular)

    # Dark line where the body turns sharply (the creases of the profile) and at the
    # band's edges, so the forms read at small sizes.
    crease = np.zeros_like(v)
    for (pr, py) in KING_PROFILE[2:-1]:
        crease = np.maximum(crease, np.exp(-((UY - py) * scale / (0.9 * ss)) ** 2)
                            * (np.abs(UX) < pr))
    for yy in (y0, y1):
        crease = np.maximum(crease, np.exp(-((UY - yy) * scale / (0.9 * ss)) ** 2)
                            * (np.abs(UX) < br))
    rgb = rgb * (1.0 - 0.35 * crease * inside)[..., None]

    alpha = inside.astype(np.float64)
    rgba = np.dstack([rgb * alpha[..., None], alpha * 255.0])
    return _downsample(rgba, ss)


def _downsample(rgba, ss):
    h, w = rgba.shape[0] // ss * ss, rgba.shape[1] // ss * ss
    rgba = rgba[:h, :w].reshape(h // ss, ss, w // ss, ss, 4).mean(axis=(1, 3))
    a = rgba[..., 3:4] / 255.0
    rgba[..., :3] = np.where(a > 0.0, rgba[..., :3] / np.maximum(a, 1e-6), 0.0)
    return rgba


def over(dst, src, x, y):
    """Composites src (RGBA, straight alpha) onto dst at (x, y), both float arrays."""
    h, w = src.shape[:2]
    d = dst[y:y + h, x:x + w]
    sa = src[..., 3:4] / 255.0
    da = d[..., 3:4] / 255.0
    out_a = sa + da * (1.0 - sa)
    rgb = (src[..., :3] * sa + d[..., :3] * da * (1.0 - sa)) / np.maximum(out_a, 1e-6)
    d[..., :3] = rgb
    d[..., 3:4] = out_a * 255.0


def blur_alpha(alpha, radius):
    """Separable box blur, three passes (close to a Gaussian)."""
    a = alpha.copy()
    k = int(radius)
    for _ in range(3):
        for axis in (0, 1):
            c = np.cumsum(np.pad(a, [(k + 1, k) if i == axis else (0, 0) for i in (0, 1)],
                                 mode="constant"), axis=axis)
            if axis == 0:
                a = (c[2 * k + 1:] - c[:-2 * k - 1]) / (2 * k + 1)
            else:
                a = (c[:, 2 * k + 1:] - c[:, :-2 * k - 1]) / (2 * k + 1)
    return a


def with_shadow(canvas, king, x, y, offset, radius, strength):
    shadow = np.zeros(canvas.shape[:2])
    h, w = king.shape[:2]
    shadow[y + offset:y + offset + h, x:x + w] = king[..., 3] / 255.0
    shadow = blur_alpha(shadow, radius) * strength
    layer = np.zeros_like(canvas)
    layer[..., 3] = shadow * 255.0
    over(canvas, layer, 0, 0)
    over(canvas, king, x, y)


def ring_disc(size, ss, outer, inner, ground_top, ground_bottom):
    """A medallion: a gold ring with a bevel from `inner` to `outer` (fractions of the
    half size) around a disc whose colour runs from top to bottom."""
    n = size * ss
    yy, xx = (np.mgrid[0:n, 0:n].astype(np.float64) + 0.5) / ss
    c = size / 2
    dx, dy = (xx - c) / c, (yy - c) / c
    d = np.sqrt(dx * dx + dy * dy)
    rgba = np.zeros((n, n, 4))
    disc = d <= inner
    t = np.clip((dy + 1) / 2, 0, 1)[..., None]
    ground = np.array(ground_top) * (1 - t) + np.array(ground_bottom) * t
    glow = np.exp(-((dx) ** 2 + (dy + 0.15) ** 2) / 0.35)[..., None]
    ground = ground * (1.0 + 0.55 * glow)
    rgba[..., :3] = np.where(disc[..., None], ground, rgba[..., :3])
    rgba[..., 3] = np.where(disc, 255.0, 0.0)
    ring = (d > inner) & (d <= outer)
    u = np.clip((d - inner) / (outer - inner), 0.0, 1.0)
    # Rounded ring: normal tilts inward at the inner edge and outward at the outer.
    tilt = np.cos(u * np.pi)
    nx = -dx / np.maximum(d, 1e-6) * tilt * 0.8
    ny = dy / np.maximum(d, 1e-6) * tilt * 0.8
    nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, 1))
    v, specular = _shade(nx, ny, nz)
    gold = gold_shade(np.clip(v, 0, 1), 0.7 * specular)
    rgba[..., :3] = np.where(ring[..., None], gold, rgba[..., :3])
    rgba[..., 3] = np.where(ring, 255.0, rgba[..., 3])
    # A thin dark groove inside the ring.
    groove = np.exp(-((d - inner) * c / 1.2) ** 2)
    rgba[..., :3] *= (1.0 - 0.5 * groove)[..., None]
    return _downsample(rgba, ss)


def emblem():
    size = 512
    canvas = ring_disc(size, 2, 0.985, 0.90, (58, 36, 20), (22, 13, 8))
    king = render_king(380)
    h, w = king.shape[:2]
    x = (size - w) // 2
    y = (size - h) // 2 + 6
    with_shadow(canvas, king, x, y, 8, 9, 0.7)
    return canvas


def app_icon(size=512):
    ss = 2
    n = size * ss
    yy, xx = (np.mgrid[0:n, 0:n].astype(np.float64) + 0.5) / ss
    c = size / 2
    # Rounded square, corner radius 18% of the size.
    rad = 0.18 * size
    qx = np.abs(xx - c) - (c - rad)
    qy = np.abs(yy - c) - (c - rad)
    sd = (np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2)
          + np.minimum(np.maximum(qx, qy), 0.0) - rad)
    rgba = np.zeros((n, n, 4))
    inside = sd <= 0.0
    dx, dy = (xx - c) / c, (yy - c) / c
    glow = np.exp(-((dx) ** 2 + (dy + 0.1) ** 2) / 0.45)[..., None]
    grain = periodic_noise(n, n, 11, 2.0, 40.0)[..., None]
    ground = np.array([30.0, 18.0, 10.0]) * (1.0 + 1.6 * glow) * (1.0 + 0.06 * grain)
    rgba[..., :3] = ground
    rgba[..., 3] = np.where(inside, 255.0, 0.0)
    # Gold border line inset from the edge.
    border = np.exp(-((sd + 0.055 * size) / (0.012 * size)) ** 2)
    gold = gold_shade(np.full(sd.shape, 0.62), np.zeros(sd.shape))
    rgba[..., :3] = rgba[..., :3] * (1 - border[..., None]) + gold * border[..., None]
    canvas = _downsample(rgba, ss)
    king = render_king(int(size * 0.74))
    h, w = king.shape[:2]
    with_shadow(canvas, king, (size - w) // 2, (size - h) // 2 + size // 64,
                size // 64, max(2, size // 64), 0.75)
    return canvas


def main():
    out = os.path.join(sys.argv[1], "icons")
    save_png(os.path.join(out, "emblem.png"), emblem())
    icon = app_icon(512)
    save_png(os.path.join(out, "icon_512.png"), icon)
    img = Image.open(os.path.join(out, "icon_512.png"))
    # Small sizes are drawn afresh, not just shrunk, so the king stays crisp; a
    # final Lanczos step brings them to size.
    for name, px in [("icon_192.png", 192), ("icon_64.png", 64), ("favicon.png", 32)]:
        big = Image.fromarray(np.clip(np.rint(app_icon(px * 4)), 0, 255).astype(np.uint8))
        big.resize((px, px), Image.LANCZOS).save(os.path.join(out, name), optimize=True)
    img.save(os.path.join(out, "favicon.ico"), sizes=[(16, 16), (32, 32), (48, 48), (64, 64)])


if __name__ == "__main__":
    main()
