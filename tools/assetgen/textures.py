#!/usr/bin/python3
"""Makes the surface textures: the three woods of the board and table, the parchment of
the panels, the gold frame laid over them and the window's vignette.

usage: textures.py ASSETS_DIR

The woods tile seamlessly: every field is periodic over the image, and the growth rings
advance a whole number of times across it. The board tints them (light squares toward
#eedfca, dark toward #bcaa9d, frame and table toward #a69c96), so each texture carries its
own wood colour and the tint only tempers it.
"""
import os
import sys

import numpy as np

from common import lerp, mix_colors, periodic_noise, rng, save_png, smoothstep


def wood(size, seed, early, late, rings, warp_amount, pore_color, figure=0.05):
    """A plank face with the grain along x: growth rings of uneven width and strength
    that run mostly along the grain and drift slowly, fine fibres, open pores in short
    dashes, colour streaks and a faint broken cross-grain shimmer (the figure)."""
    h = w = size
    y = np.arange(h, dtype=np.float64)[:, None] / h * np.ones((1, w))
    # Warps are long along the grain (low fx) so the rings bend gently; the spacing
    # term depends on y alone and makes some years wide, some narrow.
    broad = periodic_noise(w, h, seed, 0.9, 0.7)
    mid = periodic_noise(w, h, seed + 1, 2.2, 1.6)
    spacing = periodic_noise(w, h, seed + 10, 0.2, 5.0)
    wobble = periodic_noise(w, h, seed + 7, 4.0, 9.0)
    # Fibre-scale displacement: ring edges follow the fibres and fray along x.
    fray = periodic_noise(w, h, seed + 11, 6.0, size * 0.12)
    # Phase runs `rings` whole turns over the height plus periodic terms, so the
    # texture tiles in both directions.
    phase = (rings * y + warp_amount * broad + 0.3 * warp_amount * mid + 0.6 * spacing
             + 0.04 * wobble + 0.045 * fray)
    ring = np.floor(phase)
    t = phase - ring
    # Each year's latewood has its own strength; the hash runs over the ring index
    # modulo the ring count so that it too repeats across the wrap.
    k = np.mod(ring, rings)
    strength = 0.55 + 0.6 * np.mod(np.sin(k * 12.9898 + seed) * 43758.5453, 1.0)
    late_wood = smoothstep(0.62, 0.86, t) * (1.0 - smoothstep(0.95, 1.0, t))
    late_wood = (0.25 * t + 0.75 * late_wood) * strength
    fibres = periodic_noise(w, h, seed + 2, 3.0, size * 0.25)
    fibres_fine = periodic_noise(w, h, seed + 3, 8.0, size * 0.45)
    pores = periodic_noise(w, h, seed + 4, 28.0, size * 0.35)
    pores = smoothstep(2.4, 3.2, pores) * (1.0 - 0.7 * late_wood)
    streaks = periodic_noise(w, h, seed + 5, 1.2, 10.0)
    tone = periodic_noise(w, h, seed + 6, 1.3, 1.3)
    shimmer = periodic_noise(w, h, seed + 8, 14.0, 1.5) * smoothstep(
        0.0, 1.5, periodic_noise(w, h, seed + 9, 2.0, 2.0))

    dark = (0.5 * late_wood + 0.09 * fibres + 0.06 * fibres_fine + 0.09 * streaks
            + 0.07 * tone + 0.15)
    dark = np.clip(dark, 0.0, 1.0)
    rgb = mix_colors(early, late, dark)
    rgb *= (1.0 + figure * shimmer)[:, :, None]
    pore = np.asarray(pore_color, dtype=np.float64)[None, None, :]
    rgb = lerp(rgb, pore, 0.5 * pores[:, :, None])
    return rgb


def rounded_rect_alpha(w, h, radius, feather=1.0):
    """Coverage of a rectangle with rounded corners, anti-aliased."""
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64) + 0.5
    dx = np.maximum(np.maximum(radius - xx, xx - (w - radius)), 0.0)
    dy = np.maximum(np.maximum(radius - yy, yy - (h - radius)), 0.0)
    outside = np.sqrt(dx * dx + dy * dy) - radius
    return np.clip(0.5 - outside / feather, 0.0, 1.0)


