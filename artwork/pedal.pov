// SPDX-License-Identifier: AGPL-3.0-or-later
// Aurelle Reverb - the pedal, seen straight from above.
// Declare=Lamp=0 renders the lamp dark, Declare=Lamp=1 lit.
// The knobs are not part of this picture; only their printed scales are.
#version 3.7;
#include "functions.inc"

global_settings { assumed_gamma 1.0 max_trace_level 6 }

#ifndef (Lamp) #declare Lamp = 0; #end

// 1 unit = 1 pixel of the 385 x 662 grid that the editor's layout is measured
// on (render.sh renders the picture at a whole multiple of it). Grid pixel
// (px, py) is at <px, -py>; heights above the floor go towards the camera
// (negative z).
#macro P(X, Y, H) <X, -(Y), -(H)> #end

camera {
  orthographic
  location <192.5, -331, -2000>
  direction z
  right x * 385
  up y * 662
  look_at <192.5, -331, 0>
}
background { rgbt <0, 0, 0, 1> }

// ---------------------------------------------------------------- lights
// Soft key from the upper left, a cooler fill from the right. Regular
// area-light grids keep the render deterministic.
light_source {
  <-700, 900, -1500> color srgb <1, 0.98, 0.95> * 1.1
  area_light x * 400, y * 400, 6, 6 adaptive 1 circular orient
}
light_source { <1200, -200, -1200> color srgb <0.8, 0.88, 1.0> * 0.30 shadowless }

// Studio dome, seen only in reflections: a broad soft glow from the upper
// left (the key's soft box), a cooler one from the right, a faint bounce.
#declare Dir = function(x, y, z, a, b, c) { (x * a + y * b + z * c) }
sphere { 0, 1 hollow no_image no_shadow
  texture {
    pigment {
      function {
        min(1, 0.035
          + 0.95 * pow(max(0, Dir(x, y, z, -0.55, 0.55, -0.63)), 3)
          + 0.30 * pow(max(0, Dir(x, y, z, 0.85, 0.1, -0.52)), 6)
          + 0.10 * pow(max(0, Dir(x, y, z, 0, -0.8, 0.6)), 2))
      }
      color_map { [0 rgb 0] [1 rgb 1.5] }
    }
    finish { emission 1 diffuse 0 ambient 0 }
  }
  scale 6000 translate <192, -331, 0>
}

// ------------------------------------------------------------ shapes
// Closed outline of a rounded rectangle (pixel coordinates) as 2D points.
#declare NArc = 14;
#declare RRectN = 4 * (NArc + 1) + 1;
#macro RRectPts(X0, Y0, X1, Y1, R)
  #local Arr = array[RRectN];
  #local K = 0;
  #for (C, 0, 3)
    #switch (C)
      #case (0) #local CX = X1 - R; #local CY = Y0 + R; #local A0 = 90;  #break
      #case (1) #local CX = X1 - R; #local CY = Y1 - R; #local A0 = 0;   #break
      #case (2) #local CX = X0 + R; #local CY = Y1 - R; #local A0 = -90; #break
      #case (3) #local CX = X0 + R; #local CY = Y0 + R; #local A0 = 180; #break
    #end
    #for (I, 0, NArc)
      #local A = radians(A0 - 90 * I / NArc);
      #local Arr[K] = <CX + R * cos(A), -(CY - R * sin(A))>;
      #local K = K + 1;
    #end
  #end
  #local Arr[K] = Arr[0];
  Arr
#end

// Upright slab with a rounded-rectangle outline from height H0 to H1.
#macro Slab(X0, Y0, X1, Y1, R, H0, H1)
  #local Pts = RRectPts(X0, Y0, X1, Y1, R);
  prism { linear_sweep linear_spline H0, H1, RRectN,
    #for (I, 0, RRectN - 1) Pts[I] #if (I < RRectN - 1) , #end #end
    rotate x * -90 }
#end

