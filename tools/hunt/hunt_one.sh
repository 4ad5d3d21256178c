#!/bin/bash
# hunt_one.sh FILE...: for each file, one line
#   FILE <tab> type modtool info gives it (- none) <tab> archive kind modtool
#   unpack names (- none) <tab> type of what it unpacks to (- none)
# Runs in the caller's folder, which is private to the hunt; MODTOOL names the tool.
set -u
out=$PWD/unpacked.$$
for f in "$@"; do
    type=$(timeout 20 "$MODTOOL" info "$f" 2>/dev/null </dev/null | sed -n 's/^type: //p')
    said=$(timeout 60 "$MODTOOL" unpack "$f" "$out" --hint 1 2>/dev/null </dev/null)
    kind=$(printf '%s\n' "$said" | sed -n 's/^kind: //p')
    inner=-
    if [ -f "$out" ]; then
        if printf '%s\n' "$said" | grep -q '^size: '; then
            inner=$(timeout 20 "$MODTOOL" info "$out" 2>/dev/null </dev/null | sed -n 's/^type: //p')
            [ -n "$inner" ] || inner=-
        fi
        rm -f "$out"
    fi
    [ "$kind" = none ] && kind=-
    printf '%s\t%s\t%s\t%s\n' "$f" "${type:--}" "${kind:--}" "$inner"
done