def parchment(size, seed):
    """Warm paper for a nine-slice with 48-pixel margins: the rim darkens evenly along
    each side (so stretching the sides changes nothing), the corners are rounded, the
    middle holds fibres and faint stains that survive being stretched."""
    h = w = size
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64) + 0.5
    edge = np.minimum(np.minimum(xx, w - xx), np.minimum(yy, h - yy))
    clouds = periodic_noise(w, h, seed, 3.0, 3.0)
    blotch = periodic_noise(w, h, seed + 1, 7.0, 7.0)
    mottle = periodic_noise(w, h, seed + 2, 22.0, 22.0)
    # Paper fibres: short strands in every direction, the sum of two slanted fields.
    fibre_a = periodic_noise(w, h, seed + 3, 60.0, 14.0)
    fibre_b = periodic_noise(w, h, seed + 5, 14.0, 60.0)
    speck = periodic_noise(w, h, seed + 4, 160.0, 160.0)

    base = np.array([236.0, 222.0, 190.0])
    aged = np.array([196.0, 160.0, 108.0])
    # Rim: a brown burn within the 48-pixel margin that depends only on the distance
    # to the nearest side.
    rim = (1.0 - smoothstep(0.0, 44.0, edge)) ** 1.7
    stain = 0.10 * smoothstep(0.6, 2.2, clouds) + 0.06 * smoothstep(1.0, 2.5, blotch)
    amount = np.clip(0.10 + 0.05 * clouds + stain + 0.75 * rim, 0.0, 1.0)
    rgb = mix_colors(base, aged, amount)
    fibres = smoothstep(1.6, 2.6, fibre_a) + smoothstep(1.6, 2.6, fibre_b)
    grain = (0.025 * mottle - 0.035 * fibres + 0.012 * speck
             - 0.08 * smoothstep(2.6, 3.3, speck))
    rgb *= (1.0 + grain)[:, :, None]
    # A thin darker line just inside the edge reads as the sheet's cut.
    cut = np.exp(-((edge - 3.0) / 1.6) ** 2)
    rgb *= (1.0 - 0.18 * cut)[:, :, None]
    alpha = rounded_rect_alpha(w, h, 14.0) * 255.0
    return np.dstack([rgb, alpha])


def gold_shade(v, gloss):
    """Metal colour for a brightness v in 0..1, with extra white where gloss is high."""
    stops = np.array([
        [58.0, 36.0, 10.0],
        [122.0, 86.0, 28.0],
        [190.0, 146.0, 58.0],
        [230.0, 196.0, 116.0],
        [255.0, 240.0, 190.0],
    ])
    pos = np.clip(v, 0.0, 1.0) * (len(stops) - 1)
    i = np.minimum(np.floor(pos).astype(int), len(stops) - 2)
    f = (pos - i)[..., None]
    rgb = stops[i] * (1.0 - f) + stops[i + 1] * f
    return lerp(rgb, np.array([255.0, 250.0, 230.0]), np.clip(gloss, 0.0, 1.0)[..., None])


