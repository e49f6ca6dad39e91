#!/usr/bin/env bash
# Run inside the throwaway root by scripts/package-test: checks that what is
# installed under PREFIX works as installed, with no LD_LIBRARY_PATH and
# nothing of the build: the tool, the window, the Python module (found in
# PYTHON-DIR) and programs built with pkg-config on the shared and the
# static library.
# Usage: package-check.sh PREFIX PYTHON-DIR    (/usr for the packages,
#        /usr/local for `cmake --install`)
set -euo pipefail
prefix=$1 pythonDir=$2
cd /tmp/check
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
tool=$prefix/bin/canny-edge

# The tool: a BMP, and a PNG: the edge map written as PNG and read back
# gives what the same map as BMP gives.
[ "$(command -v canny-edge)" = "$tool" ] || fail "canny-edge is not $tool on PATH"
"$tool" --version | grep -q '^canny-edge ' || fail "canny-edge --version"
"$tool" shapes.bmp tool.bmp || fail "canny-edge on a BMP"
"$tool" shapes.bmp tool.png && "$tool" tool.png again-png.bmp &&
    "$tool" tool.bmp again-bmp.bmp || fail "canny-edge through PNG"
cmp again-bmp.bmp again-png.bmp || fail "the edge map read back from PNG differs"
[ -f "$prefix/share/man/man1/canny-edge.1.gz" ] || [ -f "$prefix/share/man/man1/canny-edge.1" ] ||
    fail "no man page for canny-edge"

# The window ignores its command line: it must load all it links and keep
# running on the offscreen platform until it is stopped.
if ldd "$prefix/bin/canny-edge-gui" | grep 'not found'; then
    fail "canny-edge-gui lacks libraries"
fi
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/canny-edge-gui" >gui.log 2>&1 || status=$?
[ $status -eq 124 ] || fail "canny-edge-gui ended with status $status: $(cat gui.log)"
[ -f "$prefix/share/applications/canny-edge.desktop" ] || fail "no desktop entry"
[ -f "$prefix/share/icons/hicolor/scalable/apps/canny-edge.svg" ] || fail "no icon"

# The Python module from Debian's python3, with no PYTHONPATH.
python3 -c '
import sys, cannyedge
assert cannyedge.__file__.startswith(sys.argv[1] + "/cannyedge/"), cannyedge.__file__
cannyedge.write("python.bmp", cannyedge.detect(cannyedge.read("shapes.bmp")))
' "$pythonDir" || fail "the Python module"
cmp tool.bmp python.bmp || fail "the Python module's edge map differs from canny-edge's"

# Programs built with pkg-config's flags alone, on the shared library and on
# the static one.
[ "$(realpath "$(pkg-config --variable=includedir cannyedge)")" = "$prefix/include" ] ||
    fail "pkg-config finds another cannyedge: $(pkg-config --variable=includedir cannyedge)"
# shellcheck disable=SC2046
g++ -std=c++17 pkg-config-check.cpp $(pkg-config --cflags --libs cannyedge) -o shared-check &&
    ./shared-check || fail "the pkg-config program"
loaded=$(ldd shared-check | awk '$1 == "libcannyedge.so.1" { print $3 }')
[[ $(realpath "${loaded:-none}") == "$prefix"/lib/* ]] ||
    fail "the pkg-config program loads another library: ${loaded:-none}"
# The archive in place of -lcannyedge, with what pkg-config --static adds
# for it (the codec libraries).
staticLibs=()
for flag in $(pkg-config --static --libs cannyedge); do
    [ "$flag" = -lcannyedge ] || staticLibs+=("$flag")
done
# shellcheck disable=SC2046
g++ -std=c++17 pkg-config-check.cpp $(pkg-config --cflags cannyedge) \
    "$(pkg-config --variable=libdir cannyedge)/libcannyedge.a" "${staticLibs[@]}" -o static-check &&
    ./static-check || fail "the program on the static library"
if readelf -d static-check | grep -q 'NEEDED.*libcannyedge'; then
    fail "the static program needs the shared library"
fi

[ $failures -eq 0 ] && echo "$prefix works as installed: tool, window, Python module, pkg-config"
exit $((failures > 0))
