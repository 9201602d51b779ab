#!/usr/bin/env bash
# Fails when a library uses one that README's drawing of the layers (the
# first drawing under "## Layout") does not put below it: by an include in
# its sources or by a link in its CMakeLists.txt (read whole, so a link list
# may run over several lines). A library is a folder whose CMakeLists.txt
# has add_library(vdoc_FOLDER ...); each row of the drawing is one layer,
# and a library may use only those of the rows under its own. It also fails
# when a library includes a folder it does not link, and when the drawing
# and the libraries do not name the same folders.
# Usage: check-layers.sh [TREE]   (default: the tree this script is in)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

status=0
fail() { echo "check-layers: $*" >&2; status=1; }

declare -A is_lib row
for file in */CMakeLists.txt; do
  lib=${file%/CMakeLists.txt}
  grep -q "add_library(vdoc_$lib[[:space:])]" "$file" && is_lib[$lib]=1
done

# Row 1 is the top of the drawing.
while read -r folder n; do row[$folder]=$n; done < <(
  awk '/^## Layout/ { in_layout = 1; next }
       /^## / { in_layout = 0 }
       in_layout && /^```/ { if (open) exit; open = 1; next }
       open && NF { n++; for (i = 1; i <= NF; i++) print $i, n }' README.md)
[ ${#row[@]} -gt 0 ] || { echo "check-layers: README.md has no drawing of the layers under \"## Layout\"" >&2; exit 1; }

for lib in "${!is_lib[@]}"; do
  [ -n "${row[$lib]:-}" ] || fail "$lib/ is a library that README's drawing of the layers leaves out"
done
for folder in "${!row[@]}"; do
  [ -n "${is_lib[$folder]:-}" ] || fail "README's drawing of the layers names $folder/, which is no library"
done
[ $status -eq 0 ] || exit $status

# upper may use lower only when the drawing puts lower in a row below.
below() { [ "${row[$2]}" -gt "${row[$1]}" ]; }

uses=0
for lib in $(printf '%s\n' "${!is_lib[@]}" | sort); do
  # Every vdoc_* library the CMakeLists.txt links, read whole, comments left out.
  declare -A linked=()
  for used in $(sed 's/#.*//' "$lib/CMakeLists.txt" | tr '\n' ' ' | grep -o 'target_link_libraries([^)]*)' |
                grep -o 'vdoc_[a-z_0-9]*' | sed 's/^vdoc_//' | sort -u); do
    [ "$used" != "$lib" ] && [ -n "${is_lib[$used]:-}" ] || continue
    linked[$used]=1
    uses=$((uses + 1))
    below "$lib" "$used" || fail "vdoc_$lib links vdoc_$used, which README's drawing does not put below $lib/"
  done
  while IFS=: read -r file used; do
    [ "$used" != "$lib" ] && [ -n "${is_lib[$used]:-}" ] || continue
    uses=$((uses + 1))
    if ! below "$lib" "$used"; then
      fail "$file includes $used/, which README's drawing does not put below $lib/"
    elif [ -z "${linked[$used]:-}" ]; then
      fail "$file includes $used/ but vdoc_$lib does not link vdoc_$used"
    fi
  done < <(grep -rEo --include='*.cpp' --include='*.h' --include='*.in' \
             '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z_0-9]+/' "$lib" |
           sed -E 's/:.*["<]/:/; s|/$||' | sort -u)
  unset linked
done
[ $status -eq 0 ] && echo "check-layers: ${#is_lib[@]} libraries, $uses uses, each downward as README draws"
exit $status
