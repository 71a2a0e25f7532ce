#!/bin/sh
# Re-renders all Aurelle Reverb artwork into resources/, then checks every
# picture there (check.py) and fails if one falls short.
#   artwork/render.sh [all|knob|pedal|floor] [--draft]
# Needs povray, python3-numpy and python3-pil (installed if missing, as root).
# Renders are written to artwork/out/ first and finished by post.py.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
RES="$ROOT/resources"
OUT="$HERE/out"
PY=/usr/bin/python3
WHAT=${1:-all}
DRAFT=${2:-}

need() {
  missing=""
  command -v povray >/dev/null 2>&1 || missing="$missing povray"
  $PY -c "import numpy, PIL" 2>/dev/null || missing="$missing python3-numpy python3-pil"
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || missing="$missing fonts-dejavu-core"
  [ -f /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf ] || missing="$missing fonts-liberation2"
  if [ -n "$missing" ]; then
    apt-get install -y $missing
  fi
}
need

mkdir -p "$OUT" "$RES"
# povray may only read and write inside these folders (fonts included)
POV="nice -n 10 povray -D -V +FN8 +L$HERE"
cat > "$OUT/povray.conf" <<EOF
[File I/O Security]
restricted
[Permitted Paths]
read+write* = $OUT
read* = $HERE
read* = /usr/share/fonts
read* = /usr/share/povray-3.7
EOF
unset POVINI
# povray reads its user configuration from \$HOME/.povray/3.7/povray.conf
export HOME="$OUT/home"
mkdir -p "$HOME/.povray/3.7"
cp "$OUT/povray.conf" "$HOME/.povray/3.7/povray.conf"

# Picture sizes. The largest window is 1200 x 2118: its knobs are 204 px
# across, its pedal 1080 px wide, and the floor covers all of it.
KNOB=180                    # knob frames, square
PEDAL=2                     # pedal: this many pixels per unit of its 385 x 662 grid
FLOOR_W=1200; FLOOR_H=2118  # floor: never enlarged

# Supersampling factor: frames are rendered this much larger, then box-filtered.
# The knob's fine lathe texture would make a low AA threshold supersample
# every pixel; at 2x a coarse threshold only refines the edges. The pedal
# (text, ticks) gets a finer one.
if [ "$DRAFT" = "--draft" ]; then
  SS=1; AA="+A0.1 +AM2 +R2"; PAA="$AA"
else
  SS=2; AA="+A0.3 +AM2 +R2"; PAA="+A0.05 +AM2 +R3"
fi

knob() {
  rm -rf "$OUT/knob" && mkdir -p "$OUT/knob"
  (cd "$OUT/knob" && $POV -i"$HERE/knob.pov" +Oknob_.png \
    +W$((KNOB * SS)) +H$((KNOB * SS)) +UA $AA +KFI0 +KFF300 +KI0 +KF300)
  $PY "$HERE/post.py" knob "$OUT/knob" "$RES" "$SS"
}

pedal() {
  mkdir -p "$OUT/pedal"
  for lamp in 0 1; do
    (cd "$OUT/pedal" && $POV -i"$HERE/pedal.pov" +Opedal_$lamp.png \
      +W$((385 * PEDAL * SS)) +H$((662 * PEDAL * SS)) +UA $PAA Declare=Lamp=$lamp)
  done
  $PY "$HERE/post.py" pedal "$OUT/pedal/pedal_0.png" "$OUT/pedal/pedal_1.png" "$RES" "$SS"
}

floor() {
  mkdir -p "$OUT/floor"
  (cd "$OUT/floor" && $POV -i"$HERE/floor.pov" +Ofloor.png +W$FLOOR_W +H$FLOOR_H -UA +A0.05 +AM2 +R3)
  $PY "$HERE/post.py" floor "$OUT/floor/floor.png" "$RES/floor.png"
}

case "$WHAT" in
  all) floor; pedal; knob ;;
  knob|pedal|floor) "$WHAT" ;;
  *) echo "usage: $0 [all|knob|pedal|floor] [--draft]" >&2; exit 2 ;;
esac
$PY "$HERE/check.py" "$RES"
