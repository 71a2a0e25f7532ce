#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Checks the rendered artwork in resources/ against what the editor relies on
and what the largest window needs. Exit status 1 on any failure.

- Resolution: at the largest window (1200 x 2118) a knob is drawn 204 px
  across, the pedal 1080 px wide and the floor 1200 x 2118. The floor must not
  be enlarged there, the pedal at most about 1.4 times, the knob frames at
  most 1.15 times.
- Knob frames: same size, transparent corners, opaque centre, the pointer at
  (i - 150) degrees, the knob's centre (of its alpha) within half a pixel of
  frame 150's in every frame.
- Pedals: proportions exactly 385 : 662, one outline, differences only inside
  the lamp box (and more than a few), the lamp lit in the on picture; each knob label keeps clear of
  the ticks above and below it.
- Floor: opaque, mean colour about (26, 24, 22), and enough contrast to read as
  wood when shrunk to a 250 px wide window.

Pointer recipe: in pixel-index coordinates the knob turns about the frame's
middle ((w - 1) / 2, (h - 1) / 2). Every half degree, take the mean luminance
along a ray across the cap, from 18 / 190 to 50 / 190 of the frame's width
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
from post import LAMP_BOX, LAMP_CENTRE, PEDAL_GRID  # noqa: E402

RES = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

# Sizes drawn at the largest window, and how much each picture may be enlarged there.
LARGEST_KNOB, MAX_KNOB_ENLARGEMENT = 204, 1.15
LARGEST_PEDAL_WIDTH, MAX_PEDAL_ENLARGEMENT = 1080, 1.41
LARGEST_WINDOW = (1200, 2118)

# Knob centres on the pedal's grid; the labels of the upper two sit between
# two scales. Each label's letters must stay this many grid pixels away from
# any tick.
KNOBS = {"size": (81, 61), "wet": (304, 61), "damping": (193, 114), "width": (81, 152), "dry": (304, 152)}
SCALE_BELOW = {"size", "wet"}
# (at least a pixel of the smallest window, which draws the grid at 0.47)
LABEL_CLEARANCE = 2.2
LABEL_HEIGHT = 10  # the letters are about 8 tall

fails = []


def fail(msg):
    fails.append(msg)
    print("FAIL", msg)


def load(name):
    return Image.open(os.path.join(RES, name))


def luminance(rgb):
    return rgb[..., :3].astype(np.float64) @ np.array([0.2126, 0.7152, 0.0722]) / 255.0


def bilinear(img, x, y):
    x0 = np.floor(x).astype(int)
    y0 = np.floor(y).astype(int)
    fx, fy = x - x0, y - y0
    return (img[y0, x0] * (1 - fx) * (1 - fy) + img[y0, x0 + 1] * fx * (1 - fy)
            + img[y0 + 1, x0] * (1 - fx) * fy + img[y0 + 1, x0 + 1] * fx * fy)


def pointer_angle(rgba):
    h, w = rgba.shape[:2]
    cx, cy = (w - 1) / 2, (h - 1) / 2
    lum = luminance(rgba)
    radii = np.linspace(18, 50, 33) * w / 190
    angs = np.arange(0, 360, 0.5)
    t = np.radians(angs)[:, None]
    means = bilinear(lum, cx + radii[None, :] * np.sin(t), cy - radii[None, :] * np.cos(t)).mean(axis=1)
    i = int(np.argmin(means))
    # darkness-weighted mean angle within 12 degrees of the darkest ray
    idx = (i + np.arange(-24, 25)) % len(angs)
    d = np.maximum(0, np.median(means) - means[idx]) ** 2
    a = angs[i] + (np.arange(-24, 25) * 0.5 * d).sum() / d.sum()
    return (a + 180) % 360 - 180


