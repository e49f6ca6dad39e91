#!/usr/bin/env python3
"""Pictures of any size: canny-edge against `vips canny` on gigapixel files.
Run by `bench/run huge [PICTURES] [THREADS]`; by hand:

    PYTHONPATH=build-bench/python /usr/bin/python3 bench/huge.py build-bench [PICTURES] [THREADS]

PICTURES is a comma-separated list of (default: all but the last)
  320mp.png  20000 x 16000 PNG, written out as PNG
  1gp.png    40000 x 25000 PNG, written out as PNG
  1gp-unfiltered.png  the same with its rows unfiltered, as PNG
  1gp.tif    65536 x 16384 TIFF, written out as TIFF
  4gp.tif    65536 x 65536 TIFF (BigTIFF), written out as TIFF
  4gp-tiled.tif  the same in tiles of 512 x 512, as TIFF
and THREADS (default every core) the threads of both programs: canny-edge
--threads N, vips --vips-concurrency=N. vips writes its map as a PNG with
canny-edge's settings, no row filters and zlib's fastest level (its default
filters took a third longer on the 1 GP TIFF), 8 bits a pixel, its least;
its TIFF writer would keep canny's float pixels, 4 bytes each.

The pictures are made once by canny-huge-picture, a row at a time, into
HUGE_DIR (default BUILD_DIR/huge), and reused; the maps are written there
too. They are grey (HUGE_KIND=rgb for colour, made under other names):
vips's canny works on every band, so on colour it would do three times the
work of ours, which takes the luminance. Each picture is read once before
its runs, so that both programs find it in the page cache.

For each program: wall time, processor time (user and system), peak
resident memory (the kernel's maximum resident set of the process, wait4),
wall time a pixel, and canny-edge's wall time as a multiple of vips's;
REPEAT (default 2) runs each, the quickest counting.
The 320 MP map is compared with cannyedge.detect over the whole picture,
read back from the PNG by canny-huge-picture --pnm (libspng) in a process
of its own. When canny-edge refuses a picture as too large and has
--max-pixels, it is run again with the limit raised to the picture's
pixels, if the memory such a run took a pixel on the pictures before (8
bytes if none) fits in what the machine has free. A run that fails is
reported beside the figures of those that worked.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

PICTURES = {
    # name: (width, height, what else canny-huge-picture is told)
    "320mp.png": (20000, 16000, []),
    "1gp.png": (40000, 25000, []),
    "1gp-unfiltered.png": (40000, 25000, ["unfiltered"]),
    "1gp.tif": (65536, 16384, []),
    "4gp.tif": (65536, 65536, []),
    "4gp-tiled.tif": (65536, 65536, ["tiled"]),
}
DEFAULT_PICTURES = "320mp.png,1gp.png,1gp-unfiltered.png,1gp.tif,4gp.tif"
# The file sizes a pixel of grey that canny-huge-picture writes (PNG at
# zlib level 1 with libspng's filters; TIFF uncompressed), with room.
BYTES_PER_PIXEL = {"png": 0.6, "tif": 1.0}
PEAK_TARGET_MB = {"320mp.png": 256, "1gp.png": 256, "4gp.tif": 512, "4gp-tiled.tif": 512}
VIPS_RATIO_TARGET = 0.5
# How much more a pixel the largest TIFF may take than the 1 GP one and
# still count as time linear in pixels.
LINEAR_TOLERANCE = 1.15


def fail(message):
    sys.exit("bench/huge: " + message)


def run(command, drain=False):
    """One run: (wall s, cpu s, peak MB, None), or (..., the reason it failed).
    With drain, what the command writes to standard output is read and
    dropped."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE if drain else subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    if drain:
        buffer = bytearray(1 << 20)
        while child.stdout.readinto(buffer):
            pass
        child.stdout.close()
    # wait4 rather than wait, so that the child's usage is ours to read;
    # stderr is small and fits the pipe.
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    error = child.stderr.read().decode(errors="replace").strip()
    child.stderr.close()
    figures = (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024)
    if os.WIFSIGNALED(status):
        return figures + ("killed by %s" % signal.Signals(os.WTERMSIG(status)).name,)
    if status != 0:
        # The reason, without the program and file names that lead it.
        return figures + (error.splitlines()[-1].split(": ", 2)[-1] if error else
                          "exit status %d" % os.waitstatus_to_exitcode(status),)
    return figures + (None,)