def gold_frame(size, seed):
    """An ornamental gold border for a nine-slice with 32-pixel margins and a transparent
    middle. The sides are the same all along (two bevelled rails with a bead line
    between), so they stretch cleanly; the ornaments sit inside the 32 x 32 corners."""
    ss = 4  # supersampling for clean edges
    n = size * ss
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64) / ss + 0.5 / ss
    d_left, d_right = xx, size - xx
    d_top, d_bottom = yy, size - yy
    edge = np.minimum(np.minimum(d_left, d_right), np.minimum(d_top, d_bottom))
    # Which side is nearest gives the direction of the bevel's light.
    side_light = np.select(
        [edge == d_top, edge == d_left, edge == d_bottom], [1.0, 0.6, -0.7], default=-0.4)

    cover = np.zeros((n, n))
    bright = np.zeros((n, n))

    def rail(d0, d1, strength):
        # A rounded rail from depth d0 to d1: bright on its lit flank.
        inside = (edge >= d0) & (edge <= d1)
        u = np.clip((edge - d0) / (d1 - d0), 0.0, 1.0)
        profile = np.sin(u * np.pi)
        slope = np.cos(u * np.pi)
        lit = 0.22 + 0.55 * profile + 0.3 * slope * side_light
        np.copyto(bright, np.clip(lit * strength, 0.0, 1.0), where=inside)
        np.copyto(cover, 1.0, where=inside)

    rail(0.5, 9.5, 1.0)        # outer moulding
    rail(9.5, 11.0, 0.55)      # a darker fillet
    rail(11.0, 14.5, 0.95)     # bead line
    rail(16.0, 19.5, 0.9)      # inner moulding

    # Corner ornaments: a rosette on the corner's diagonal with a leaf each way, drawn
    # in the 32 x 32 corner cells of every corner.
    cx = np.minimum(xx, size - xx)
    cy = np.minimum(yy, size - yy)
    for (ox, oy, r, s) in [(15.0, 15.0, 9.5, 1.0), (15.0, 15.0, 4.5, 1.1)]:
        d = np.sqrt((cx - ox) ** 2 + (cy - oy) ** 2)
        inside = d <= r
        u = np.clip(d / r, 0.0, 1.0)
        dome = np.sqrt(np.clip(1.0 - u * u, 0.0, 1.0))
        # Light from the upper left, whatever the corner.
        lx = np.where(xx < size / 2, -1.0, 1.0) * (cx - ox) / r
        ly = np.where(yy < size / 2, -1.0, 1.0) * (cy - oy) / r
        lit = 0.2 + 0.6 * dome - 0.35 * (lx + ly) * 0.5
        np.copyto(bright, np.clip(lit * s, 0.0, 1.0), where=inside)
        np.copyto(cover, 1.0, where=inside)
    # Petals around the rosette.
    ang = np.arctan2(cy - 15.0, cx - 15.0)
    dist = np.sqrt((cx - 15.0) ** 2 + (cy - 15.0) ** 2)
    petal_r = 9.5 + 5.0 * np.abs(np.cos(2.0 * ang)) ** 3
    petal = (dist > 9.5) & (dist <= petal_r) & (cx < 31) & (cy < 31)
    np.copyto(bright, 0.3 + 0.45 * (1.0 - (dist - 9.5) / 5.0), where=petal)
    np.copyto(cover, 1.0, where=petal)
    # A dark seed in the middle of the rosette.
    seed_dot = dist <= 1.8
    np.copyto(bright, 0.12, where=seed_dot)

    wear = periodic_noise(n, n, seed, 40.0, 40.0)
    bright = bright * (1.0 + 0.05 * wear)
    gloss = smoothstep(0.9, 1.0, bright) * 0.4
    rgb = gold_shade(bright, gloss)
    # A soft dark line under the mouldings separates them from the panel.
    shadow = np.exp(-((edge - 20.5) / 1.2) ** 2) * (edge < 24.0)
    alpha = np.maximum(cover, 0.45 * shadow)
    rgb = rgb * cover[..., None]
    rgba = np.dstack([rgb, alpha * 255.0])
    # Downsample the supersampled image with premultiplied averaging.
    rgba = rgba.reshape(size, ss, size, ss, 4).mean(axis=(1, 3))
    a = rgba[..., 3:4] / 255.0
    rgba[..., :3] = np.where(a > 0.0, rgba[..., :3] / np.maximum(a, 1e-6), 0.0)
    return rgba


def vignette(size, seed):
    """Black with alpha that grows toward the edges; the centre is clear. A little
    noise in the alpha breaks the bands an 8-bit ramp would show once stretched."""
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float64) + 0.5
    u = (xx / size - 0.5) * 2.0
    v = (yy / size - 0.5) * 2.0
    r = np.sqrt(u * u * 0.85 + v * v)
    a = smoothstep(0.35, 1.45, r) ** 1.4 * 0.9
    a = a * 255.0 + rng(seed).uniform(-0.5, 0.5, a.shape)
    rgb = np.zeros((size, size, 3))
    return np.dstack([rgb, a])


def main():
    out = os.path.join(sys.argv[1], "textures")
    # Pale maple for the light squares; walnut for the dark ones; a deep, warm
    # rosewood-brown for the frame and the table.
    save_png(os.path.join(out, "square_light.png"),
             wood(512, 101, early=(236, 206, 160), late=(196, 152, 100), rings=13.0,
                  warp_amount=0.8, pore_color=(170, 125, 80), figure=0.015))
    save_png(os.path.join(out, "square_dark.png"),
             wood(512, 202, early=(128, 84, 52), late=(72, 42, 24), rings=12.0,
                  warp_amount=1.0, pore_color=(48, 28, 16), figure=0.04))
    save_png(os.path.join(out, "wood_dark.png"),
             wood(1024, 303, early=(122, 76, 46), late=(60, 34, 19), rings=26.0,
                  warp_amount=1.5, pore_color=(38, 20, 11), figure=0.04))
    save_png(os.path.join(out, "parchment.png"), parchment(384, 404))
    save_png(os.path.join(out, "gold_frame.png"), gold_frame(128, 505))
    save_png(os.path.join(out, "vignette.png"), vignette(512, 606))


if __name__ == "__main__":
    main()