def inked_rows(lum, g, cx, y0, y1):
    """Per grid row from y0 to y1: is there ink (light print) within 34 grid
    pixels either side of cx? Rows are sampled per picture pixel, in grid units."""
    x0, x1 = int(round((cx - 34) * g)), int(round((cx + 34) * g))
    rows = np.arange(int(round(y0 * g)), int(round(y1 * g)))
    return rows / g, lum[rows, x0:x1].max(axis=1) > 0.3


def label_gaps(lum, g, cx, cy):
    """Clear space (grid pixels) above and below the label under the knob at
    (cx, cy): from the label's letters to the nearest ink above (its own
    scale's lowest ticks) and below (the next scale's top tick, if any); and
    the letters' height (taller if a tick runs into them)."""
    ys, ink = inked_rows(lum, g, cx, cy + 30, cy + 60)
    # the label is the inked run around 43 grid pixels below the knob centre
    mid = int(np.argmin(np.abs(ys - (cy + 43))))
    if not ink[mid]:
        return None
    top = mid
    while top > 0 and ink[top - 1]:
        top -= 1
    bottom = mid
    while bottom < len(ink) - 1 and ink[bottom + 1]:
        bottom += 1
    above = ys[top] - ys[np.nonzero(ink[:top])[0].max()] if ink[:top].any() else math.inf
    below = ys[bottom + 1:][np.nonzero(ink[bottom + 1:])[0].min()] - ys[bottom] if ink[bottom + 1:].any() else math.inf
    return above - 1 / g, below - 1 / g, (bottom + 1 - top) / g


names = ["knob_%03d.png" % i for i in range(301)] + ["floor.png", "pedal_off.png", "pedal_on.png"]
present = [n for n in names if os.path.exists(os.path.join(RES, n))]
if len(present) != 304:
    fail("missing files: %s" % sorted(set(names) - set(present))[:10])

