"""cannyedge.dask over a LocalCluster of two worker processes."""

import os
import shutil

import numpy as np
import pytest

import cannyedge
from conftest import SAMPLES

distributed = pytest.importorskip("distributed")
from cannyedge.dask import detect_folder  # noqa: E402


@pytest.fixture(scope="module")
def client():
    # Worker processes are new interpreters: they find the package the way
    # this one did.
    package_root = os.path.dirname(os.path.dirname(cannyedge.__file__))
    path = os.environ.get("PYTHONPATH", "")
    os.environ["PYTHONPATH"] = package_root + (os.pathsep + path if path else "")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            yield client


@pytest.fixture()
def pictures(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    for name in ["shapes.bmp", "scene-rle4.bmp", "strokes-small.bmp", "fine-detail.bmp"]:
        shutil.copy(SAMPLES / name, folder / name)
    shutil.copy(SAMPLES / "gradients.bmp", folder / "Upper.BMP")
    (folder / "notes.txt").write_text("not a picture")
    (folder / "sub.bmp").mkdir()
    return folder


def test_cluster_equals_a_loop(client, pictures, tmp_path):
    target = tmp_path / "out"
    written = detect_folder(client, str(pictures), str(target))
    names = sorted(["shapes.bmp", "scene-rle4.bmp", "strokes-small.bmp", "fine-detail.bmp",
                    "Upper.BMP"])
    assert written == [str(target / name) for name in names]
    assert sorted(os.listdir(target)) == names
    for name in names:
        expected = cannyedge.detect(cannyedge.read(pictures / name))
        np.testing.assert_array_equal(cannyedge.read(target / name)[..., 0], expected)


def test_a_broken_picture_raises_on_the_client(client, pictures, tmp_path):
    (pictures / "broken.bmp").write_bytes(b"BM broken")
    with pytest.raises(cannyedge.FormatError, match="broken.bmp"):
        detect_folder(client, str(pictures), str(tmp_path / "out"))


def test_the_source_folder_as_target_writes_over_no_picture(client, pictures):
    before = {path.name: path.read_bytes() for path in pictures.iterdir() if path.is_file()}
    with pytest.raises(FileExistsError):
        detect_folder(client, str(pictures), str(pictures))
    after = {path.name: path.read_bytes() for path in pictures.iterdir() if path.is_file()}
    assert after == before
