#!/usr/bin/python3
"""Finishing passes for the Aurelle Reverb artwork renders.

knob  SRC_DIR DST_DIR SCALE   downsample frames, add the contact shadow
pedal OFF ON DST_DIR SCALE    downsample both pedals, blend the lamp glow in a fixed box
floor SRC DST                 copy the floor render as opaque RGBA
All outputs are written without ancillary chunks so re-renders are byte-stable.
"""
import math
import os
import sys

import numpy as np
from PIL import Image

# Differences between pedal_off and pedal_on are confined to this box
# (inclusive pixel bounds, x0, y0, x1, y1).
LAMP_BOX = (100, 0, 285, 140)
LAMP_CENTRE = (192.0, 41.0)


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


def save(rgba, path, mode="RGBA"):
    arr = np.clip(np.round(rgba * 255.0), 0, 255).astype(np.uint8)
    img = Image.fromarray(arr, "RGBA")
    if mode == "RGB":
        img = img.convert("RGB")
    img.save(path, optimize=False)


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
        sh = blur(a, 2.2)
        sh = np.roll(sh, 1, axis=0)
        sh[0, :] = 0
        shadow = np.zeros_like(k)
        shadow[..., 3] = np.clip(sh * 0.55, 0, 1)
        out = over(k, shadow)
        save(out, os.path.join(dst_dir, n))


def pedal(off_path, on_path, dst_dir, scale):
    scale = int(scale)
    off = downsample(load(off_path), scale)
    on = downsample(load(on_path), scale)
    h, w = off.shape[:2]
    x0, y0, x1, y1 = LAMP_BOX
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    # blend weight: 1 in the middle of the box, easing to exactly 0 a few
    # pixels inside its border (the render's own glow is faint there already)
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
    sh = np.roll(blur(off[..., 3], 2.0), (2, 1), axis=(0, 1)) * 0.7
    shadow = np.zeros_like(off)
    shadow[..., 3] = np.clip(sh, 0, 1)
    off = over(off, shadow)
    res = over(res, shadow)
    save(off, os.path.join(dst_dir, "pedal_off.png"))
    save(res, os.path.join(dst_dir, "pedal_on.png"))


def floor(src, dst):
    img = load(src)
    img[..., 3] = 1.0
    save(img, dst)


if __name__ == "__main__":
    cmd = sys.argv[1]
    {"knob": knob, "pedal": pedal, "floor": floor}[cmd](*sys.argv[2:])
