#!/usr/bin/env bash
# Run inside the throwaway root by scripts/package-test, after the packages
# are installed with apt: checks that each works as installed, with no
# LD_LIBRARY_PATH and nothing of the build.
set -euo pipefail
cd /tmp/check
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The tool: a BMP, and a PNG through the codecs it loads: the edge map
# written as PNG and read back gives what the same map as BMP gives.
canny-edge --version | grep -q '^canny-edge ' || fail "canny-edge --version"
canny-edge shapes.bmp tool.bmp || fail "canny-edge on a BMP"
canny-edge shapes.bmp tool.png && canny-edge tool.png again-png.bmp &&
    canny-edge tool.bmp again-bmp.bmp || fail "canny-edge through PNG"
cmp again-bmp.bmp again-png.bmp || fail "the edge map read back from PNG differs"
man -w canny-edge >/dev/null 2>&1 || [ -f /usr/share/man/man1/canny-edge.1.gz ] ||
    fail "no man page for canny-edge"

# The window ignores its command line: it must load all it links and keep
# running on the offscreen platform until it is stopped.
if ldd /usr/bin/canny-edge-gui | grep 'not found'; then
    fail "canny-edge-gui lacks libraries"
fi
status=0
QT_QPA_PLATFORM=offscreen timeout 3 canny-edge-gui >gui.log 2>&1 || status=$?
[ $status -eq 124 ] || fail "canny-edge-gui ended with status $status: $(cat gui.log)"
[ -f /usr/share/applications/canny-edge.desktop ] || fail "no desktop entry"
[ -f /usr/share/icons/hicolor/scalable/apps/canny-edge.svg ] || fail "no icon"

# The Python module from Debian's python3, as installed.
python3 -c '
import cannyedge
assert cannyedge.__file__.startswith("/usr/lib/python3/dist-packages/"), cannyedge.__file__
cannyedge.write("python.bmp", cannyedge.detect(cannyedge.read("shapes.bmp")))
' || fail "the Python module"
cmp tool.bmp python.bmp || fail "the Python module's edge map differs from canny-edge's"

# A program built with pkg-config's flags alone, and the static library.
# shellcheck disable=SC2046
g++ -std=c++17 pkg-config-check.cpp $(pkg-config --cflags --libs cannyedge) -o shared-check &&
    ./shared-check || fail "the pkg-config program"
g++ -std=c++17 pkg-config-check.cpp $(pkg-config --cflags cannyedge) \
    "$(pkg-config --variable=libdir cannyedge)/libcannyedge.a" $(pkg-config --libs-only-other --static cannyedge) \
    -o static-check && ./static-check || fail "the program on the static library"
if readelf -d static-check | grep -q 'NEEDED.*libcannyedge'; then
    fail "the static program needs the shared library"
fi

[ $failures -eq 0 ] && echo "the packages work as installed: tool, window, Python module, pkg-config"
exit $((failures > 0))