def best_of(outcomes):
    """The figures of the quickest run of those that worked, what failed in
    the others (a program that fails now and then has a fault, which its
    figures must not hide), and whether any worked."""
    worked = [o for o in outcomes if o[3] is None]
    failed = [o[3] for o in outcomes if o[3] is not None]
    note = ""
    if failed:
        note = failed[0] if not worked else "%s in %d of %d runs" % (failed[0], len(failed),
                                                                    len(outcomes))
    best = min(worked, key=lambda o: o[0]) if worked else (0.0, 0.0, 0.0)
    return best[:3], note or None, bool(worked)


def available_memory():
    """What the kernel could give a process without swapping (MemAvailable):
    free memory and the page cache it can drop, which holds our pictures."""
    with open("/proc/meminfo") as meminfo:
        for line in meminfo:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


def warm(path):
    """Reads the file once, so that the runs after find it in the page cache."""
    with open(path, "rb", buffering=0) as file:
        buffer = bytearray(1 << 24)
        while file.readinto(buffer):
            pass


def make(tool, path, width, height, extra, kind):
    if os.path.exists(path):
        return
    stem, ext = path.rsplit(".", 1)
    need = width * height * BYTES_PER_PIXEL[ext] * (3 if kind == "rgb" else 1) + (1 << 30)
    free = shutil.disk_usage(os.path.dirname(path)).free
    if free < need:
        fail("%s needs about %.1f GB of disk, %.1f GB are free" % (path, need / 1e9, free / 1e9))
    print("making %s (%d x %d %s, once) ..." % (os.path.basename(path), width, height, kind),
          end=" ", flush=True)
    start = time.perf_counter()
    # Written under another name first: a run cut short leaves no picture
    # that a later run would take as whole.
    part = "%s.part.%s" % (stem, ext)
    subprocess.run([tool, "%dx%d" % (width, height), part, kind] + extra, check=True)
    os.rename(part, path)
    print("%.0f s, %.2f GB" % (time.perf_counter() - start, os.path.getsize(path) / 1e9))


def read_pnm(tool, path):
    """The rows of a PNG as a numpy array, decoded by canny-huge-picture."""
    import numpy as np

    child = subprocess.Popen([tool, "--pnm", path], stdout=subprocess.PIPE)
    magic = child.stdout.readline().strip()
    width, height = map(int, child.stdout.readline().split())
    child.stdout.readline()
    shape = (height, width) if magic == b"P5" else (height, width, 3)
    pixels = np.empty(shape, np.uint8)
    view = memoryview(pixels).cast("B")
    done = 0
    while done < len(view):
        got = child.stdout.readinto(view[done:])
        if not got:
            break
        done += got
    child.stdout.close()
    if child.wait() != 0 or done != len(view):
        raise RuntimeError("%s could not be read back" % path)
    return pixels


