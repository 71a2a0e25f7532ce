#!/bin/sh
# Composes the artwork as the editor shows it; see contact_sheet.py.
exec /usr/bin/python3 "$(dirname "$0")/contact_sheet.py" "$@"
