#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: the
# programs, the library and its headers, the CMake package, the pkg-config
# file, the man pages, the completion and the desktop entry and icon. Then
# builds examples/consumer against that prefix alone and holds its edge maps
# to canny-edge's, builds a program with pkg-config's flags, and uninstalls
# with the manifest as the README says. With a Python, also imports the
# installed Python package in a fresh interpreter and holds its edge maps to
# canny-edge's.
# Usage: install-test.sh BUILD-DIR SOURCE-DIR CMAKE CXX GUI(0/1) PYTHON(or none)
#        PYTHON-DIR (under the prefix) CONFIGURED-PREFIX
set -euo pipefail
build=$1 source=$2 cmake=$3 cxx=$4 gui=$5 python=${6:-none} pythonDir=${7:-none}
configuredPrefix=${8:-/usr/local}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Installed into the prefix the build was configured for, the Python package
# lands on that Python's own path: no PYTHONPATH needed.
if [ "$python" != none ]; then
    case $configuredPrefix in
    /usr | /usr/local)
        env -u PYTHONPATH "$python" -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' \
            "$configuredPrefix/$pythonDir" ||
            fail "$configuredPrefix/$pythonDir is not on $python's sys.path"
        ;;
    esac
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cannyedge-install.XXXXXX")
manifest=$build/install_manifest.txt
# The install writes its manifest into the build folder; the one of the
# user's own install is put back afterwards.
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest.before"
restore() {
    if [ -f "$work/manifest.before" ]; then
        cp -p "$work/manifest.before" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$work"
}
trap restore EXIT

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"
cp "$manifest" "$work/manifest"

