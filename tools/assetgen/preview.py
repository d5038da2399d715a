#!/usr/bin/python3
"""Contact sheets for looking at the generated images the way the app uses them:
the panel (parchment and gold frame as nine-slices) on the table wood under the
vignette, the board squares through their tinted texture windows, the wood tiled 2 x 2,
and the icons.

usage: preview.py ASSETS_DIR OUT_DIR
"""
import os
import sys

import numpy as np
from PIL import Image


def nine_slice(img, w, h, m):
    """Stretches img to w x h keeping margins of m pixels unscaled."""
    sw, sh = img.size
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    xs = [(0, m, 0, m), (m, sw - m, m, w - m), (sw - m, sw, w - m, w)]
    ys = [(0, m, 0, m), (m, sh - m, m, h - m), (sh - m, sh, h - m, h)]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            part = img.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0),
                                                          Image.BILINEAR)
            out.paste(part, (dx0, dy0))
    return out


def tinted(img, hex_color, darken=1.0):
    c = np.array([int(hex_color[i:i + 2], 16) for i in (0, 2, 4)], dtype=np.float64)
    tint = (c + (255.0 - c) * 0.55) / 255.0 * darken
    a = np.asarray(img.convert("RGB"), dtype=np.float64) * tint
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


def board(light, dark, px):
    """The 8 x 8 squares as the board maps them: a half-size window of the texture per
    square, offset by (0.37 f, 0.61 r), every other pair turned by a quarter."""
    out = Image.new("RGB", (8 * px, 8 * px))
    for r in range(8):
        for f in range(8):
            src = dark if (f + r) % 2 == 0 else light
            size = src.size[0]
            # Window origin in texels (texture repeats).
            u0 = (0.37 * f) % 1.0
            v0 = (0.61 * r) % 1.0
            big = Image.new("RGB", (2 * size, 2 * size))
            for i in range(2):
                for j in range(2):
                    big.paste(src, (i * size, j * size))
            x0, y0 = int(u0 * size), int(v0 * size)
            win = big.crop((x0, y0, x0 + size // 2, y0 + size // 2)).resize((px, px))
            if (f + r) % 4 < 2:
                win = win.transpose(Image.ROTATE_90)
            out.paste(win, (f * px, (7 - r) * px))
    return out


def main():
    assets, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    tex = os.path.join(assets, "textures")
    load = lambda name: Image.open(os.path.join(tex, name + ".png"))  # noqa: E731

    # Sheet 1: a dialog on the table.
    table = tinted(load("wood_dark"), "2a1a10", 0.65).resize((720, 720))
    scene = table.convert("RGBA")
    panel = nine_slice(load("parchment").convert("RGBA"), 560, 400, 48)
    scene.alpha_composite(panel, (80, 160))
    frame = nine_slice(load("gold_frame").convert("RGBA"), 560 - 12, 400 - 12, 32)
    scene.alpha_composite(frame, (86, 166))
    vig = load("vignette").convert("RGBA").resize((720, 720), Image.BILINEAR)
    va = np.asarray(vig, dtype=np.float64)
    va[..., 3] *= 0.75
    scene.alpha_composite(Image.fromarray(va.astype(np.uint8)))
    scene.convert("RGB").save(os.path.join(out_dir, "panel.png"))

    # Sheet 2: the board squares, tinted as the board's materials tint them.
    sq = board(tinted(load("square_light"), "d9b98a"), tinted(load("square_dark"), "6b4226"), 90)
    frame_wood = tinted(load("wood_dark"), "3a2415").resize((800, 800))
    frame_wood.paste(sq, (40, 40))
    frame_wood.save(os.path.join(out_dir, "board.png"))

    # Sheet 3: the frame wood tiled 2 x 2, to look for seams.
    w = load("wood_dark")
    tile = Image.new("RGB", (w.size[0] * 2, w.size[1] * 2))
    for i in range(2):
        for j in range(2):
            tile.paste(w, (i * w.size[0], j * w.size[1]))
    tile.resize((1024, 1024)).save(os.path.join(out_dir, "wood_tiled.png"))

    # Sheet 4: icons on dark and light grounds.
    icons = os.path.join(assets, "icons")
    sheet = Image.new("RGBA", (1100, 560), (42, 26, 16, 255))
    sheet.paste((233, 220, 192, 255), (550, 0, 1100, 560))
    x = 10
    for name, size in [("emblem", 300), ("icon_512", 200)]:
        path = os.path.join(icons, name + ".png")
        if os.path.exists(path):
            im = Image.open(path).convert("RGBA")
            im.thumbnail((size, size), Image.LANCZOS)
            sheet.alpha_composite(im, (x, 10))
            sheet.alpha_composite(im, (x + 550, 10))
            x += size + 10
    x = 20
    for name in ["icon_64", "favicon"]:
        path = os.path.join(icons, name + ".png")
        if os.path.exists(path):
            im = Image.open(path).convert("RGBA")
            sheet.alpha_composite(im, (x, 340))
            sheet.alpha_composite(im, (x + 550, 340))
            big = im.resize((192, 192), Image.NEAREST)
            sheet.alpha_composite(big, (x + 80, 340))
            x += 290
    sheet.convert("RGB").save(os.path.join(out_dir, "icons.png"))


if __name__ == "__main__":
    main()
