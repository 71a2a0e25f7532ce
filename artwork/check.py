#!/usr/bin/python3
"""Checks the rendered artwork in resources/ (sizes, alpha, pointer angle,
knob centre, pedal lamp box, floor colour). Exit status 1 on any failure.

Pointer recipe: in pixel-index coordinates the knob turns about
(94.5, 95.0) (i.e. (95, 95.5) measuring from pixel corners). Every half
degree, take the mean luminance along a ray from radius 18 px to 50 px
(bilinear samples); the ray with the lowest mean is the pointer. Refine with
the darkness-weighted (squared, against the median) mean angle of the rays
within 12 degrees of it.
"""
import math
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from post import LAMP_BOX  # noqa: E402

RES = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
CX, CY = 94.5, 95.0
fails = []


def fail(msg):
    fails.append(msg)
    print("FAIL", msg)


def load(name):
    return Image.open(os.path.join(RES, name))


def bilinear(img, x, y):
    x0 = np.floor(x).astype(int)
    y0 = np.floor(y).astype(int)
    fx, fy = x - x0, y - y0
    return (img[y0, x0] * (1 - fx) * (1 - fy) + img[y0, x0 + 1] * fx * (1 - fy)
            + img[y0 + 1, x0] * (1 - fx) * fy + img[y0 + 1, x0 + 1] * fx * fy)


def pointer_angle(rgba):
    lum = rgba[..., :3].astype(np.float64) @ np.array([0.2126, 0.7152, 0.0722])
    radii = np.linspace(18, 50, 33)
    angs = np.arange(0, 360, 0.5)
    t = np.radians(angs)[:, None]
    means = bilinear(lum, CX + radii[None, :] * np.sin(t), CY - radii[None, :] * np.cos(t)).mean(axis=1)
    i = int(np.argmin(means))
    # darkness-weighted mean angle within 12 degrees of the darkest ray
    idx = (i + np.arange(-24, 25)) % len(angs)
    d = np.maximum(0, np.median(means) - means[idx]) ** 2
    a = angs[i] + (np.arange(-24, 25) * 0.5 * d).sum() / d.sum()
    return (a + 180) % 360 - 180


names = ["knob_%03d.png" % i for i in range(301)] + ["floor.png", "pedal_off.png", "pedal_on.png"]
present = [n for n in names if os.path.exists(os.path.join(RES, n))]
if len(present) != 304:
    fail("missing files: %s" % sorted(set(names) - set(present))[:10])

cents = []
for i in range(301):
    n = "knob_%03d.png" % i
    if n not in present:
        continue
    im = load(n)
    if im.size != (190, 191) or im.mode != "RGBA" or im.info.get("interlace"):
        fail("%s: size %s mode %s" % (n, im.size, im.mode))
        continue
    a = np.asarray(im)
    al = a[..., 3].astype(np.float64)
    if al[0, 0] or al[0, -1] or al[-1, 0] or al[-1, -1]:
        fail("%s: corners not transparent" % n)
    if a[95, 95, 3] != 255:
        fail("%s: centre not opaque" % n)
    ys, xs = np.mgrid[0:191, 0:190]
    cents.append(((al * xs).sum() / al.sum(), (al * ys).sum() / al.sum()))
    if i % 75 == 0:
        ang = pointer_angle(a)
        want = i - 150
        err = (ang - want + 180) % 360 - 180
        print("%s pointer %.2f deg (want %d, error %.2f)" % (n, ang, want, err))
        if abs(err) > 2:
            fail("%s: pointer %.2f, want %d" % (n, ang, want))
if cents:
    c = np.array(cents)
    spread = np.abs(c - c.mean(axis=0)).max()
    print("knob centroid mean (%.3f, %.3f), max deviation %.3f px" % (c[:, 0].mean(), c[:, 1].mean(), spread))
    if spread > 0.5:
        fail("knob centroid moves by %.3f px" % spread)

if "pedal_off.png" in present and "pedal_on.png" in present:
    off, on = load("pedal_off.png"), load("pedal_on.png")
    for n, im in (("pedal_off.png", off), ("pedal_on.png", on)):
        if im.size != (385, 662) or im.mode != "RGBA":
            fail("%s: size %s mode %s" % (n, im.size, im.mode))
    a, b = np.asarray(off).astype(int), np.asarray(on).astype(int)
    if a.shape == b.shape:
        diff = np.abs(a - b).max(axis=2)
        x0, y0, x1, y1 = LAMP_BOX
        outside = diff.copy()
        outside[y0:y1 + 1, x0:x1 + 1] = 0
        if outside.any():
            fail("pedals differ outside the lamp box")
        if (a[..., 3] != b[..., 3]).any():
            fail("pedal alpha differs")
        yy, xx = np.nonzero(diff)
        if len(xx):
            print("pedal differences within x %d..%d, y %d..%d (box x %d..%d, y %d..%d)"
                  % (xx.min(), xx.max(), yy.min(), yy.max(), x0, x1, y0, y1))
        print("pedal lamp pixel off %s on %s" % (a[41, 192], b[41, 192]))

if "floor.png" in present:
    im = load("floor.png")
    if im.size != (581, 777):
        fail("floor size %s" % (im.size,))
    f = np.asarray(im.convert("RGBA")).astype(np.float64)
    if (f[..., 3] != 255).any():
        fail("floor not opaque")
    m = f[..., :3].reshape(-1, 3).mean(axis=0)
    print("floor mean RGB (%.1f, %.1f, %.1f)" % tuple(m))
    if (np.abs(m - np.array([26, 24, 22])) > 6).any():
        fail("floor mean colour off")

print("%d files, %s" % (len(present), "all checks passed" if not fails else "%d failures" % len(fails)))
sys.exit(1 if fails else 0)
