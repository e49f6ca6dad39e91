#!/usr/bin/env bash
# Checks that a built libcannyedge exports its API and nothing else: every
# defined dynamic symbol is in namespace cannyedge (or the vtable or typeinfo
# of one of its exception classes, or the symbol version node), and the
# library names itself by its SONAME. Usage: exported-symbols.sh LIBRARY
set -euo pipefail
library=$1

symbols=$(nm -D --defined-only --demangle "$library" | cut -d' ' -f3- | sed 's/@@*CANNYEDGE_1$//')
[ -n "$symbols" ] || { echo "no exported symbols at all"; exit 1; }

foreign=$(grep -v -E '^((typeinfo (name )?for |vtable for )?cannyedge::|CANNYEDGE_1$)' <<<"$symbols" || true)
if [ -n "$foreign" ]; then
    echo "exported symbols outside the API:"
    echo "$foreign"
    exit 1
fi

status=0
for wanted in 'cannyedge::DetectEdges(cannyedge::ImageView const&, unsigned char\*, long, cannyedge::Thresholds const&)' \
              'cannyedge::DetectEdges(cannyedge::ImageView const&, cannyedge::Thresholds const&)' \
              'cannyedge::ReadImage(' 'cannyedge::WriteImage(' 'cannyedge::WriteEdgeMap(' \
              'cannyedge::Version()' \
              'cannyedge::Image::Image(int, int, cannyedge::ChannelOrder)' \
              'typeinfo for cannyedge::Error$' 'typeinfo for cannyedge::FileError$' \
              'typeinfo for cannyedge::FormatError$'; do
    if ! grep -q -E "^${wanted//(/\\(}" <<<"$symbols"; then
        echo "not exported: $wanted"
        status=1
    fi
done

soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
if [ "$soname" != "libcannyedge.so.1" ]; then
    echo "SONAME is '$soname', expected libcannyedge.so.1"
    status=1
fi
exit $status
