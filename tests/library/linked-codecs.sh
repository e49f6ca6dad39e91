#!/usr/bin/env bash
# Checks that the codec libraries are linked in, and that nothing loads code
# at run time: each object needs libspng, libjpeg, libtiff and libwebp
# itself, and none calls dlopen. Read from the objects' own headers,
# as ldd shows them but without running the loader, so that it works on
# objects built for another processor too. Usage: linked-codecs.sh OBJECT...
set -euo pipefail
status=0
for object in "$@"; do
    needed=$(readelf -d "$object" | awk '/\(NEEDED\)/ { print $NF }')
    for codec in libspng libjpeg libtiff libwebp; do
        if ! grep -q "^\[$codec\.so" <<<"$needed"; then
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
