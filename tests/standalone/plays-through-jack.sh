#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The stand-alone app as a player meets it, on a JACK server of its own (the
# dummy backend: no sound card) and the display the tests run on. For the
# reverb on and off, in turn: its settings file holds the JACK setup and the
# pedal's state, as an earlier run leaves them; it starts, opens its window,
# takes a sine from another JACK client, and quits on Ctrl-C (SIGINT) with
# status 0, its settings still there. Its output differs from what it is sent
# with the reverb on, and equals it sample for sample with the reverb off.
#
# usage: plays-through-jack.sh APP SCRATCH
set -euo pipefail

app=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/home/.config"
export HOME="$scratch/home"
settings="$HOME/.config/Aurelle Reverb.settings"
fail() { echo "FAIL: $*"; exit 1; }

# A server no other test or user shares: clients find it by this name.
export JACK_DEFAULT_SERVER="aurelle-test-$$"
pids=()
stop_all() { for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done; wait 2> /dev/null || true; }
trap stop_all EXIT
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$scratch/jackd.log" 2>&1 &
pids+=($!)
jack_wait --wait --timeout 10 > /dev/null || { cat "$scratch/jackd.log"; fail "the JACK server did not start"; }

jack_simple_client aurelle-test-source > /dev/null 2>&1 &
pids+=($!)

# The pedal's 24 bytes (room size, width, damping, wet, dry, on) in the
# framework's own base64, as the app keeps them.
state() {
    /usr/bin/python3 - "$@" <<'PY'
import struct, sys
data = struct.pack("<6f", 0.5, 0.5, 0.5, 0.5, 0.75, float(sys.argv[1]))
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(data, "little")
print(f"{len(data)}." + "".join(table[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)))
PY
}

# Plays with the reverb on (1) or off (0); leaves what it sent and what came
# back in $scratch/<on>.wav, one channel each.
play() {
    local on=$1 filter
    filter=$(state "$on")
    cat > "$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$filter"/>
</PROPERTIES>
XML

    "$app" > "$scratch/app-$on.log" 2>&1 &
    local app_pid=$!
    pids+=("$app_pid")
    local port="Aurelle Reverb:in_1"
    for _ in $(seq 100); do
        jack_lsp 2> /dev/null | grep -qx "$port" && break
        sleep 0.1
    done
    jack_lsp | grep -qx "$port" || { cat "$scratch/app-$on.log"; fail "the app offers JACK no port $port"; }
    for _ in $(seq 50); do
        xwininfo -root -tree | grep -q '"Aurelle Reverb"' && break
        sleep 0.1
    done
    xwininfo -root -tree | grep -q '"Aurelle Reverb"' || fail "the app opened no window named Aurelle Reverb"

    jack_connect aurelle-test-source:output1 "$port"
    jack_rec -f "$scratch/$on.wav" -d 1.5 -b 32 aurelle-test-source:output1 "Aurelle Reverb:out_1" > /dev/null

    kill -INT "$app_pid"
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$scratch/app-$on.log"; fail "the app ended with status $status on SIGINT"; }
    grep -q "name=\"filterState\" val=\"$filter\"" "$settings" || fail "the settings file lost the pedal's state: $(cat "$settings")"
    grep -q 'deviceType="JACK"' "$settings" || fail "the settings file lost the JACK setup: $(cat "$settings")"
}

# Whether the two channels of a recording hold the same samples, and that
# the first is not silence. From half a second on: jack_rec starts recording
# as it connects its ports, one after the other.
same_channels() {
    sox "$1" -n trim 0.5 remix 1v1,2v-1 stat 2>&1 | awk '/Maximum amplitude/ { exit ($3 == 0) ? 0 : 1 }'
}
sent_something() {
    sox "$1" -n trim 0.5 remix 1 stat 2>&1 | awk '/Maximum amplitude/ { exit ($3 > 0.1) ? 0 : 1 }'
}

play 1
play 0
sent_something "$scratch/1.wav" && sent_something "$scratch/0.wav" || fail "the test source sent silence"
! same_channels "$scratch/1.wav" || fail "with the reverb on, the output is the input"
same_channels "$scratch/0.wav" || fail "with the reverb off, the output differs from the input"
echo "the app plays through JACK: the reverb on changes the sound, off passes it through unchanged"
