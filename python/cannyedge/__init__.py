"""Canny-style edge detection over numpy arrays, reproducible to the bit.

    import cannyedge

    picture = cannyedge.read("in.bmp")          # H x W x 3 uint8, RGB
    edges = cannyedge.detect(picture)            # H x W uint8, 0 or 255
    cannyedge.write("edges.bmp", edges)

detect takes grey, RGB, BGR (order="bgr", OpenCV's arrays) and 4-channel
arrays, reads C-contiguous arrays where they lie and releases the GIL while
the pass runs. Its result equals canny-edge's on the same picture, bit for
bit, on every machine.

Errors: ValueError for an array or an order detect cannot take,
FileNotFoundError, PermissionError and the other OSError subclasses for files,
cannyedge.FormatError (a ValueError) for a file that holds no picture.

cannyedge.dask maps the detector over a folder of pictures on a
dask.distributed cluster.
"""

from ._cannyedge import FormatError, __version__, detect, read, write

__all__ = ["FormatError", "__version__", "detect", "read", "write"]