cents = []
knob_size = None
for i in range(301):
    n = "knob_%03d.png" % i
    if n not in present:
        continue
    im = load(n)
    knob_size = knob_size or im.size
    if im.size != knob_size or im.mode != "RGBA" or im.info.get("interlace"):
        fail("%s: size %s mode %s" % (n, im.size, im.mode))
        continue
    w, h = im.size
    a = np.asarray(im)
    al = a[..., 3].astype(np.float64)
    if al[0, 0] or al[0, -1] or al[-1, 0] or al[-1, -1]:
        fail("%s: corners not transparent" % n)
    if a[h // 2, w // 2, 3] != 255:
        fail("%s: centre not opaque" % n)
    ys, xs = np.mgrid[0:h, 0:w]
    cents.append(((al * xs).sum() / al.sum(), (al * ys).sum() / al.sum()))
    if i % 75 == 0:
        ang = pointer_angle(a)
        want = i - 150
        err = (ang - want + 180) % 360 - 180
        print("%s pointer %.2f deg (want %d, error %.2f)" % (n, ang, want, err))
        if abs(err) > 2:
            fail("%s: pointer %.2f, want %d" % (n, ang, want))
if knob_size:
    enlargement = LARGEST_KNOB / min(knob_size)
    print("knob frames %d x %d: enlarged %.2fx at the largest window" % (knob_size + (enlargement,)))
    if enlargement > MAX_KNOB_ENLARGEMENT:
        fail("knob frames %s too small: enlarged %.2fx" % (knob_size, enlargement))
if len(cents) == 301:
    c = np.array(cents)
    spread = np.hypot(*(c - c[150]).T).max()
    print("knob centroid of frame 150 (%.3f, %.3f), the others within %.3f px of it" % (c[150][0], c[150][1], spread))
    if spread > 0.5:
        fail("knob centroid moves by %.3f px" % spread)

if "pedal_off.png" in present and "pedal_on.png" in present:
    off, on = load("pedal_off.png"), load("pedal_on.png")
    for n, im in (("pedal_off.png", off), ("pedal_on.png", on)):
        w, h = im.size
        if im.mode != "RGBA" or w * PEDAL_GRID[1] != h * PEDAL_GRID[0] or im.size != off.size:
            fail("%s: size %s mode %s" % (n, im.size, im.mode))
    g = off.size[0] / PEDAL_GRID[0]
    enlargement = LARGEST_PEDAL_WIDTH / off.size[0]
    print("pedals %d x %d (%g px per grid px): enlarged %.2fx at the largest window" % (off.size + (g, enlargement)))
    if enlargement > MAX_PEDAL_ENLARGEMENT:
        fail("pedals too small: enlarged %.2fx" % enlargement)
    a, b = np.asarray(off).astype(int), np.asarray(on).astype(int)
    if a.shape == b.shape:
        diff = np.abs(a - b).max(axis=2)
        yy, xx = np.nonzero(diff)
        # pixel centres in grid units
        gx, gy = (xx + 0.5) / g, (yy + 0.5) / g
        x0, y0, x1, y1 = LAMP_BOX
        if ((gx < x0) | (gx >= x1 + 1) | (gy < y0) | (gy >= y1 + 1)).any():
            fail("pedals differ outside the lamp box")
        if (a[..., 3] != b[..., 3]).any():
            fail("pedal alpha differs")
        if len(xx):
            print("pedal differences in %d pixels, within grid x %.1f..%.1f, y %.1f..%.1f (box x %d..%d, y %d..%d)"
                  % (len(xx), gx.min(), gx.max(), gy.min(), gy.max(), x0, x1 + 1, y0, y1 + 1))
        if len(xx) <= 100 * g * g:
            fail("the pedals hardly differ around the lamp (%d pixels)" % len(xx))
        lx, ly = int(LAMP_CENTRE[0] * g), int(LAMP_CENTRE[1] * g)
        lamp_off, lamp_on = luminance(a[ly, lx]), luminance(b[ly, lx])
        print("pedal lamp luminance off %.2f on %.2f" % (lamp_off, lamp_on))
        if lamp_on < lamp_off + 0.3:
            fail("the lit lamp is not brighter than the dark one")
        lum = luminance(a)
        for name, (cx, cy) in KNOBS.items():
            gaps = label_gaps(lum, g, cx, cy)
            if gaps is None:
                fail("no %s label below its knob" % name)
                continue
            print("label %-7s clear space above %.1f, below %s, letters %.1f tall (grid px)"
                  % (name, gaps[0], "%.1f" % gaps[1] if math.isfinite(gaps[1]) else "-", gaps[2]))
            if min(gaps[:2]) < LABEL_CLEARANCE or gaps[2] > LABEL_HEIGHT:
                fail("%s label crowds the ticks" % name)
            if math.isfinite(gaps[1]) != (name in SCALE_BELOW):
                fail("%s label: the scale below it is %s" % (name, "missing" if name in SCALE_BELOW else "unexpected"))

if "floor.png" in present:
    im = load("floor.png")
    if im.size[0] < LARGEST_WINDOW[0] or im.size[1] < LARGEST_WINDOW[1]:
        fail("floor %s is enlarged in the largest window" % (im.size,))
    f = np.asarray(im.convert("RGBA")).astype(np.float64)
    if (f[..., 3] != 255).any():
        fail("floor not opaque")
    m = f[..., :3].reshape(-1, 3).mean(axis=0)
    print("floor %d x %d, mean RGB (%.1f, %.1f, %.1f)" % (im.size + tuple(m)))
    if (np.abs(m - np.array([26, 24, 22])) > 6).any():
        fail("floor mean colour off")
    # grain and boards still visible in a 250 px wide window: luminance
    # spread (8-bit levels) of the floor averaged down to that size
    small = luminance(np.asarray(im.convert("RGB").resize((250, 441), Image.BOX))) * 255
    print("floor at 250 px wide: luminance spread %.1f levels" % small.std())
    if small.std() < 5:
        fail("floor too even to read as wood at 250 px wide")

print("%d files, %s" % (len(present), "all checks passed" if not fails else "%d failures" % len(fails)))
sys.exit(1 if fails else 0)
