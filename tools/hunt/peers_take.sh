#!/bin/bash
# peers_take.sh FILE...: what the peer programs make of each file, one line
#   FILE <tab> openmpt123's type (- refused) <tab> xmp's module type (- refused)
# Both are asked in the caller's folder, with no terminal and a time limit.
set -u
for f in "$@"; do
    mpt=$(timeout 60 openmpt123 --info "$f" 2>/dev/null </dev/null | sed -n 's/^Type\.*: //p' | head -1)
    xmp=$(timeout 60 xmp --load-only "$f" 2>&1 </dev/null | sed -n 's/^Module type *: //p' | head -1)
    printf '%s\t%s\t%s\n' "$f" "${mpt:--}" "${xmp:--}"
done
