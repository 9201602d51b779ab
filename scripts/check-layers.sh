#!/usr/bin/env bash
# Fails when the libraries depend on each other in a cycle, either by the
# includes of their sources or by the links their CMakeLists.txt declare,
# and when a library includes a folder it does not link.
# A library is a folder whose CMakeLists.txt has add_library(vdoc_NAME ...).
set -euo pipefail
cd "$(dirname "$0")/.."

libs=$(grep -l 'add_library(vdoc_' */CMakeLists.txt | xargs -n1 dirname | sort)
is_lib() { grep -qx "$1" <<<"$libs"; }

includes=() links=() status=0
for lib in $libs; do
  for used in $(grep -ho '^#include "[a-z_0-9]*/' "$lib"/*.cpp "$lib"/*.h 2>/dev/null |
                sed 's/#include "//; s|/$||' | sort -u); do
    [ "$used" = "$lib" ] && continue
    is_lib "$used" || continue
    includes+=("$used $lib")
  done
  linked=$(grep -ho 'target_link_libraries(vdoc_[a-z_0-9]* [^)]*' "$lib/CMakeLists.txt" |
           grep -o 'vdoc_[a-z_0-9]*' | tail -n +2 | sed 's/^vdoc_//' | sort -u || true)
  for used in $linked; do links+=("$used $lib"); done
  for pair in "${includes[@]}"; do
    set -- $pair
    [ "$2" = "$lib" ] || continue
    if ! grep -qx "$1" <<<"$linked"; then
      echo "check-layers: $lib includes $1/ but does not link vdoc_$1" >&2
      status=1
    fi
  done
done

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
check() {  # $1: what the pairs stand for; the rest: "lower upper" pairs
  local what=$1; shift
  if ! printf '%s\n' "$@" | tsort >/dev/null 2>"$tmp"; then
    echo "check-layers: the $what of the libraries form a cycle:" >&2
    # tsort names every loop it breaks; the first one shows the fault.
    awk '/input contains a loop/ { n++; next } n == 1 { sub(/^tsort: /, "  "); print }' \
      "$tmp" >&2
    status=1
  fi
}
check includes "${includes[@]}"
check links "${links[@]}"
[ $status -eq 0 ] && echo "check-layers: $(wc -w <<<"$libs") libraries, no cycle"
exit $status
