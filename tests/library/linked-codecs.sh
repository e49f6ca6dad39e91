#!/usr/bin/env bash
# Checks that the codec libraries are linked in, and that nothing loads code
# at run time: each object needs libspng, libturbojpeg, libtiff and libwebp
# (directly, or through libcannyedge), and none calls dlopen. Usage:
# linked-codecs.sh OBJECT...
set -euo pipefail
status=0
for object in "$@"; do
    needed=$(ldd "$object")
    for codec in libspng libturbojpeg libtiff libwebp; do
        if ! grep -q "^[[:space:]]*$codec\.so" <<<"$needed"; then
            echo "$object does not link $codec"
            status=1
        fi
    done
    if nm -D --undefined-only "$object" | grep -E -q '\bdl(v?sym|open|mopen)\b'; then
        echo "$object loads code at run time"
        status=1
    fi
done
exit $status
