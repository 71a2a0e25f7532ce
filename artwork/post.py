#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Finishing passes for the Aurelle Reverb artwork renders.

knob  SRC_DIR DST_DIR SCALE   downsample frames, add the contact shadow
pedal OFF ON DST_DIR SCALE    downsample both pedals, blend the lamp glow in a fixed box
floor SRC DST                 copy the floor render as opaque RGBA
icon PEDAL DST SIZE           the app's icon: the lit pedal, centred in a SIZE x SIZE square
All outputs are written by save() below: 8-bit RGBA without ancillary chunks,
so re-renders are byte-stable.
"""
import math
import os
import struct
import sys
import zlib

import numpy as np
from PIL import Image

# The pedal's layout is measured on a 385 x 662 grid (what the editor's knob
# and click-area positions refer to); the pictures are rendered at a whole
# multiple of it.
PEDAL_GRID = (385, 662)
# Differences between pedal_off and pedal_on are confined to this box
# (inclusive grid bounds, x0, y0, x1, y1).
LAMP_BOX = (100, 0, 285, 140)
LAMP_CENTRE = (192.0, 41.0)

# PNG row filters (every row gets the same one). Decoding time counts more
# than a few bytes: the first opening of the editor decodes all 304 pictures.
# "None" decodes fastest: the knob frames decode about 10 % faster than with
# "up" and 15 % faster than with "sub", for 2 % more bytes, and for the pedal
# (metal flake) it is also the smallest. The floor's grain runs down the
# picture, so "up" halves its bytes.
FILTER_NONE, FILTER_UP = 0, 2


def load(path):
    return np.asarray(Image.open(path).convert("RGBA"), dtype=np.float64) / 255.0


def downsample(rgba, s):
    """Box-filter by integer factor s in premultiplied space."""
    if s == 1:
        return rgba
    h, w = rgba.shape[0] // s, rgba.shape[1] // s
    a = rgba[..., 3:4]
    pm = np.concatenate([rgba[..., :3] * a, a], axis=2)
    pm = pm[: h * s, : w * s].reshape(h, s, w, s, 4).mean(axis=(1, 3))
    return unpremultiply(pm)


def unpremultiply(pm):
    a = pm[..., 3:4]
    rgb = np.where(a > 1e-6, pm[..., :3] / np.maximum(a, 1e-6), 0.0)
    return np.concatenate([np.clip(rgb, 0, 1), a], axis=2)


def over(top, bottom):
    """Straight-alpha 'over'."""
    ta, ba = top[..., 3:4], bottom[..., 3:4]
    oa = ta + ba * (1 - ta)
    pm = top[..., :3] * ta + bottom[..., :3] * ba * (1 - ta)
    return unpremultiply(np.concatenate([pm, oa], axis=2))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def save(rgba, path, row_filter):
    """Writes 8-bit RGBA with one row filter for all rows, deflated at level 9."""
    arr = np.clip(np.round(rgba * 255.0), 0, 255).astype(np.uint8)
    h, w = arr.shape[:2]
    rows = arr.reshape(h, w * 4).astype(np.int16)
    if row_filter == FILTER_UP:
        rows[1:] -= rows[:-1].copy()
    raw = np.concatenate([np.full((h, 1), row_filter, np.uint8), (rows & 0xff).astype(np.uint8)], axis=1)
    deflate = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    data = deflate.compress(raw.tobytes()) + deflate.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(png_chunk(b"IDAT", data))
        f.write(png_chunk(b"IEND", b""))


def icon(pedal_path, dst, size):
    """The stand-alone app's icon for desktop menus, from the finished pedal picture."""
    size = int(size)
    pedal = Image.open(pedal_path).convert("RGBA")
    height = size
    width = round(pedal.width * size / pedal.height)
    # Pillow resizes RGBA in premultiplied space, so the transparent edge stays clean.
    scaled = pedal.resize((width, height), Image.LANCZOS)
    square = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    square.paste(scaled, ((size - width) // 2, 0))
    save(np.asarray(square, dtype=np.float64) / 255.0, dst, FILTER_NONE)


def blur(a, sigma):
    """Separable Gaussian blur with zero padding."""
    r = int(math.ceil(3 * sigma))
    k = np.exp(-0.5 * (np.arange(-r, r + 1) / sigma) ** 2)
    k /= k.sum()
    a = np.apply_along_axis(lambda v: np.convolve(v, k, mode="same"), 0, a)
    return np.apply_along_axis(lambda v: np.convolve(v, k, mode="same"), 1, a)


def knob(src_dir, dst_dir, scale):
    scale = int(scale)
    names = sorted(n for n in os.listdir(src_dir) if n.startswith("knob_") and n.endswith(".png"))
    for n in names:
        k = downsample(load(os.path.join(src_dir, n)), scale)
        a = k[..., 3]
        # soft contact shadow: blurred silhouette, nudged towards the bottom
        # (the key light sits upper left, above the camera)
        sh = blur(a, 2.2 * a.shape[1] / 190.0)  # 2.2 px on a 190 px frame
        sh = np.roll(sh, 1, axis=0)
        sh[0, :] = 0
        shadow = np.zeros_like(k)
        shadow[..., 3] = np.clip(sh * 0.55, 0, 1)
        out = over(k, shadow)
        save(out, os.path.join(dst_dir, n), FILTER_NONE)


def pedal(off_path, on_path, dst_dir, scale):
    scale = int(scale)
    off = downsample(load(off_path), scale)
    on = downsample(load(on_path), scale)
    h, w = off.shape[:2]
    # grid units to pixels
    g = w / PEDAL_GRID[0]
    x0, y0, x1, y1 = LAMP_BOX
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    xs = (xs + 0.5) / g - 0.5
    ys = (ys + 0.5) / g - 0.5
    # blend weight: 1 in the middle of the box, easing to exactly 0 a few
    # grid pixels inside its border (the render's own glow is faint there already)
    m = 6.0
    fx = np.clip(np.minimum(xs - x0, x1 - xs) / 30.0, 0, 1)
    fy = np.clip(np.minimum(ys - y0 + 100, y1 - ys) / 30.0, 0, 1)
    wgt = fx * fy
    wgt[(xs < x0 + m) | (xs > x1 - m) | (ys > y1 - m)] = 0
    wgt = wgt * wgt * (3 - 2 * wgt)
    # bloom: a wide soft halo of blue light over the panel, confined as well
    cx, cy = LAMP_CENTRE
    r = np.hypot(xs - cx, ys - cy)
    halo = 0.55 * np.exp(-((r / 26.0) ** 2)) + 0.22 * np.exp(-((r / 62.0) ** 2))
    halo *= np.clip((80.0 - r) / 20.0, 0, 1)
    glow = np.array([0.25, 0.55, 1.0])
    lit = on.copy()
    lit[..., :3] = 1 - (1 - lit[..., :3]) * (1 - halo[..., None] * glow * lit[..., 3:4])
    res = off.copy()
    res[..., :3] = off[..., :3] * (1 - wgt[..., None]) + lit[..., :3] * wgt[..., None]
    res[..., 3] = off[..., 3]
    # a tight contact shadow in the margin around the housing (same in both)
    shift = int(round(g))
    sh = np.roll(blur(off[..., 3], 2.0 * g), (2 * shift, shift), axis=(0, 1)) * 0.7
    shadow = np.zeros_like(off)
    shadow[..., 3] = np.clip(sh, 0, 1)
    off = over(off, shadow)
    res = over(res, shadow)
    save(off, os.path.join(dst_dir, "pedal_off.png"), FILTER_NONE)
    save(res, os.path.join(dst_dir, "pedal_on.png"), FILTER_NONE)


def floor(src, dst):
    img = load(src)
    img[..., 3] = 1.0
    save(img, dst, FILTER_UP)


if __name__ == "__main__":
    cmd = sys.argv[1]
    {"knob": knob, "pedal": pedal, "floor": floor, "icon": icon}[cmd](*sys.argv[2:])
