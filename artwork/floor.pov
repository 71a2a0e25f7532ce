// SPDX-License-Identifier: AGPL-3.0-or-later
// Aurelle Reverb - backdrop: dark stained wood boards with vertical grain.
// The editor stretches the picture over the whole window, whose proportions
// are fixed, so it is rendered in the window's own proportions and at the
// window's largest size: it is never enlarged. All detail runs vertically,
// which also survives the plain (unfiltered) shrinking to small windows.
#version 3.7;
#include "functions.inc"

global_settings { assumed_gamma 1.0 }

// 1 unit = 1 pixel of the 1200 x 2118 picture, origin at the top left,
// y grows downwards on screen.
camera {
  orthographic
  location <600, -1059, -100>
  direction z
  right x * 1200
  up y * 2118
  look_at <600, -1059, 0>
}

// Boards 282 wide; the seams fall at x = 50 + k * 282, so one shows in the
// narrow strip of floor left of the pedal even in the smallest window.
#declare BoardW = 282;
#declare Board = function(x) { floor((x - 50) / BoardW) }
// position across the board, 0..1
#declare InB = function(x) { (x - 50) / BoardW - floor((x - 50) / BoardW) }

// Growth rings of a log lying along y, cut lengthwise a little off its axis:
// the rings show as stripes, closer together towards the board's edges, that
// bend into long arches where the cut passes near the heart. Each board comes
// from another log (offset, depth of the cut and ring spacing differ).
#declare Rings = function { pattern { wood turbulence <0.03, 0.03, 0.05> octaves 3 lambda 2.2 } }
#declare Grain = function(x, y) {
  Rings((x - 50 - (Board(x) + 0.5) * BoardW + 60 * f_noise3d(Board(x) * 3.3, 0.2, 0.4) - 30) / (30 + 8 * f_noise3d(Board(x) * 2.1, 5.5, 0.1)),
        2.5 + 2.5 * f_noise3d(Board(x) * 1.3, 2.2, 0.8) + 1.4 * sin(y / 900 + Board(x) * 2.4),
        y / 500 + Board(x) * 17)
}
// Late wood: the narrow dark band at the end of each ring, with crisp edges.
#declare LateWood = function(x, y) { min(1, max(0, (Grain(x, y) - 0.78) / 0.07)) }
// fine streaks and pores, long and thin
#declare Streak = function(x, y) { f_noise3d(x / 4, y / 260, 3 + Board(x) * 7) }
#declare Pores = function(x, y) { max(0, f_noise3d(x / 1.6, y / 22, Board(x) * 5) - 0.62) * 2.6 }
// tone differences between the boards and slow ones along each board
#declare Tone = function(x, y) {
  0.74 + 0.42 * (Board(x) * 0.618 + 0.3 - floor(Board(x) * 0.618 + 0.3)) + 0.12 * f_noise3d(Board(x) * 2.9, y / 700, 1.3)
}
// dark seams, 7 px, with the left edge of each board catching the light
#declare SeamDark = function(x) { min(1, min(InB(x), 1 - InB(x)) * BoardW / 3.5) }
#declare Edge = function(x) { max(0, 1 - abs(InB(x) * BoardW - 5.5) / 2.5) }

plane {
  z, 0
  texture {
    pigment {
      function {
        max(0, min(1,
          ((0.635 - 0.14 * Grain(x, -y) - 0.20 * LateWood(x, -y)
            + 0.16 * (Streak(x, -y) - 0.5) - 0.20 * Pores(x, -y))
           * Tone(x, -y) * (0.15 + 0.85 * SeamDark(x)) + 0.22 * Edge(x))
          * (0.90 + 0.10 * sin(pi * min(1, max(0, (-y + 300) / 2700))))
        ))
      }
      color_map {
        [0.00 srgb <0.010, 0.009, 0.009>]
        [0.30 srgb <0.050, 0.046, 0.042>]
        [0.55 srgb <0.105, 0.096, 0.087>]
        [0.80 srgb <0.180, 0.163, 0.146>]
        [1.00 srgb <0.280, 0.252, 0.224>]
      }
    }
    finish { emission 1 diffuse 0 ambient 0 }
  }
}
