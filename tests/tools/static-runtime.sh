#!/usr/bin/env bash
# Checks that canny-edge carries its own C++ runtime: it needs neither
# libstdc++ nor libgcc_s, and exports none of the runtime's symbols, so that
# the codec module's shared runtime binds to its own copies and not to the
# program's. Usage: static-runtime.sh PROGRAM
set -euo pipefail
program=$1

needed=$(readelf -d "$program" | awk '/\(NEEDED\)/ { print $NF }')
if grep -E 'libstdc\+\+|libgcc_s' <<<"$needed"; then
    echo "canny-edge needs the shared C++ runtime"
    exit 1
fi
exported=$(nm -D --defined-only "$program" | awk '{ print $3 }')
if grep -E '^(_Z|__cxa_|__gxx_|_Unwind_)' <<<"$exported"; then
    echo "canny-edge exports C++ runtime symbols"
    exit 1
fi
