// SPDX-License-Identifier: AGPL-3.0-or-later
// Aurelle Reverb - rotary knob filmstrip frame.
// One frame per degree: clock 0..300 -> turned (clock - 150) degrees clockwise.
// Seen straight from above; the camera and lights stay put while the knob turns,
// so the lighting (and the conical sheen of the machined cap) stays fixed.
#version 3.7;
#include "functions.inc"

global_settings { assumed_gamma 1.0 max_trace_level 8 }

#ifndef (Turn) #declare Turn = clock - 150; #end

// The square frame spans 2 x 2 units (render.sh picks its pixel size); the
// knob axis points at the camera (-z).
camera {
  orthographic
  location <0, 0, -10>
  direction z
  right x * 2.0
  up y * 2.0
  look_at <0, 0, 0>
}

// ---------------------------------------------------------------- lights
// Soft key light from the upper left, a weaker fill from the right,
// a faint rim from below. Area lights are regular grids (no jitter) so
// every frame samples them identically.
light_source {
  <-5, 6, -9> color srgb <1.0, 0.98, 0.95> * 1.05
  area_light x * 2.5, y * 2.5, 5, 5 adaptive 1 circular orient
}
light_source { <7, 1, -6> color srgb <0.85, 0.9, 1.0> * 0.35 shadowless }
light_source { <0, -8, -3> color srgb <1, 1, 1> * 0.12 shadowless }

// ------------------------------------------------------------ environment
// Dark studio seen only in reflections: a broad soft glow from the upper
// left (the key's soft box), a cool dimmer one from the right and a faint
// floor bounce. A sphere rather than sky_sphere keeps the background
// transparent.
background { rgbt <0, 0, 0, 1> }
#declare Dir = function(x, y, z, a, b, c) { (x * a + y * b + z * c) / 60 }
sphere { 0, 60 hollow no_image no_shadow
  texture {
    pigment {
      function {
        min(1, 0.035
          + 0.95 * pow(max(0, Dir(x, y, z, -0.62, 0.62, -0.48)), 3)
          + 0.35 * pow(max(0, Dir(x, y, z, 0.85, 0.1, -0.52)), 6)
          + 0.10 * pow(max(0, Dir(x, y, z, 0, -0.8, 0.6)), 2))
      }
      color_map { [0 rgb 0] [1 rgb 1.6] }
    }
    finish { emission 1 diffuse 0 ambient 0 }
  }
}

// ------------------------------------------------------------- dimensions
#declare SkirtH  = 0.30;   // height of the black toothed skirt
#declare RingH   = 0.36;   // top of the dark grey ring
#declare CapH    = 0.45;   // top of the silver cap
#declare CapR    = 0.600;  // cap radius (pointer runs to here)
#declare RingR   = 0.720;
#declare ToothR  = 0.915;  // tip of the teeth
#declare ValleyR = 0.842;  // the rim between the teeth
#declare LobeR   = 0.110;  // radius of each tooth's rounded tip
#declare Fillet  = 0.010;  // rounding where a tooth meets the rim

// ----------------------------------------------------------------- skirt
// Outline with 18 teeth, tooth 0 on the pointer axis: each tooth is a round
// lobe (a circle reaching out to ToothR), joined to the rim between the teeth
// by a soft maximum, which rounds the inner corners too.
#declare NPts = 720;
#declare Skirt = intersection {
  prism {
    linear_sweep linear_spline 0, SkirtH, NPts + 1,
    #for (I, 0, NPts)
      #local T = 2 * pi * I / NPts;
      #local Phi = T - radians(20) * floor(T / radians(20) + 0.5);
      #local D = ToothR - LobeR;
      #local Q = LobeR * LobeR - pow(D * sin(Phi), 2);
      // (both branches are evaluated, hence the max)
      #local Lobe = (Q > 0 ? D * cos(Phi) + sqrt(max(0, Q)) : 0);
      #local R = Fillet * ln(exp(Lobe / Fillet) + exp(ValleyR / Fillet));
      <R * sin(T), R * cos(T)>
    #end
    rotate x * -90
  }
  // bevelled top edge in two facets, reads as a rounded shoulder
  cone { <0, 0, 0.01>, 0.99, <0, 0, -SkirtH - 0.001>, 0.88 }
  cone { <0, 0, -0.08>, 1.12, <0, 0, -SkirtH - 0.001>, 0.80 }
}

// The lacquer and the ring are smooth: a grain finer than a pixel could not
// be seen, yet it made every frame noisier, larger and slower to decode.
#declare BlackLacquer = texture {
  pigment { color srgb 0.025 }
  finish {
    ambient 0 diffuse 0.45 specular 0.9 roughness 0.004 brilliance 1.2
    reflection { 0.04, 0.22 fresnel on } conserve_energy
  }
}
#declare Ior = interior { ior 1.5 }

