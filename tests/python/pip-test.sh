#!/usr/bin/env bash
# The Python package as pip and build make it, offline, in a copy of the
# source tree with no build in it: `pip install .` into a venv that sees
# Debian's packages, then a wheel from `python3 -m build`, installed for a
# user, and an sdist that holds what building needs. Each installed package is imported away from the source, must load
# the library that came with it (found by $ORIGIN) and give canny-edge's
# edge maps.
# Usage: pip-test.sh SOURCE-DIR PYTHON CANNY-EDGE
set -euo pipefail
source=$1 python=$2 tool=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/cannyedge-pip.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# What a fresh clone holds: no build folders, nothing pip made before.
mkdir "$work/source"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./dist \
    --exclude='*.egg-info' -cf - . | tar -C "$work/source" -xf -
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_ROOT_USER_ACTION=ignore
export PYTHONDONTWRITEBYTECODE=1 CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
unset PYTHONPATH LD_LIBRARY_PATH

samples=(shapes.bmp scene-rle4.bmp)
for sample in "${samples[@]}"; do
    "$tool" "$source/samples/$sample" "$work/tool-$sample"
done
# check NAME PYTHON [ENV...]: the package that PYTHON imports lies in the
# installed folder, its library beside it, and gives canny-edge's maps.
check() {
    local name=$1 interpreter=$2
    shift 2
    mkdir -p "$work/run-$name"
    (cd "$work/run-$name" && env "$@" "$interpreter" -c '
import os, sys, cannyedge
folder = os.path.dirname(cannyedge.__file__)
assert not folder.startswith(sys.argv[1]), "imported from the source: " + folder
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "libcannyedge.so" in line}
assert loaded == {os.path.join(folder, "libcannyedge.so.1")}, loaded
for name in sys.argv[2:]:
    picture = cannyedge.read(os.path.join(sys.argv[1], "samples", name))
    cannyedge.write("python-" + name, cannyedge.detect(picture))
print(folder)
' "$work/source" "${samples[@]}") >"$work/$name.txt" 2>&1 ||
        { fail "$name: $(cat "$work/$name.txt")"; return; }
    for sample in "${samples[@]}"; do
        cmp "$work/run-$name/python-$sample" "$work/tool-$sample" ||
            fail "$name: the edge map of $sample differs from canny-edge's"
    done
}

# pip install . into a venv, building with Debian's setuptools and pybind11.
"$python" -m venv --system-site-packages "$work/venv"
(cd "$work/source" && "$work/venv/bin/python" -m pip install -q --no-build-isolation .) \
    >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; exit 1; }
check venv "$work/venv/bin/python"
site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
compgen -G "$site/cannyedge/_cannyedge*.so" >/dev/null || fail "venv: no module in $site/cannyedge"

# A wheel, in the same tree, so it reuses the CMake build pip made (in
# build-python/), as in a user's own tree: the module and its library inside,
# each finding the other by $ORIGIN and never by a path of the build.
(cd "$work/source" && "$python" -m build --wheel --no-isolation --outdir "$work/dist") \
    >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
wheels=("$work"/dist/cannyedge-*.whl)
[ ${#wheels[@]} -eq 1 ] && [ -f "${wheels[0]}" ] || { echo "FAIL: no wheel: ${wheels[*]}"; exit 1; }
version=$("$tool" --version | awk '{ print $2 }')
[[ ${wheels[0]##*/} == cannyedge-"$version"-* ]] || fail "the wheel's version is not $version: ${wheels[0]}"
mkdir "$work/wheel" && (cd "$work/wheel" && "$python" -m zipfile -e "${wheels[0]}" .)
for object in "$work"/wheel/cannyedge/_cannyedge*.so "$work/wheel/cannyedge/libcannyedge.so.1"; do
    [ -f "$object" ] || { fail "not in the wheel: ${object#"$work"/wheel/}"; continue; }
    runpath=$(readelf -d "$object" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]$/\2/p')
    [ "$runpath" = '$ORIGIN' ] || fail "${object##*/} has RUNPATH '$runpath', not \$ORIGIN"
done

# An sdist holds what building the package again needs: CMake configures
# from it alone, with no source file missing (building would repeat the
# wheel's build).
(cd "$work/source" && "$python" -m build --sdist --no-isolation --outdir "$work/dist") \
    >"$work/sdist.log" 2>&1 || { cat "$work/sdist.log"; exit 1; }
mkdir "$work/sdist" && tar -C "$work/sdist" -xzf "$work"/dist/cannyedge-*.tar.gz
cmake -S "$work"/sdist/cannyedge-* -B "$work/sdist-build" -DCANNY_PYTHON_WHEEL=ON \
    -DPython3_EXECUTABLE="$python" >"$work/sdist-configure.log" 2>&1 ||
    fail "the sdist does not configure: $(grep -A3 'Error' "$work/sdist-configure.log" | head -n 8)"

# Installed for a user (a user folder of its own here), with Debian's
# python3: pip asks for --break-system-packages to write outside a venv.
export PYTHONUSERBASE=$work/user
"$python" -m pip install -q --user --break-system-packages "${wheels[0]}" >"$work/user.log" 2>&1 ||
    { cat "$work/user.log"; exit 1; }
check user "$python" PYTHONUSERBASE="$PYTHONUSERBASE"
compgen -G "$work/user/lib/python3*/site-packages/cannyedge/_cannyedge*.so" >/dev/null ||
    fail "user: no module under $work/user"

[ $failures -eq 0 ] && echo "pip install ., a wheel, a user install and an sdist all as expected"
exit $((failures > 0))