// Slab whose top edge is rounded with radius E.
#macro RoundSlab(X0, Y0, X1, Y1, R, H0, H1, E)
  #local Pts = RRectPts(X0 + E, Y0 + E, X1 - E, Y1 - E, R - E);
  union {
    Slab(X0, Y0, X1, Y1, R, H0, H1 - E)
    Slab(X0 + E, Y0 + E, X1 - E, Y1 - E, R - E, H0, H1)
    sphere_sweep {
      linear_spline RRectN,
      #for (I, 0, RRectN - 1)
        <Pts[I].x, Pts[I].y, -(H1 - E)>, E
      #end
    }
  }
#end

// Flat print: text centred on CX with the top of its letters at TopY.
#macro Print(Str, Font, Size, Track, CX, TopY, H)
  #local T = text { ttf Font Str 1, <Track, 0> scale <Size, Size, 1> }
  #local Mn = min_extent(T);
  #local Mx = max_extent(T);
  object { T scale <1, 1, 0.35> translate <CX - (Mn.x + Mx.x) / 2, -(TopY) - Mx.y, -(H) - 0.35> }
#end

#declare SansB  = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#declare SansC  = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
#declare SansR  = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
#declare SerifI = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf";
#declare LibSB  = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// ------------------------------------------------------------ materials
// Black metal-flake: tiny randomly tilted flakes under a clear coat.
#declare Flake = texture {
  pigment { crackle solid color_map { [0 srgb 0.016] [0.86 srgb 0.029] [1 srgb 0.15] } scale 0.8 }
  normal { crackle 0.9 solid scale 1.1 }
  finish { ambient 0 diffuse 0.55 specular 1.6 roughness 0.0015 metallic brilliance 1.5 reflection { 0.015, 0.08 } }
}

#declare Faceplate = texture {
  pigment { color srgb 0.017 }
  normal { granite 0.05 scale 0.7 }
  finish { ambient 0 diffuse 0.6 specular 0.25 roughness 0.02 reflection { 0.01, 0.05 } }
}
#declare Ink = texture {
  pigment { color srgb 0.86 }
  finish { ambient 0 diffuse 0.85 specular 0.08 roughness 0.05 }
}
#declare InkDim = texture {
  pigment { color srgb 0.50 }
  finish { ambient 0 diffuse 0.85 specular 0.05 roughness 0.05 }
}
#declare Foil = texture {
  pigment { color srgb <0.86, 0.87, 0.89> }
  // faint horizontal brushing, coarse enough to be resolved rather than
  // alias into stripes
  normal { bumps 0.04 scale <30, 1.0, 1> }
  finish { ambient 0 diffuse 0.55 specular 0.8 roughness 0.01 metallic reflection { 0.35 metallic } }
}
#declare Chrome = texture {
  pigment { color srgb 0.78 }
  finish { ambient 0 diffuse 0.12 specular 1.0 roughness 0.001 reflection { 0.72 metallic } metallic }
}
#declare Brush = function { pattern { bumps scale <120, 0.3, 1> } }
#declare SwitchPlate = texture {
  // brushing shows as fine tone streaks only, the bevel stays clean
  // plus a soft sheen falling off from the upper left corner
  pigment {
    function {
      0.35 * Brush(x, y, z)
      + 0.65 * (1 - min(1, max(0, ((x - 28) / 333 + (-y - 384) / 205) / 2)))
    }
    color_map { [0 srgb 0.034] [1 srgb 0.080] }
  }
  // a fine wrinkle finish, as on a stomp plate
  normal { granite 0.09 scale 7 }
  finish { ambient 0 diffuse 0.6 specular 0.35 roughness 0.02 metallic 0.6 reflection { 0.02, 0.06 } }
}

// Clear coat over the flake: the soft box's reflection as a broad, faint
// diagonal band over the upper left of the housing, fading towards the lower
// right. (Seen from straight above, a flat coat would mirror the same bit of
// studio everywhere: an even grey veil instead of a sheen.)
#declare ClearCoat = texture {
  pigment {
    function { 0.75 * exp(-pow((x - y - 400) / 200, 2)) + 0.25 * max(0, 1 - (x - y) / 1047) }
    color_map { [0 rgbt <1, 1, 1, 1>] [1 rgbt <0.96, 0.98, 1, 0.995>] }
  }
  finish { ambient 0 diffuse 0 emission 1 }
}

