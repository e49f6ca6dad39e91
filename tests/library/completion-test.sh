#!/usr/bin/env bash
# Drives canny-edge's bash completion as bash does on Tab and checks what it
# offers. Usage: completion-test.sh COMPLETION-SCRIPT
set -uo pipefail
script=$(realpath "$1")
library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
    echo "bash-completion is not installed; skipping"
    exit 77
fi
# shellcheck source=/dev/null
. "$library"
# shellcheck source=/dev/null
. "$script"


folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir pictures out
touch a.bmp b.BMP c.png d.JPG notes.txt pictures/c.bmp ./-dash.bmp

# What completing the words offers, sorted, on one line. The last word is the
# one being completed.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _canny_edge canny-edge "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
expect() {
    local wanted=$1
    shift
    local got
    got=$(offers "$@")
    if [ "$got" != "$wanted" ]; then
        echo "completing '$*': offered '$got', expected '$wanted'"
        failures=$((failures + 1))
    fi
}

expect '--output-dir' canny-edge --out
expect '--help --high' canny-edge --h
expect '-- --format --help --high --jobs --low --max-pixels --output-dir --quiet --threads --version -h -j -o -q' canny-edge -
expect 'pbm pgm png ppm' canny-edge --format p
expect '--high' canny-edge --hi
expect '30 60' canny-edge --low ''
expect '60' canny-edge a.bmp --high=6
expect '--max-pixels' canny-edge --ma
expect '17179869184' canny-edge --max-pixels 1
# Pictures and folders, not other files.
expect '-dash.bmp a.bmp b.BMP c.png d.JPG out pictures' canny-edge ''
expect 'pictures/c.bmp' canny-edge a.bmp pictures/
expect 'out pictures' canny-edge -o ''
expect 'out' canny-edge --output-dir=o
expect 'pictures' canny-edge --output-dir p
# After "--" a leading dash starts a file name.
expect '-dash.bmp' canny-edge -- -
expect '' canny-edge --help ''
jobs=$(offers canny-edge -j '')
[[ " $jobs " == *" 2 "* ]] || { echo "-j offers '$jobs'"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "every completion as expected"
exit $((failures > 0))
