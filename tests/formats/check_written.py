#!/usr/bin/python3
"""check_written.py FILE EXPECTED.bmp MAX_DIFF MEAN_DIFF [MODE]

Opens FILE with Pillow and compares its grey pixels with those of
EXPECTED.bmp: every pixel within MAX_DIFF levels and the mean difference at
most MEAN_DIFF. With MODE, Pillow must also see the file in that mode ("1",
"L"). Exit 0 when they agree, 1 with the reason when not.
"""
import sys

from PIL import Image


def main():
    path, expected_path, max_diff, mean_diff = sys.argv[1:5]
    mode = sys.argv[5] if len(sys.argv) > 5 else None
    image = Image.open(path)
    image.load()
    if mode is not None and image.mode != mode:
        sys.exit(f"{path}: Pillow reads mode {image.mode}, not {mode}")
    got = image.convert("L")
    want = Image.open(expected_path).convert("L")
    if got.size != want.size:
        sys.exit(f"{path}: size {got.size}, expected {want.size}")
    diffs = [abs(a - b) for a, b in zip(got.getdata(), want.getdata())]
    worst = max(diffs)
    mean = sum(diffs) / len(diffs)
    if worst > int(max_diff) or mean > float(mean_diff):
        sys.exit(f"{path}: largest difference {worst}, mean {mean:.3f}")


if __name__ == "__main__":
    main()