// ---------------------------------------------------------------- housing
#declare HouseH = 40;
object {
  RoundSlab(4, 4, 381, 658, 24, 0, HouseH, 9)
  texture { Flake }
  texture { ClearCoat }
}

// --------------------------------------------------------- upper faceplate
#declare PlateH = HouseH + 1.2;
object { RoundSlab(13, 12, 372, 214, 14, HouseH - 1, PlateH, 1.0) texture { Faceplate } }

// Black-oxide screws holding the faceplate.
#macro Screw(X, Y, H, Rot)
  difference {
    intersection {
      sphere { 0, 6 scale <1, 1, 0.38> }
      cylinder { <0, 0, 1>, <0, 0, -5>, 5.2 }
    }
    prism { linear_sweep linear_spline -3, 3, 7,
      #for (I, 0, 6) <2.0 * cos(radians(60 * I)), 2.0 * sin(radians(60 * I))> #end
      rotate x * -90 translate z * -1.2 }
    rotate z * Rot
    translate P(X, Y, H)
    texture {
      pigment { color srgb 0.22 }
      finish { ambient 0 diffuse 0.35 specular 0.9 roughness 0.004 reflection { 0.35 metallic } metallic }
    }
  }
#end
Screw(25, 24, PlateH, 10)
Screw(360, 24, PlateH, 35)
Screw(25, 202, PlateH, 52)
Screw(360, 202, PlateH, 21)

// Knob scales: a thin ring around the knob (which is drawn over the picture,
// about 73 px across) with 11 ticks on its outside, and the label below.
// The scale stays compact, and each label sits midway between the lowest
// ticks of its own scale and the top tick of the scale below it, so the
// letters keep clear of both at every window size.
#declare RingR0 = 36.6;
#declare RingR1 = 37.6;
#declare TickShort = 40.0;  // outer radius of the ticks
#declare TickLong = 41.0;   // ... at both ends and in the middle
#declare LabelSize = 11.0;
#declare LabelTrack = 0.10;
#declare LabelDrop = 39;    // from the knob centre to the top of the letters
#declare LabelBold = 0.3;
#macro Scale(CX, CY, Label)
  union {
    // arc from 7 to 5 o'clock, open at the bottom where the label sits
    difference {
      cylinder { <CX, -(CY), -(PlateH)>, <CX, -(CY), -(PlateH) - 0.3>, RingR1 }
      cylinder { <CX, -(CY), -(PlateH) + 1>, <CX, -(CY), -(PlateH) - 1>, RingR0 }
      prism { linear_sweep linear_spline -1, 1, 4,
        <0, 0>, <60 * sin(radians(150)), 60 * cos(radians(150))>,
        <60 * sin(radians(210)), 60 * cos(radians(210))>, <0, 0>
        rotate x * -90 translate <CX, -(CY), -(PlateH)> }
      texture { InkDim }
    }
    #for (I, 0, 10)
      #local A = -150 + 30 * I;
      #local L = ((I = 0) | (I = 5) | (I = 10) ? TickLong : TickShort);
      box { <-0.9, RingR1 - 0.3, 0>, <0.9, L, -0.3>
        rotate z * -A translate <CX, -(CY), -(PlateH)>
        #if ((I = 0) | (I = 10)) texture { Ink } #else texture { InkDim } #end }
    #end
  }
  // printed twice, a little apart, for heavier strokes that survive the
  // editor's plain shrinking in small windows
  union {
    object { Print(Label, SansB, LabelSize, LabelTrack, CX - LabelBold, CY + LabelDrop, PlateH) }
    object { Print(Label, SansB, LabelSize, LabelTrack, CX + LabelBold, CY + LabelDrop, PlateH) }
    texture { Ink }
  }
#end
Scale(81, 61, "SIZE")
Scale(81, 152, "WIDTH")
Scale(193, 114, "DAMPING")
Scale(304, 61, "WET")
Scale(304, 152, "DRY")

// ------------------------------------------------------------------ lamp
#declare LX = 192;
#declare LY = 41;
// chrome bezel
difference {
  torus { 11.2, 2.6 rotate x * 90 }
  cylinder { <0, 0, 5>, <0, 0, -5>, 9.4 }
  scale <1, 1, 0.9>
  translate P(LX, LY, PlateH + 0.3)
  texture { Chrome }
}
// the lens: a shallow dome
#declare Lens = intersection {
  sphere { <0, 0, 9>, 14.6 }
  cylinder { <0, 0, 0.5>, <0, 0, -10>, 9.6 }
  translate P(LX, LY, PlateH - 0.2)
}
#if (Lamp)
  object { Lens
    texture {
      pigment {
        cylindrical color_map {
          [0.00 srgb <0.05, 0.25, 0.85>]
          [0.45 srgb <0.35, 0.62, 1.00>]
          [0.80 srgb <0.85, 0.93, 1.00>]
          [1.00 srgb <1.00, 1.00, 1.00>]
        }
        rotate x * 90 scale 9.6 translate P(LX, LY, 0)
      }
      finish { emission 1.0 diffuse 0 ambient 0 specular 0.6 roughness 0.002 }
    }
    no_shadow
  }
  // the light it throws on the panel and bezel, fading quickly
  light_source { P(LX, LY, PlateH + 7) color rgb <0.35, 0.6, 1.0> * 2.6
    fade_distance 9 fade_power 2 shadowless }
