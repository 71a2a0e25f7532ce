#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Fails when a source file of the project's own (code, build files, scripts,
# artwork sources, the manual page) lacks its licence line within its first two
# lines (the second, after a "#!" line). The framework, the fetched libraries
# and the project's data files are not its own source and are not checked.
#
# usage: check-licence-lines.sh SOURCE_ROOT
# Exits 77 (skipped) outside a git checkout, where the file list is unknown.
set -euo pipefail

root=$1
git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }

missing=0
checked=0
while IFS= read -r -d '' file; do
    case $file in
        *.cpp | *.h | *.pov | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.sh | *.py | *.supp | *.map | *.yml | *.1 | .ci/run) ;;
        *) continue ;;
    esac
    checked=$((checked + 1))
    if ! head -n 2 -- "$root/$file" | grep -q 'SPDX-License-Identifier: AGPL-3.0-or-later'; then
        echo "no licence line: $file"
        missing=$((missing + 1))
    fi
done < <(git -C "$root" ls-files -z)

echo "$checked files checked, $missing without a licence line"
[ "$missing" -eq 0 ]
