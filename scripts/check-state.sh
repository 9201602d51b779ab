#!/usr/bin/env bash
# Fails when a library other than state/ defines a mutable object that lives
# for the whole run: a variable at namespace scope, a static member or a
# function's static. They are read off the built archives (nm: data and bss
# symbols), so nothing written in a source can hide one. Objects that are
# the platform's own resources rather than program state (a signal handler's
# flag, the terminal settings to restore, a thread that must outlive a
# reset) are listed with their reason in scripts/state-exceptions.txt. It
# also fails when a struct of state/ is never reset by a fresh assignment.
# Usage: check-state.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exceptions=scripts/state-exceptions.txt

status=0
for archive in "$build"/*/libvdoc_*.a; do
  lib=$(basename "$(dirname "$archive")")
  [ "$lib" = state ] && continue
  while read -r symbol; do
    grep -qxF "$lib $symbol" <(sed -e 's/[[:space:]]*#.*//' -e '/^$/d' "$exceptions") && continue
    echo "check-state: $lib/ has mutable state outside state/: $symbol" >&2
    status=1
  # A constant table of pointers lies in .data.rel.ro, written only by the
  # loader's relocations: nm calls it data, but nothing can change it.
  done < <(nm -C --defined-only -f sysv "$archive" 2>/dev/null |
           awk -F'|' '$3 ~ /^ *[bBdD] *$/ && $7 !~ /^\.data\.rel\.ro/ { sub(/ +$/, "", $1); print $1 }' |
           grep -v -E '^(guard variable|typeinfo|vtable|VTT|construction vtable)' |
           grep -v -E '^__' | sort -u)
done

# Each struct that state/ declares for the whole program is reset by
# assigning a fresh one, so that a member added later cannot be missed.
while read -r type name; do
  grep -qE "(^|[^.[:alnum:]_])$name = $type\{\};" state/*.cpp ||
    { echo "check-state: state/ never assigns $name a fresh $type" >&2; status=1; }
done < <(sed -nE 's/^extern ([A-Z][[:alnum:]_]*) ([[:alnum:]_]+);.*/\1 \2/p' state/*.h)
exit $status