#else
  object { Lens
    texture {
      pigment {
        cylindrical color_map { [0 srgb <0.010, 0.014, 0.030>] [1 srgb <0.030, 0.045, 0.085>] }
        rotate x * 90 scale 9.6 translate P(LX, LY, 0)
      }
      normal { onion 0.25 scale 1.4 translate P(LX, LY, 0) }
      finish { ambient 0 diffuse 0.3 specular 1.0 roughness 0.002 reflection { 0.06, 0.3 fresnel } }
    }
    interior { ior 1.5 }
  }
#end

// -------------------------------------------------------------- branding
object { Print("Aurelle", SerifI, 74, 0.0, 192.5, 236, HouseH) texture { Foil } }
object { Print("REVERB", SansR, 15, 0.62, 192.5, 303, HouseH) texture { Ink } }
box { P(150, 327.6, HouseH), P(235, 328.6, HouseH + 0.3) texture { InkDim } }
object { Print("CorvaneAudio", LibSB, 14.5, 0.06, 192.5, 338, HouseH) texture { InkDim } }

// ------------------------------------------------------------ footswitch
#declare SwH = HouseH + 5;
object { RoundSlab(28, 384, 361, 589, 18, HouseH - 1, SwH, 3.5) texture { SwitchPlate } }
// a fine inset groove framing the stomp area
difference {
  object { Slab(38, 394, 351, 579, 11, SwH - 0.6, SwH + 0.1) }
  object { Slab(40, 396, 349, 577, 9, SwH - 1, SwH + 1) }
  texture { pigment { srgb 0.012 } finish { diffuse 0.5 } }
}

// emblem: a decaying wave inside a circle
#declare EX = 192.5;
#declare EY = 481;
#declare ER = 54;
difference {
  cylinder { <EX, -EY, -SwH>, <EX, -EY, -SwH - 0.35>, ER + 1.6 }
  cylinder { <EX, -EY, -SwH + 1>, <EX, -EY, -SwH - 1>, ER - 1.6 }
  texture { Foil }
}
#declare NW = 160;
sphere_sweep {
  linear_spline NW + 1,
  #for (I, 0, NW)
    // flat lead-in, a sharp attack, then a decaying ring-out
    #local WX = -46 + 92 * I / NW;
    #local T = max(0, (WX + 30) / 76);
    #local WY = 30 * exp(-3.4 * T) * sin(2 * pi * 3.5 * T);
    <EX + WX, -EY + WY, -SwH>, 1.9
  #end
  scale <1, 1, 0.12> translate z * (-SwH * (1 - 0.12))
  texture { Foil }
}

object { Print("ON / OFF", SansB, 18, 0.12, 192.5, 607, HouseH) texture { Ink } }