// ------------------------------------------------------------------ ring
#declare Ring = difference {
  merge {
    cylinder { <0, 0, -SkirtH + 0.01>, <0, 0, -RingH + 0.02>, RingR }
    torus { RingR - 0.02, 0.02 rotate x * 90 translate z * (-RingH + 0.02) }
    cylinder { <0, 0, -RingH + 0.02>, <0, 0, -RingH>, RingR - 0.02 }
  }
  // a fine groove where the cap sits
  torus { CapR + 0.018, 0.012 rotate x * 90 translate z * -RingH }
}
// Darkens the ring close to the cap (ambient occlusion under the cap lip).
#declare RingAO = function(x, y) { min(1, max(0, (sqrt(x*x + y*y) - CapR) / 0.06)) }
#declare DarkGrey = texture {
  pigment {
    function { 0.35 + 0.65 * RingAO(x, y) }
    color_map { [0 srgb 0.02] [1 srgb 0.16] }
  }
  finish {
    ambient 0 diffuse 0.55 specular 0.35 roughness 0.02 metallic 0.5
    reflection { 0.03, 0.12 }
  }
}

// ------------------------------------------------------------------- cap
// Pointer: a V-groove from near the centre out through the cap edge.
#declare GrooveW = 0.036;  // half width at the top
#declare GrooveD = 0.030;  // depth
#declare Groove = prism {
  linear_sweep linear_spline 0.10, CapR + 0.05, 4,
  <-GrooveW, -0.005>, <GrooveW, -0.005>, <0, GrooveD>, <-GrooveW, -0.005>
  // prism sweeps along y, its profile lies in x (across) / z (depth)
  translate z * -CapH
}
#declare GrooveEnd = cone { <0, 0.10, -CapH - 0.005>, GrooveW * (GrooveD + 0.005) / GrooveD, <0, 0.10, -CapH + GrooveD>, 0 }

#declare CapShape = intersection {
  cylinder { <0, 0, -SkirtH>, <0, 0, -CapH>, CapR }
  cone { <0, 0, -CapH + 0.05>, CapR, <0, 0, -CapH - 0.001>, CapR - 0.052 }
}

// Conical sheen of a lathe-turned face: bright streaks on the radial line
// facing the key light (and its opposite), weaker ones from the fill.
// Only depends on the angle and radius, so it is independent of the turn.
#declare KeyA  = radians(-42);
#declare FillA = radians(62);
#declare Ang = function(x, y) { atan2(x, y) }
#declare Rad = function(x, y) { sqrt(x*x + y*y) }
#declare Sheen = function(x, y) {
  0.30
  + 0.62 * pow(abs(cos(Ang(x, y) - KeyA)), 14)
  + 0.22 * pow(abs(cos(Ang(x, y) - KeyA)), 3)
  + 0.16 * pow(abs(cos(Ang(x, y) - FillA)), 10)
}
// lathe rings: fine concentric modulation
#declare Lathe = function(x, y) {
  0.90 + 0.07 * f_noise3d(Rad(x, y) * 420, 0, 0) + 0.05 * sin(Rad(x, y) * 900)
}
// scratches and specks that turn with the knob
#declare TR = radians(Turn);
#declare Scratch = function {
  pattern { wrinkles scale <0.6, 0.012, 1> rotate z * 33 }
}
#declare Specks = function(x, y, z) {
  Scratch(x * cos(TR) - y * sin(TR), x * sin(TR) + y * cos(TR), 0)
}
#declare CapTex = texture {
  pigment {
    function {
      max(0, min(1, Sheen(x, y) * Lathe(x, y) * (1 - 0.10 * pow(Specks(x, y, z), 6))
        * (0.86 + 0.14 * min(1, Rad(x, y) / 0.25))))
    }
    color_map { [0 srgb <0.10, 0.105, 0.11>] [0.5 srgb <0.50, 0.51, 0.52>] [1 srgb <0.96, 0.965, 0.97>] }
  }
  finish {
    ambient 0 diffuse 0.82 specular 0.5 roughness 0.03 metallic 0.8
    reflection { 0.06 metallic }
  }
}
// the chamfer on the cap edge: polished, mirrors the soft boxes
#declare ChamferTex = texture {
  pigment { color srgb <0.80, 0.81, 0.82> }
  finish { ambient 0 diffuse 0.15 specular 0.9 roughness 0.002 reflection { 0.6 metallic } metallic }
}
// Dark grey paint in the groove; mostly self-lit so both groove walls read
// as one even line (the bevel shows only as a faint edge).
#declare PointerPaint = texture {
  pigment { color srgb 0.10 }
  finish { ambient 0 emission 0.75 diffuse 0.25 specular 0.2 roughness 0.03 }
}

// The cap is round, so only the groove needs to follow the turn; the top face
// keeps the studio-fixed sheen.
#declare Cap = difference {
  intersection {
    cylinder { <0, 0, -SkirtH>, <0, 0, -CapH>, CapR texture { CapTex } }
    cone { <0, 0, -CapH + 0.05>, CapR, <0, 0, -CapH - 0.001>, CapR - 0.052 texture { ChamferTex } }
  }
  object { Groove rotate z * -Turn texture { PointerPaint } }
  object { GrooveEnd rotate z * -Turn texture { PointerPaint } }
}

union {
  object { Skirt texture { BlackLacquer } interior { Ior } }
  object { Ring texture { DarkGrey } }
  rotate z * -Turn
}
object { Cap }
