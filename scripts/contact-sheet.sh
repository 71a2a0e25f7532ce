#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Composes the artwork as the editor shows it, into artwork/out/: the window at
# 283 x 500 and at 1200 x 2118, and a sheet of both with some knob frames
# (artwork/contact_sheet.py). Needs python3-pil (artwork/render.sh installs it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$root/artwork/contact_sheet.py" "$@"
