#!/usr/bin/env bash
# Checks that the codec module exports its entry point alone, under its
# symbol version: the codecs and the platform layer linked into it stay
# local, so none of them binds to a program's own copy. Usage:
# codec-module-symbols.sh MODULE
set -euo pipefail
module=$1

symbols=$(nm -D --defined-only "$module" | awk '{ print $3 }' | sort)
expected=$'CANNYEDGE_CODECS_2\nCannyEdgeCodecs@@CANNYEDGE_CODECS_2'
if [ "$symbols" != "$expected" ]; then
    echo "the module exports:"
    echo "$symbols"
    exit 1
fi
