#!/usr/bin/env python3
"""The pass from Python against OpenCV's and scikit-image's Canny, one thread
each, on the same array. Run by `bench/run python`; by hand:

    PYTHONPATH=build-bench/python:build-bench/bench /usr/bin/python3 bench/python_bench.py PICTURE.bmp

Times (best of --repeat runs, wall clock):
  C++ pass          the library's DetectEdges over the array, timed in C++
  cannyedge.detect  the same from Python: RGB array in, new edge map out
  (bgr)             the same over OpenCV's BGR array
  cv2               cvtColor to grey, GaussianBlur 5 x 5, Canny 30/60 with the
                    L2 gradient, cv2.setNumThreads(1)
  skimage           color.rgb2gray, feature.canny with its defaults (sigma 1)
"""

import argparse
import os
import time

import numpy as np

import canny_pass_timer
import cannyedge


def best_seconds(call, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("pictures", nargs="+", help="BMP files to time on")
    parser.add_argument("--repeat", type=int, default=7, help="runs of each (default 7)")
    parser.add_argument("--skimage-repeat", type=int, default=2,
                        help="runs of scikit-image, slow on large arrays (default 2)")
    parser.add_argument("--no-skimage", action="store_true", help="leave scikit-image out")
    options = parser.parse_args()

    import cv2

    cv2.setNumThreads(1)

    def opencv(bgr):
        grey = cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY)
        return cv2.Canny(cv2.GaussianBlur(grey, (5, 5), 0), 30, 60, L2gradient=True)

    for path in options.pictures:
        rgb = cannyedge.read(path)
        bgr = np.ascontiguousarray(rgb[..., ::-1])
        height, width = rgb.shape[:2]
        print(f"{os.path.basename(path)}: {width} x {height}, "
              f"{width * height / 1e6:.1f} MP, best of {options.repeat}")
        rows = []
        cxx = canny_pass_timer.best_pass_seconds(rgb, repeat=options.repeat)
        rows.append(("C++ pass (library, timed in C++)", cxx))
        rows.append(("cannyedge.detect(rgb)",
                     best_seconds(lambda: cannyedge.detect(rgb), options.repeat)))
        rows.append(("cannyedge.detect(bgr, order='bgr')",
                     best_seconds(lambda: cannyedge.detect(bgr, order="bgr"), options.repeat)))
        rows.append(("cv2 grey + blur + Canny 30/60 L2",
                     best_seconds(lambda: opencv(bgr), options.repeat)))
        if not options.no_skimage:
            from skimage import color, feature

            rows.append(("skimage rgb2gray + feature.canny",
                         best_seconds(lambda: feature.canny(color.rgb2gray(rgb)),
                                      options.skimage_repeat)))
        for name, seconds in rows:
            print(f"  {name:<36} {seconds * 1e3:9.1f} ms  {seconds / cxx:6.2f} x C++ pass")


if __name__ == "__main__":
    main()
