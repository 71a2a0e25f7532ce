#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Contact sheet of the Aurelle Reverb artwork, laid out the way the editor
draws it: floor stretched over the window, pedal (lamp on) fitted into 90 %
of it, knobs on top. Writes into artwork/out/:
  scene_283x500.png    small window, knobs 48 px
  scene_1200x2118.png  large window (full size)
  sheet.png            both scenes side by side (the large one reduced) and
                       knob frames 0, 75, 150, 225, 300 at 48 px and 204 px
"""
import os
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "resources")
OUT = os.path.join(HERE, "out")


def rgba(name):
    return Image.open(os.path.join(RES, name)).convert("RGBA")


def scaled(im, w, h):
    # premultiplied resampling, as a graphics library would draw it
    return im.convert("RGBa").resize((w, h), Image.LANCZOS).convert("RGBA")


def scene(W, H, frames=(120, 190, 150, 230, 60), lamp="on"):
    img = rgba("floor.png").convert("RGBA").resize((W, H), Image.BICUBIC)
    tx, ty, tw, th = int(0.5 * W * 0.1), int(H * 0.06), int(W * 0.9), int(H * 0.9)
    pedal = rgba("pedal_%s.png" % lamp)
    s = min(tw / pedal.width, th / pedal.height)
    pw, ph = round(pedal.width * s), round(pedal.height * s)
    px, py = tx + (tw - pw) // 2, ty + (th - ph) // 2
    img.alpha_composite(scaled(pedal, pw, ph), (px, py))
    k = int(0.17 * W)
    spots = [(int(0.155 * W), int(0.105 * H)), (int(0.155 * W), int(0.225 * H)),
             (int(0.5 * W - 0.5 * k), int(0.175 * H)),
             (int(0.675 * W), int(0.105 * H)), (int(0.675 * W), int(0.225 * H))]
    for (x, y), f in zip(spots, frames):
        img.alpha_composite(scaled(rgba("knob_%03d.png" % f), k, k), (x, y))
    return img


def main():
    os.makedirs(OUT, exist_ok=True)
    small = scene(283, 500)
    small.save(os.path.join(OUT, "scene_283x500.png"))
    big = scene(1200, 2118)
    big.save(os.path.join(OUT, "scene_1200x2118.png"))
    big_r = big.resize((500, 883), Image.LANCZOS)
    # knob row on the floor colour
    row_h = 48 + 204 + 40
    sheet = Image.new("RGBA", (5 * 210 + 20, 883 + row_h), (40, 40, 44, 255))
    sheet.alpha_composite(small, (10, 10))
    sheet.alpha_composite(big_r, (283 + 20, 0))
    y = 883 + 10
    x = 10
    bg = (26, 24, 22, 255)
    for f in (0, 75, 150, 225, 300):
        tile = Image.new("RGBA", (48, 48), bg)
        tile.alpha_composite(scaled(rgba("knob_%03d.png" % f), 48, 48))
        sheet.alpha_composite(tile, (x, y))
        x += 56
    x = 10
    y += 58
    for f in (0, 75, 150, 225, 300):
        tile = Image.new("RGBA", (204, 204), bg)
        tile.alpha_composite(scaled(rgba("knob_%03d.png" % f), 204, 204))
        if x + 204 <= sheet.width:
            sheet.alpha_composite(tile, (x, y))
        x += 210
    sheet = sheet.crop((0, 0, sheet.width, min(sheet.height, y + 204)))
    sheet.convert("RGB").save(os.path.join(OUT, "sheet.png"))
    if len(sys.argv) > 1 and sys.argv[1] == "--off":
        scene(1200, 2118, lamp="off").save(os.path.join(OUT, "scene_1200x2118_off.png"))


if __name__ == "__main__":
    main()
