#!/usr/bin/python3
"""Feeds PPM frames to a command through a pipe and times the PGM maps it
writes back through another, as a video pipeline would.

    frames_driver.py FRAMES.ppm COUNT RATE -- COMMAND...

FRAMES.ppm holds binary PPM frames one after another; COUNT frames are
written, going round them again as often as needed. RATE 0 writes them as
fast as the command takes them, for its frame rate; RATE 60 offers frame i at
i / 60 s, as a camera would, for each map's latency: from the moment its
frame is offered to the moment its map's last byte is in. Prints one line:
frames, frames a second, the command's processor time a frame (user and
system, all its threads), and the latency's median, 99th percentile and
largest in milliseconds, then the first map's (which waits for the command
to start) and the largest of the others.
"""
import os
import subprocess
import sys
import threading
import time


def split_frames(data):
    """The frames of a stream of binary PPM pictures (P6, 8 bits)."""
    frames = []
    at = 0
    while at < len(data):
        fields = []
        end = at
        while len(fields) < 4:
            while data[end] in b" \t\r\n":
                end += 1
            start = end
            while data[end] not in b" \t\r\n":
                end += 1
            fields.append(data[start:end])
        end += 1  # the one blank before the samples
        if fields[0] != b"P6" or int(fields[3]) != 255:
            sys.exit("not a stream of 8-bit binary PPM frames")
        size = end - at + int(fields[1]) * int(fields[2]) * 3
        frames.append(memoryview(data)[at:at + size])
        at += size
    return frames


def read_exactly(stream, view):
    done = 0
    while done < len(view):
        got = stream.readinto(view[done:])
        if not got:
            return done
        done += got
    return done


def map_size(header):
    """The bytes of one binary PGM map, from its first bytes."""
    fields = header.split(maxsplit=4)
    if fields[0] != b"P5":
        sys.exit("the command's output is not binary PGM: %r" % header[:16])
    width, height = int(fields[1]), int(fields[2])
    header_size = len(b" ".join(fields[:4])) + 1
    return header_size + width * height


def main():
    frames_file, count, rate = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    command = sys.argv[sys.argv.index("--") + 1:]
    with open(frames_file, "rb") as f:
        data = f.read()
    frames = split_frames(data)
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    offered = [0.0] * count
    done = [0.0] * count

    def feed():
        start = time.perf_counter()
        try:
            for i in range(count):
                if rate > 0:
                    delay = start + i / rate - time.perf_counter()
                    if delay > 0:
                        time.sleep(delay)
                offered[i] = time.perf_counter()
                frame = frames[i % len(frames)]
                written = 0
                while written < len(frame):
                    written += os.write(process.stdin.fileno(), frame[written:])
        except BrokenPipeError:
            pass
        process.stdin.close()

    feeder = threading.Thread(target=feed)
    feeder.start()
    out = process.stdout
    header = bytearray(64)
    got = read_exactly(out, memoryview(header))
    if got < len(header):
        sys.exit("the command wrote no map")
    size = map_size(bytes(header))
    buffer = bytearray(size)
    view = memoryview(buffer)
    view[:len(header)] = header
    maps = 0
    first = len(header)
    while maps < count:
        if read_exactly(out, view[first:]) < size - first:
            break
        done[maps] = time.perf_counter()
        maps += 1
        first = 0
    rest = out.read()
    feeder.join()
    _, status, usage = os.wait4(process.pid, 0)
    status = os.waitstatus_to_exitcode(status)
    if status != 0 or maps != count or rest:
        sys.exit("%d maps of %d frames, status %d, %d bytes more" % (maps, count, status, len(rest)))
    seconds = done[-1] - offered[0]
    # Processor time, the command's own, which a shared machine's other
    # work leaves as it is, unlike the wall clock.
    cpu = (usage.ru_utime + usage.ru_stime) * 1000 / count
    line = "frames %d  fps %.1f  cpu ms/frame %.2f" % (count, count / seconds, cpu)
    if rate > 0:
        each = [(d - o) * 1000 for d, o in zip(done, offered)]
        latency = sorted(each)
        # The first frame is offered as the command starts, so its map waits
        # for the program to load too: said apart, and the slowest after it.
        line += "  latency ms median %.1f p99 %.1f max %.1f (first %.1f, max after it %.1f)" % (
            latency[len(latency) // 2], latency[min(len(latency) - 1, int(len(latency) * 0.99))],
            latency[-1], each[0], max(each[1:], default=each[0]))
    print(line)


if __name__ == "__main__":
    main()
