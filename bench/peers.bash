# What the scripts that time modtool against the peer programs share; sourced
# after `build` and `name` are set (name for the messages).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
modtool=$build/bin/modtool
corpus=$here/../../shared/corpus/corpus.sh
rate=48000

if [ ! -x "$modtool" ]; then
    echo "$name: no $modtool; build first" >&2
    exit 1
fi

# Skips the whole script when a peer program is missing.
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$name: $tool not installed, skipped"; exit 0; }
    done
}

# CPU seconds (user + system) of one command.
cpu() {
    local t
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
    awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }'
}
