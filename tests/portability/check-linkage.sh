#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Reads what a built binary asks of the system that loads it, from its dynamic
# section, and fails when it needs a library outside the allow-list, or a
# symbol version newer than the floor of its library (glibc, libstdc++,
# libgcc_s), or carries a library search path (RPATH or RUNPATH: folders of the
# machine that built it, where a library missing elsewhere could hide). With
# --exports, the binary must export exactly the symbols named, none of them of
# the "unique" kind: everything else it carries (the static libraries, the C++
# library's template code and type information) stays hidden from the host.
# With --no-path (once per folder), no byte of the binary may spell out that
# folder: the checkout and the build tree, which a user's machine does not have.
#
# usage: check-linkage.sh BINARY --allow "LIB..." --floor "PREFIX_VERSION..." [--exports "SYMBOL..."]
#                         [--no-path FOLDER]...
set -euo pipefail

binary=$1; shift
allowed="" floors="" exports="" check_exports=false no_paths=()
while [ $# -gt 0 ]; do
    case $1 in
        --allow) allowed=$2 ;;
        --floor) floors=$2 ;;
        --exports) exports=$2; check_exports=true ;;
        --no-path) no_paths+=("$2") ;;
        *) echo "check-linkage: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

[ -f "$binary" ] || { echo "check-linkage: $binary not found" >&2; exit 2; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

dynamic=$(readelf --dynamic --wide "$binary")
needed=$(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "Needs: $(echo $needed)"
for library in $needed; do
    [[ " $allowed " == *" $library "* ]] || fail "needs $library, which is not on the allow-list"
done
while read -r path; do
    fail "carries the library search path $path"
done < <(echo "$dynamic" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\1 \2/p')

for folder in "${no_paths[@]}"; do
    ! grep -q -a -F -- "$folder" "$binary" || fail "holds the path $folder of the machine that built it"
done

# The versions it requires, from the version-needs section: "Name: GLIBC_2.34".
required=$(readelf --version-info --wide "$binary" \
           | awk '/^Version needs section/ { inside = 1; next } /^Version/ { inside = 0 }
                  inside { for (i = 1; i < NF; ++i) if ($i == "Name:") print $(i + 1) }' | sort -uV)
for floor in $floors; do
    prefix=${floor%_*} limit=${floor##*_}
    newest=$(echo "$required" | sed -n "s/^${prefix}_\([0-9.]*\)$/\1/p" | sort -V | tail -n 1)
    echo "Newest ${prefix}: ${newest:-none} (floor $limit)"
    for version in $(echo "$required" | sed -n "s/^${prefix}_\(.*\)$/\1/p"); do
        if [[ ! $version =~ ^[0-9.]+$ ]]; then
            fail "requires ${prefix}_$version, which is no public version"
        elif [ "$(printf '%s\n%s\n' "$version" "$limit" | sort -V | tail -n 1)" != "$limit" ]; then
            symbols=$(readelf --dyn-syms --wide "$binary" | awk -v v="${prefix}_$version" \
                      '{ n = split($8, part, "@"); if (n > 1 && part[n] == v) print part[1] }' \
                      | sort -u | head -n 5 | tr '\n' ' ')
            fail "requires ${prefix}_$version, newer than the floor $limit (${symbols% })"
        fi
    done
done

if $check_exports; then
    # Defined global symbols (not UND, not LOCAL): binding and name, without the version suffix.
    defined=$(readelf --dyn-syms --wide "$binary" \
              | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK" || $5 == "UNIQUE") { sub(/@.*/, "", $8); print $5, $8 }')
    echo "Exports: $(echo "$defined" | awk '{ print $2 }' | sort | tr '\n' ' ')"
    while read -r binding symbol; do
        [ -n "$symbol" ] || continue
        [[ " $exports " == *" $symbol "* ]] || fail "exports $symbol"
        [ "$binding" != UNIQUE ] || fail "exports $symbol as a unique symbol, which keeps it in memory after an unload"
    done <<< "$defined"
    for symbol in $exports; do
        echo "$defined" | awk -v s="$symbol" '$2 == s { found = 1 } END { exit !found }' || fail "does not export $symbol"
    done
fi

if [ $failures -gt 0 ]; then
    echo "$binary: $failures problem(s)"
    exit 1
fi
echo "$binary: needs only allowed libraries and versions"
