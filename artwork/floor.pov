// Aurelle Reverb - backdrop: dark, nearly black stained wood boards with
// vertical grain. The picture is stretched unevenly by the editor, so all
// detail runs vertically and survives a sideways squeeze.
#version 3.7;
#include "functions.inc"

global_settings { assumed_gamma 1.0 }

// 1 unit = 1 pixel, origin at the top left, y grows downwards on screen.
camera {
  orthographic
  location <290.5, -388.5, -100>
  direction z
  right x * 581
  up y * 777
  look_at <290.5, -388.5, 0>
}

#declare BoardW = 146;  // four boards across
#declare Board = function(x) { floor(x / BoardW) }
// position across the board, 0..1
#declare InB = function(x) { x / BoardW - floor(x / BoardW) }

// growth rings cut lengthwise: a wood pattern whose axis runs vertically,
// shifted per board so no two boards match
#declare Rings = function { pattern { wood turbulence <0.04, 0.2, 0.04> octaves 4 lambda 2.5 scale <1, 1, 1> rotate x * 90 } }
#declare Grain = function(x, y) {
  Rings((x + Board(x) * 73.7 + 40) / 38, y / 900 + Board(x) * 3.1, 9.3 + Board(x) * 2.7)
}
// pores and fine streaks, long and thin
#declare Pores = function(x, y) { f_noise3d(x / 1.3, y / 60, Board(x) * 5) }
#declare Streak = function(x, y) { f_noise3d(x / 9, y / 400, 3 + Board(x) * 7) }
// a little tone difference between the boards
#declare Tone = function(x) { 0.92 + 0.16 * f_noise3d(Board(x) * 1.7 + 0.5, 0.3, 0.7) }
// dark seams between boards, softly rounded board edges
#declare Seam = function(x) { min(1, min(InB(x), 1 - InB(x)) * BoardW / 2.2) }

plane {
  z, 0
  texture {
    pigment {
      function {
        max(0, min(1,
          (0.42 + 0.30 * pow(Grain(x, -y), 1.6) + 0.20 * Streak(x, -y) + 0.12 * Pores(x, -y))
          * Tone(x) * (0.35 + 0.65 * Seam(x))
          * (0.86 + 0.14 * sin(pi * min(1, max(0, (-y + 100) / 977))))
        ))
      }
      color_map {
        [0.0 srgb <0.015, 0.013, 0.011>]
        [0.5 srgb <0.077, 0.071, 0.065>]
        [1.0 srgb <0.150, 0.132, 0.114>]
      }
    }
    finish { emission 1 diffuse 0 ambient 0 }
  }
}
