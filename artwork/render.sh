#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Re-renders the artwork into resources/ from the scenes in this folder, then
# checks every picture there (check.py) and fails if one falls short.
#   artwork/render.sh [all|knob|pedal|floor] [--draft]
# Installs what it needs if missing (povray, numpy, PIL, the fonts). Renders go
# to artwork/out/ first and are finished by post.py.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
resources="$root/resources"
out="$here/out"
python=/usr/bin/python3
what=${1:-all}
draft=${2:-}

"$root/scripts/install-packages.sh" povray python3-numpy python3-pil fonts-dejavu-core fonts-liberation2

# povray may only read and write inside these folders (fonts included); it
# reads its user configuration from $HOME/.povray/3.7/povray.conf.
mkdir -p "$out/home/.povray/3.7" "$resources"
cat > "$out/home/.povray/3.7/povray.conf" <<CONF
[File I/O Security]
restricted
[Permitted Paths]
read+write* = $out
read* = $here
read* = /usr/share/fonts
read* = /usr/share/povray-3.7
CONF
unset POVINI
export HOME="$out/home"
povray=(nice -n 10 povray -D -V +FN8 "+L$here")

# Picture sizes. The largest window is 1200 x 2118: its knobs are 204 px
# across, its pedal 1080 px wide, and the floor covers all of it.
knob_size=180                        # knob frames, square
pedal_scale=2                        # pedal: pixels per unit of its 385 x 662 grid
floor_width=1200 floor_height=2118   # floor: never enlarged

# Supersampling: pictures are rendered this much larger, then box-filtered.
# The knob's fine lathe texture would make a low AA threshold supersample
# every pixel; at 2x a coarse threshold only refines the edges. The pedal
# (text, ticks) gets a finer one.
if [ "$draft" = "--draft" ]; then
    ss=1 knob_aa="+A0.1 +AM2 +R2" pedal_aa="+A0.1 +AM2 +R2"
else
    ss=2 knob_aa="+A0.3 +AM2 +R2" pedal_aa="+A0.05 +AM2 +R3"
fi

render_knob() {
    rm -rf "$out/knob" && mkdir -p "$out/knob"
    (cd "$out/knob" && "${povray[@]}" -i"$here/knob.pov" +Oknob_.png \
        +W$((knob_size * ss)) +H$((knob_size * ss)) +UA $knob_aa +KFI0 +KFF300 +KI0 +KF300)
    "$python" "$here/post.py" knob "$out/knob" "$resources" "$ss"
}

render_pedal() {
    mkdir -p "$out/pedal"
    for lamp in 0 1; do
        (cd "$out/pedal" && "${povray[@]}" -i"$here/pedal.pov" +Opedal_$lamp.png \
            +W$((385 * pedal_scale * ss)) +H$((662 * pedal_scale * ss)) +UA $pedal_aa Declare=Lamp=$lamp)
    done
    "$python" "$here/post.py" pedal "$out/pedal/pedal_0.png" "$out/pedal/pedal_1.png" "$resources" "$ss"
    # The stand-alone app's icon, for desktop menus: the lit pedal.
    "$python" "$here/post.py" icon "$resources/pedal_on.png" "$resources/aurelle-reverb.png" 256
}

render_floor() {
    mkdir -p "$out/floor"
    (cd "$out/floor" && "${povray[@]}" -i"$here/floor.pov" +Ofloor.png \
        +W$floor_width +H$floor_height -UA +A0.05 +AM2 +R3)
    "$python" "$here/post.py" floor "$out/floor/floor.png" "$resources/floor.png"
}

case "$what" in
    all) render_floor; render_pedal; render_knob ;;
    knob|pedal|floor) "render_$what" ;;
    *) echo "usage: $0 [all|knob|pedal|floor] [--draft]" >&2; exit 2 ;;
esac

"$python" "$here/check.py" "$resources"
