# The types of the compiled module, which the package cannyedge wraps.
import os
from typing import Literal, Optional, Union

import numpy as np
import numpy.typing as npt

__version__: str

Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
Order = Literal["rgb", "bgr", "rgba", "bgra", "rgbx", "bgrx", "grey", "gray"]
Picture = npt.NDArray[Union[np.uint8, np.uint16, np.float32, np.float64, np.bool_]]

class FormatError(ValueError):
    """A file holds no picture cannyedge can decode."""

def detect(
    image: Picture,
    low: int,
    high: int,
    order: Order,
    out: Optional[npt.NDArray[np.uint8]],
    threads: Optional[int],
) -> npt.NDArray[np.uint8]: ...
def read(path: Path, max_pixels: Optional[int]) -> npt.NDArray[np.uint8]: ...
def write(path: Path, image: Picture, order: Order) -> None: ...
def detect_file(
    source: Path,
    target: Path,
    low: int,
    high: int,
    threads: Optional[int],
    max_pixels: Optional[int],
) -> None: ...