def check(tool, picture, edge_map, threads):
    """Whether canny-edge's map is the one cannyedge.detect makes of the whole picture."""
    import numpy as np

    import cannyedge

    start = time.perf_counter()
    pixels = read_pnm(tool, picture)
    try:
        expected = cannyedge.detect(pixels, threads=threads)
    except (ValueError, MemoryError) as error:
        print("cannyedge.detect refused the picture: %s" % error)
        return
    del pixels
    got = read_pnm(tool, edge_map)
    if got.shape != expected.shape:
        print("differs: map %s, cannyedge.detect %s" % (got.shape, expected.shape))
        return
    wrong = got != expected
    if not wrong.any():
        print("identical to cannyedge.detect (%.0f s)" % (time.perf_counter() - start))
        return
    row, column = np.argwhere(wrong)[0]
    print("differs from cannyedge.detect in %d pixels, the first at row %d, column %d"
          % (np.count_nonzero(wrong), row, column))


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--check":
        check(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
        return
    if not 2 <= len(sys.argv) <= 4:
        fail("usage: bench/huge.py BUILD_DIR [PICTURES] [THREADS]")
    build = sys.argv[1]
    names = (sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else DEFAULT_PICTURES).split(",")
    for name in names:
        if name not in PICTURES:
            fail("unknown picture '%s' (%s)" % (name, ", ".join(PICTURES)))
    threads = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != "all" else os.cpu_count()
    repeat = int(os.environ.get("REPEAT", "2"))
    kind = os.environ.get("HUGE_KIND", "grey")
    if kind not in ("grey", "rgb"):
        fail("HUGE_KIND is grey or rgb, not '%s'" % kind)
    cache = os.path.abspath(os.environ.get("HUGE_DIR", os.path.join(build, "huge")))
    os.makedirs(cache, exist_ok=True)
    ours = os.path.join(build, "tools", "canny-edge")
    maker = os.path.join(build, "bench", "canny-huge-picture")
    help_text = subprocess.run([ours, "--help"], capture_output=True, text=True).stdout
    can_raise_limit = "--max-pixels" in help_text

    paths = {}
    for name in names:
        stem, ext = name.split(".")
        paths[name] = os.path.join(cache, "%s%s.%s" % (stem, "" if kind == "grey" else "-rgb", ext))
        make(maker, paths[name], *PICTURES[name], kind)
    print("pictures in %s: %.2f GB, %.1f GB of disk free" % (
        cache, sum(os.path.getsize(p) for p in paths.values()) / 1e9,
        shutil.disk_usage(cache).free / 1e9))
    print("%s pictures, %d threads, %d cores, best of %d, load average %.1f" % (
        kind, threads, os.cpu_count(), repeat, os.getloadavg()[0]))
    print("%-18s %-13s %-24s %8s %8s %8s %7s %6s  %s" % (
        "picture", "size", "program", "wall-s", "cpu-s", "max-MB", "ns/px", "x vips", "note"))

    results = {}  # (name, program) -> (wall, cpu, peak) of the quickest run, all runs sound
    notes = {}  # (name, program) -> what failed
    verdicts = {}  # name -> what the check of its map found
    whole_bytes_per_pixel = 8.0
    for name in names:
        width, height, _ = PICTURES[name]
        pixels = width * height
        path = paths[name]
        warm(path)
        stem, ext = path.rsplit(".", 1)
        # Named after the picture with its format, so that 1gp.png and
        # 1gp.tif have maps of their own, and no run pays for dropping the
        # pages of another picture's map.
        ours_out = "%s-%s-canny-edge.%s" % (stem, ext, ext)
        vips_out = "%s-%s-vips.png" % (stem, ext)
        for out in (ours_out, vips_out):
            # A run that fails leaves what was there: no map of an earlier
            # session may stand for this one's.
            if os.path.exists(out):
                os.remove(out)
        ours_command = [ours, "--threads", str(threads), path, ours_out]
        outcomes = {"canny-edge": [run(ours_command)]}
        refused = outcomes["canny-edge"][0][3] is not None and \
            "too large" in outcomes["canny-edge"][0][3]
        commands = [] if refused else [("canny-edge", ours_command, False)]
        if refused and can_raise_limit:
            if pixels * whole_bytes_per_pixel < 0.8 * available_memory():
                commands.append(("canny-edge --max-pixels", ours_command[:3] +
                                 ["--max-pixels", str(pixels)] + ours_command[3:], False))
            else:
                outcomes["canny-edge --max-pixels"] = [(0, 0, 0, "not run: would need about %.0f GB"
                                                        % (pixels * whole_bytes_per_pixel / 1e9))]
        if ext == "png":
            commands.append(("libspng decoding alone", [maker, "--pnm", path], True))
        commands.append(("vips canny", ["vips", "--vips-concurrency=%d" % threads, "canny", path,
                                        vips_out + "[compression=1,filter=none]"], False))
        # The programs in turn, round after round, so that a busy spell of
        # the machine falls on each alike; canny-edge's first run is done.
        for round_ in range(repeat):
            for program, command, drain in commands:
                if round_ > 0 or program != "canny-edge":
                    outcomes.setdefault(program, []).append(run(command, drain))
        vips = best_of(outcomes["vips canny"])
        order = ["canny-edge", "canny-edge --max-pixels", "libspng decoding alone", "vips canny"]
        for index, program in enumerate(p for p in order if p in outcomes):
            (wall, cpu, peak), note, worked = best_of(outcomes[program])
            label = name if index == 0 else ""
            size = "%d x %d" % (width, height) if index == 0 else ""
            if note is None:
                results[(name, program)] = (wall, cpu, peak)
            else:
                notes[(name, program)] = note
            if worked:
                versus = "%6.2f" % (wall / vips[0][0]) if vips[2] and program != "vips canny" else ""
                print("%-18s %-13s %-24s %8.2f %8.2f %8.0f %7.2f %6s  %s" % (
                    label, size, program, wall, cpu, peak, wall * 1e9 / pixels, versus,
                    note or ""), flush=True)
            else:
                print("%-18s %-13s %-24s %8s %8s %8s %7s %6s  %s" % (
                    label, size, program, "-", "-", "-", "-", "", note), flush=True)
        if (name, "canny-edge --max-pixels") in results:
            whole_bytes_per_pixel = results[(name, "canny-edge --max-pixels")][2] * 2**20 / pixels
        if name == "320mp.png" and os.path.exists(ours_out):
            # In a process of its own, so that its memory is not ours to
            # carry into the next runs.
            checked = subprocess.run([sys.executable, os.path.abspath(__file__), "--check", maker,
                                      path, ours_out, str(threads)], capture_output=True, text=True)
            verdict = checked.stdout.strip() if checked.returncode == 0 else \
                "not checked: " + (checked.stderr.strip().splitlines() or ["the check failed"])[-1]
            print("%-18s %-13s %-24s %s" % ("", "", "the map", verdict))
            verdicts[name] = verdict

    print("targets (load average %.1f)" % os.getloadavg()[0])

    def ours_of(name):
        return results.get((name, "canny-edge"))

    def why_not(name):
        """Why canny-edge has no figures for the picture."""
        note = notes.get((name, "canny-edge"), "not run")
        raised = results.get((name, "canny-edge --max-pixels"))
        if raised is not None:
            note += "; with --max-pixels %.0f MB" % raised[2]
        elif (name, "canny-edge --max-pixels") in notes:
            note += "; with --max-pixels: " + notes[(name, "canny-edge --max-pixels")]
        return note

    for name, limit in PEAK_TARGET_MB.items():
        if name not in names:
            continue
        figures = ours_of(name)
        if figures is None:
            print("  %-18s peak at most %d MB: not met, %s" % (name, limit, why_not(name)))
        else:
            print("  %-18s peak %.0f MB, at most %d MB: %s" % (
                name, figures[2], limit, "met" if figures[2] <= limit else "not met"))
        if name in verdicts:
            print("  %-18s map %s" % (name, verdicts[name]))
    for name in ("1gp.png", "1gp-unfiltered.png"):
        if name not in names:
            continue
        if ours_of(name) and (name, "vips canny") in results:
            ratio = ours_of(name)[0] / results[(name, "vips canny")][0]
            print("  %-18s wall %.2f x vips canny's, at most %.1f: %s" % (
                name, ratio, VIPS_RATIO_TARGET, "met" if ratio <= VIPS_RATIO_TARGET else "not met"))
        else:
            print("  %-18s wall at most %.1f x vips canny's: not met, %s" % (
                name, VIPS_RATIO_TARGET, why_not(name)))

    def time_a_pixel(name):
        return ours_of(name)[0] / (PICTURES[name][0] * PICTURES[name][1])
    for name in ("4gp.tif", "4gp-tiled.tif"):
        if ours_of("1gp.tif") and ours_of(name):
            ratio = time_a_pixel(name) / time_a_pixel("1gp.tif")
            print("  %-18s %.2f ns a pixel, %.2f x 1gp.tif's, at most %.2f: %s" % (
                name, time_a_pixel(name) * 1e9, ratio, LINEAR_TOLERANCE,
                "linear" if ratio <= LINEAR_TOLERANCE else "not linear"))
    if not can_raise_limit:
        print("  (canny-edge has no --max-pixels yet: pictures over its limit are refused)")


if __name__ == "__main__":
    main()