version=$("$prefix/bin/canny-edge" --version | awk '{ print $2 }')
library=$(find "$prefix" -name libcannyedge.so)
[ -n "$library" ] || { echo "FAIL: no libcannyedge.so installed"; exit 1; }
libdir=${library%/libcannyedge.so}
lib=${libdir#"$prefix"/}
echo "library directory: $lib"

expected=(
    bin/canny-edge
    "$lib"/libcannyedge.so "$lib"/libcannyedge.so.1 "$lib"/libcannyedge.a
    "$lib"/cmake/CannyEdge/CannyEdgeConfig.cmake
    "$lib"/cmake/CannyEdge/CannyEdgeConfigVersion.cmake
    "$lib"/cmake/CannyEdge/CannyEdgeTargets.cmake
    "$lib"/pkgconfig/cannyedge.pc
    include/cannyedge/CannyEdge.h include/cannyedge/Detect.h include/cannyedge/Errors.h
    include/cannyedge/Export.h include/cannyedge/Files.h include/cannyedge/Image.h
    include/cannyedge/Version.h
    share/man/man1/canny-edge.1
    share/bash-completion/completions/canny-edge
    share/zsh/vendor-completions/_canny-edge
    share/fish/vendor_completions.d/canny-edge.fish
)
if [ "$gui" = 1 ]; then
    expected+=(
        bin/canny-edge-gui
        share/applications/canny-edge.desktop
        share/icons/hicolor/scalable/apps/canny-edge.svg
        share/man/man1/canny-edge-gui.1
    )
    for size in 16 24 32 48 64 128 256; do
        expected+=(share/icons/hicolor/${size}x${size}/apps/canny-edge.png)
    done
fi
if [ "$python" != none ]; then
    for file in __init__.py dask.py _cannyedge.pyi py.typed; do
        expected+=("$pythonDir/cannyedge/$file")
    done
    compgen -G "$prefix/$pythonDir/cannyedge/_cannyedge*.so" >/dev/null ||
        fail "not installed: the module $pythonDir/cannyedge/_cannyedge*.so"
fi
for file in "${expected[@]}"; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
ls "$prefix/$lib"/cmake/CannyEdge/CannyEdgeTargets-*.cmake >"$work/ls.txt" 2>&1 ||
    fail "no per-configuration CannyEdgeTargets file"
[ "$(readlink "$prefix/$lib/libcannyedge.so.1")" = "libcannyedge.so.$version" ] ||
    fail "libcannyedge.so.1 does not point at the versioned library"
# Installed programs and libraries find what they load in the prefix, never
# in the build tree.
while read -r object; do
    readelf -d "$object" 2>&1 | grep -E 'R(UN)?PATH' | grep -F "$build" &&
        fail "$object keeps a path into the build tree"
done < <(find "$prefix" -type f \( -perm -u+x -o -name '*.so*' \))

# The installed headers include only each other and the standard library:
# nothing of the program's own layers goes out with them.
while read -r line; do
    [[ $line =~ ^#include\ \<(cannyedge/[A-Za-z]+\.h|[a-z_]+)\>$ ]] ||
        fail "installed header includes something else: $line"
done < <(grep -h '^#include' "$prefix"/include/cannyedge/*.h)
grep -l -E '\bT[A-Z][a-z]+[A-Za-z]*\b' "$prefix"/include/cannyedge/*.h | grep -v Export.h >"$work/tnames.txt" &&
    fail "installed headers name platform classes: $(cat "$work/tnames.txt")"

# Man pages render; the desktop entry is valid.
for page in "$prefix"/share/man/man1/*.1; do
    MANWIDTH=80 MANPAGER=cat man -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
        fail "man -l $page failed: $(cat "$work/man.err")"
    [ -s "$work/man.err" ] && fail "man -l $page warned: $(cat "$work/man.err")"
    grep -q 'SYNOPSIS' "$work/man.txt" || fail "$page has no SYNOPSIS"
done
MANWIDTH=80 MANPAGER=cat man -l "$prefix/share/man/man1/canny-edge.1" >"$work/man.txt" 2>&1
grep -q -- '--output-dir' "$work/man.txt" || fail "the man page does not describe --output-dir"
if [ "$gui" = 1 ]; then
    desktop-file-validate "$prefix/share/applications/canny-edge.desktop" >"$work/desktop.txt" 2>&1 ||
        fail "desktop-file-validate: $(cat "$work/desktop.txt")"
    [ -s "$work/desktop.txt" ] && fail "desktop-file-validate: $(cat "$work/desktop.txt")"
fi

# A project that finds the package in this prefix alone.
"$cmake" -S "$source/examples/consumer" -B "$work/consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/consumer-configure.log" 2>&1 ||
    { cat "$work/consumer-configure.log"; exit 1; }
grep -q "^CannyEdge_DIR:PATH=$prefix/$lib/cmake/CannyEdge$" "$work/consumer/CMakeCache.txt" ||
    fail "the consumer found another CannyEdge: $(grep CannyEdge_DIR "$work/consumer/CMakeCache.txt")"
"$cmake" --build "$work/consumer" >"$work/consumer-build.log" 2>&1 ||
    { cat "$work/consumer-build.log"; exit 1; }
loads=$(ldd "$work/consumer/consumer")
[[ $loads == *"libcannyedge.so.1 => $libdir/libcannyedge.so.1 "* ]] ||
    fail "the consumer does not load the installed library: $loads"
for sample in shapes.bmp scene-rle4.bmp shapes-topdown32.bmp; do
    "$work/consumer/consumer" "$source/samples/$sample" "$work/consumer-$sample" >"$work/run.txt" ||
        { fail "consumer failed on $sample"; continue; }
    "$prefix/bin/canny-edge" "$source/samples/$sample" "$work/tool-$sample"
    cmp "$work/consumer-$sample" "$work/tool-$sample" || fail "the consumer's $sample differs from canny-edge's"
done
# PNG, through the codecs linked into the installed program and library: the
# program writes one, and both read it.
"$prefix/bin/canny-edge" "$source/samples/shapes.bmp" "$work/edges.png" ||
    fail "canny-edge failed to write a PNG"
for reader in tool consumer; do
    program=$prefix/bin/canny-edge
    [ $reader = consumer ] && program=$work/consumer/consumer
    env -u LD_LIBRARY_PATH "$program" "$work/edges.png" "$work/$reader-from-png.bmp" >"$work/run.txt" ||
        fail "the $reader failed to read a PNG"
done
cmp "$work/tool-from-png.bmp" "$work/consumer-from-png.bmp" ||
    fail "the consumer's edge map of a PNG differs from canny-edge's"

"$work/consumer/consumer" "$work/none.bmp" "$work/out.bmp" 2>"$work/err.txt" && fail "consumer read a missing file"
grep -q 'No such file or directory' "$work/err.txt" || fail "consumer's error: $(cat "$work/err.txt")"

# The same project on the static library: the program holds the library
# itself and gives the same edge maps.
"$cmake" -S "$source/examples/consumer" -B "$work/static-consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_STATIC=ON \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/static-consumer.log" 2>&1 &&
    "$cmake" --build "$work/static-consumer" >>"$work/static-consumer.log" 2>&1 ||
    { cat "$work/static-consumer.log"; exit 1; }
readelf -d "$work/static-consumer/consumer" | grep -q 'NEEDED.*libcannyedge' &&
    fail "the static consumer needs the shared library"
for sample in shapes.bmp scene-rle4.bmp; do
    env -u LD_LIBRARY_PATH "$work/static-consumer/consumer" "$source/samples/$sample" \
        "$work/static-$sample" >"$work/run.txt" || { fail "static consumer failed on $sample"; continue; }
    cmp "$work/static-$sample" "$work/tool-$sample" || fail "the static consumer's $sample differs"
done

# The installed Python package alone, in an interpreter that sees nothing of
# the build, loads the installed library and gives canny-edge's edge maps.
if [ "$python" != none ]; then
    for module in "$prefix/$pythonDir"/cannyedge/_cannyedge*.so; do
        loads=$(env -u LD_LIBRARY_PATH ldd "$module")
        # The RPATH is relative to the module, $ORIGIN/../../..
        loaded=$(awk '$1 == "libcannyedge.so.1" { print $3 }' <<<"$loads")
        [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$libdir/libcannyedge.so.1")" ] ||
            fail "the Python module does not load the installed library: $loads"
    done
    for sample in shapes.bmp scene-rle4.bmp shapes-topdown32.bmp from-png.bmp; do
        input=$source/samples/$sample
        [ $sample = from-png.bmp ] && input=$work/edges.png
        (cd "$work" && env -u LD_LIBRARY_PATH PYTHONDONTWRITEBYTECODE=1 \
            PYTHONPATH="$prefix/$pythonDir" "$python" -c '
import sys, cannyedge
assert cannyedge.__file__.startswith(sys.argv[1] + "/"), cannyedge.__file__
cannyedge.write(sys.argv[3], cannyedge.detect(cannyedge.read(sys.argv[2])))
' "$prefix" "$input" "$work/python-$sample") ||
            { fail "the installed Python package failed on $sample"; continue; }
        cmp "$work/python-$sample" "$work/tool-$sample" ||
            fail "the Python package's $sample differs from canny-edge's"
    done
fi

# pkg-config alone gives what a program needs.
export PKG_CONFIG_PATH=$libdir/pkgconfig
version=$(pkg-config --modversion cannyedge)
[ "$version" = "$("$prefix/bin/canny-edge" --version | awk '{ print $2 }')" ] ||
    fail "pkg-config says version $version"
# shellcheck disable=SC2046
"$cxx" -std=c++17 -Wall -Wextra -Werror "$source/examples/consumer/pkg-config-check.cpp" \
    $(pkg-config --cflags --libs cannyedge) -o "$work/pkg-config-check" ||
    fail "a program does not build with pkg-config's flags"
LD_LIBRARY_PATH=$libdir "$work/pkg-config-check" >"$work/run.txt" ||
    fail "the pkg-config program failed: $(cat "$work/run.txt")"

# Uninstalling by the manifest leaves no file behind.
xargs rm -f <"$work/manifest"
left=$(find "$prefix" \( -type f -o -type l \) | head)
[ -z "$left" ] || fail "left after uninstalling: $left"

[ $failures -eq 0 ] && echo "install tree, consumer and pkg-config all as expected"
exit $((failures > 0))
