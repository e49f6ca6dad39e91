"""Canny-style edge detection over numpy arrays, reproducible to the bit.

    import cannyedge

    picture = cannyedge.read("in.bmp")          # H x W x 3 uint8, RGB
    edges = cannyedge.detect(picture)            # H x W uint8, 0 or 255
    cannyedge.write("edges.bmp", edges)

detect takes grey, RGB, BGR (order="bgr", OpenCV's arrays) and 4-channel
arrays of uint8, uint16, float in [0, 1] or bool, reads uint8 arrays of
packed pixels where they lie and releases the GIL while the pass runs. Its
result equals canny-edge's on the same picture, bit for bit, on every
machine.

Errors: TypeError for an argument of the wrong type, ValueError for an array
or a value detect cannot take, FileNotFoundError, PermissionError and the
other OSError subclasses for files, cannyedge.FormatError (a ValueError) for a
file that holds no picture. Each says in one line what was expected and what
was given.

cannyedge.dask maps the detector over a folder of pictures on a
dask.distributed cluster.
"""

from __future__ import annotations

import os
from typing import Optional, Union

import numpy as np

from . import _cannyedge
from ._cannyedge import FormatError, __version__

__all__ = ["FormatError", "__version__", "detect", "detect_file", "read", "write"]

Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def detect(image: np.ndarray, low: int = 30, high: int = 60, order: str = "rgb", *,
           out: Optional[np.ndarray] = None, threads: Optional[int] = None) -> np.ndarray:
    """Finds the edges in image and returns its edge map: H x W uint8, 255 on
    an edge and 0 elsewhere, the same bit for bit as canny-edge's on the same
    picture, on every machine.

    image is an array of H x W (grey), H x W x 1, H x W x 3 or H x W x 4,
    of any size memory holds (the pass takes about 2.5 bytes a pixel besides
    image and out; H and W below 2^31). Its samples are taken as the picture
    readers take a file's:

    - uint8 as they are;
    - uint16 as round(v * 255 / 65535), as 16-bit PNG, TIFF and PNM samples;
    - float32 and float64 in [0, 1] (scikit-image's pictures) as
      round(v * 255), ties to even as numpy.rint; any value outside [0, 1],
      NaN among them, is refused;
    - bool (a mask) as 0 for False and 255 for True.

    order names the channels: "rgb" (the default: RGB, or RGBA with 4
    channels), "bgr" (OpenCV's arrays: BGR, or BGRA with 4), "rgba", "bgra",
    "rgbx", "bgrx", "grey". A fourth channel is never looked at. A uint8
    array whose rows are packed pixels is read where it lies, whatever the
    distance between rows (slices of rows, numpy.flipud); other arrays are
    first copied.

    A trace of edge pixels starts at a gradient magnitude above high and goes
    on above low, 0 <= low <= high. Magnitudes run from 0 to about 1442.5
    (255 * 4 * sqrt(2)); cv2.Canny with L2gradient=True over the same
    smoothed grey picture finds the same magnitudes, so its thresholds are
    these (see canny-edge(1)).

    out, when given, receives the edge map and is returned: an H x W
    writeable uint8 array whose columns are adjacent (strides[1] == 1) and
    whose rows may lie any distance apart, as in a C-contiguous array or a
    slice of rows of a larger one. It must not share memory with image.

    threads is how many threads the pass runs on: None, the default, for
    every core; 1 for the calling thread alone. The map is the same at every
    count. The threads are one pool for the whole process, so passes run from
    many Python threads (or Dask workers in one process) share the cores
    rather than each taking them all. The GIL is released while the pass
    runs, so threads run passes side by side.

    Raises TypeError when image or out is no numpy array, low or high no
    int, order no str, threads neither None nor an int; ValueError for
    another dtype, shape or order, a float outside [0, 1], thresholds out of
    order, threads below 1, or an out that does not fit;
    MemoryError.
    """
    return _cannyedge.detect(image, low, high, order, out, threads)


def read(path: Path, max_pixels: Optional[int] = None) -> np.ndarray:
    """Reads the picture in the file at path (str, bytes or os.PathLike) and
    returns it as a new H x W x 3 uint8 array in RGB order. Reads every format
    canny-edge reads, told by the content: BMP, PNG, JPEG, TIFF, WebP, PBM,
    PGM and PPM, from a regular file, a FIFO or a device, as canny-edge does.

    max_pixels is the most pixels (H x W) the picture may have, checked
    against the size the file declares before anything of that size is read:
    None, the default, for 2^28 (268435456; the array takes 3 bytes a pixel),
    or an int from 1 up. A picture read whole (WebP, an interlaced PNG, a
    rotated JPEG or TIFF, a bottom-up BMP from a pipe) has at most 2^28
    pixels whatever is asked; the others are read a few rows at a time
    straight into the array.

    Raises FileNotFoundError, PermissionError, IsADirectoryError or another
    OSError when the file cannot be read, cannyedge.FormatError (a ValueError)
    when it holds no picture cannyedge can decode or one above max_pixels,
    TypeError for a max_pixels neither None nor an int, ValueError for one
    below 1, and MemoryError.
    """
    return _cannyedge.read(path, max_pixels)


def write(path: Path, image: np.ndarray, order: str = "rgb") -> None:
    """Writes image (the arrays and orders detect takes: an edge map, a grey,
    RGB or RGBA picture) to the file at path in the format its extension
    names, as canny-edge writes: .bmp (or none) a 24-bit BMP and .ppm, .webp
    every colour; .pgm, .jpg grey; .png, .tif, .pbm one bit a pixel, exact
    for an edge map.

    The file is written as canny-edge writes its output: an existing file is
    replaced as a whole (readers see the old picture or the new one) and
    keeps its permission bits, a symbolic link stays a link to the replaced
    file, a FIFO, socket or character device is written directly, and a
    folder or block device is refused.

    Raises TypeError and ValueError as detect does, ValueError for an empty
    array or an extension that names no format written,
    cannyedge.FormatError when the format cannot hold the picture, and an
    OSError subclass when the file cannot be written (errno ENOTSUP for a
    file that is never written, such as a block device).
    """
    _cannyedge.write(path, image, order)


def detect_file(source: Path, target: Path, low: int = 30, high: int = 60, *,
                threads: Optional[int] = None, max_pixels: Optional[int] = None) -> None:
    """Reads the picture in the file source and writes its edge map to the
    file target, in the format target's extension names: what
    canny-edge SOURCE TARGET does, by the same code, without the picture ever
    becoming an array. source is read as read() reads it and target written
    as write() writes it, except that target is never source itself, by
    whatever name (the same path, a symbolic or hard link to it): that raises
    FileExistsError and leaves source as it was. low, high and threads are
    detect's. A source that holds many PNM, PAM, BMP or PNG pictures one
    after another (video frames) gets a map for each, one after another in
    target, and so does each page of a multi-page TIFF; maps written as TIFF
    are the pages of one file.

    max_pixels is the most pixels a picture of source may have, in every
    format, as canny-edge --max-pixels takes it. None, the default, leaves
    canny-edge's own limits: 2^28 for a picture read whole, 2^34 for one
    read a few rows at a time, which takes no more memory when larger.

    Raises TypeError and ValueError for thresholds and threads as detect
    does, and for max_pixels as read does, ValueError for an extension that
    names no format written, the OSError subclasses and cannyedge.FormatError
    as read and write do, and MemoryError.
    """
    _cannyedge.detect_file(source, target, low, high, threads, max_pixels)
