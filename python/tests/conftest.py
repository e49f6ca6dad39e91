"""Fixtures of the cannyedge package's tests. CTest runs them with the built
package on PYTHONPATH and names canny-edge and the samples in the
environment: CANNYEDGE_TOOL, CANNYEDGE_SAMPLES."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

import cannyedge

SAMPLES = pathlib.Path(
    os.environ.get("CANNYEDGE_SAMPLES", pathlib.Path(__file__).parents[2] / "samples")
)
SAMPLE_NAMES = sorted(path.name for path in SAMPLES.glob("*.bmp"))


@pytest.fixture(scope="session")
def tool():
    path = os.environ.get("CANNYEDGE_TOOL")
    if not path:
        pytest.skip("CANNYEDGE_TOOL does not name canny-edge")
    return path


@pytest.fixture(scope="session")
def tool_edges(tool, tmp_path_factory):
    """The edge map canny-edge writes for a sample, as an H x W array read
    with Pillow (so the module's reader is not what judges the module)."""
    from PIL import Image

    folder = tmp_path_factory.mktemp("tool")
    made = {}

    def edges(name):
        if name not in made:
            target = folder / name
            subprocess.run([tool, str(SAMPLES / name), str(target)], check=True)
            with Image.open(target) as picture:
                rgb = np.asarray(picture.convert("RGB"))
            assert (rgb == rgb[..., :1]).all(), "canny-edge wrote a colour edge map"
            made[name] = rgb[..., 0].copy()
        return made[name]

    return edges


@pytest.fixture(scope="session")
def colour():
    """A colour picture with edges in every channel: the shapes sample."""
    return cannyedge.read(SAMPLES / "shapes.bmp")
