# The types of the compiled module, which the package cannyedge re-exports.
import os
from typing import Literal, Union

import numpy as np
import numpy.typing as npt

__version__: str

Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
Order = Literal["rgb", "bgr", "rgba", "bgra", "rgbx", "bgrx", "grey", "gray"]

class FormatError(ValueError):
    """A file holds no picture cannyedge can decode."""

def detect(
    image: npt.NDArray[np.uint8], low: int = 30, high: int = 60, order: Order = "rgb"
) -> npt.NDArray[np.uint8]:
    """The H x W edge map of image: 255 on an edge, 0 elsewhere."""

def read(path: Path) -> npt.NDArray[np.uint8]:
    """The picture in the file at path, H x W x 3 in RGB order."""

def write(path: Path, image: npt.NDArray[np.uint8], order: Order = "rgb") -> None:
    """Writes image (grey, RGB or RGBA, or per order) to path in the format of its extension."""

def _best_pass_seconds(image: npt.NDArray[np.uint8], order: Order = "rgb", repeat: int = 5) -> float: ...
