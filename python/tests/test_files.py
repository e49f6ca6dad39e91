"""cannyedge.read and cannyedge.write: the library's picture files as arrays,
and their failures as Python's exceptions."""

import errno
import os
import pathlib
import subprocess

import numpy as np
import pytest
from PIL import Image

import cannyedge
from conftest import SAMPLE_NAMES, SAMPLES


# Pillow widens 16-bit channels by shifting, the library by rounding
# v * 255 / max: the samples of other depths read alike in both.
@pytest.mark.parametrize("name", [name for name in SAMPLE_NAMES if name != "gradients.bmp"])
def test_read_gives_rgb_rows_from_the_top(name):
    picture = cannyedge.read(SAMPLES / name)
    assert picture.dtype == np.uint8 and picture.ndim == 3 and picture.shape[2] == 3
    assert picture.flags.c_contiguous and picture.flags.writeable
    with Image.open(SAMPLES / name) as other:
        np.testing.assert_array_equal(picture, np.asarray(other.convert("RGB")))


@pytest.mark.parametrize("kind", [str, pathlib.Path, os.fsencode])
def test_read_takes_every_kind_of_path(kind):
    np.testing.assert_array_equal(cannyedge.read(kind(str(SAMPLES / "shapes.bmp"))),
                                  cannyedge.read(SAMPLES / "shapes.bmp"))


def test_a_file_name_that_is_no_utf8(tmp_path, colour):
    target = os.path.join(os.fsencode(tmp_path), b"caf\xe9.bmp")
    cannyedge.write(target, colour)
    np.testing.assert_array_equal(cannyedge.read(target), colour)
    np.testing.assert_array_equal(cannyedge.read(os.fsdecode(target)), colour)


def random_picture(shape, seed=9):
    return np.random.default_rng(seed).integers(0, 256, shape, dtype=np.uint8)


WRITTEN = {
    "rgb": (lambda p: p, "rgb", lambda p: p),
    "bgr": (lambda p: np.ascontiguousarray(p[..., ::-1]), "bgr", lambda p: p),
    "rgba": (lambda p: np.dstack([p, p[..., :1]]), "rgba", lambda p: p),
    "bgra": (lambda p: np.dstack([p[..., ::-1], p[..., :1]]), "bgra", lambda p: p),
    "upside down view": (lambda p: p[::-1], "rgb", lambda p: p[::-1]),
    "every other column": (lambda p: p[:, ::2], "rgb", lambda p: p[:, ::2]),
    "grey": (lambda p: p[..., 0].copy(), "rgb", lambda p: np.dstack([p[..., 0]] * 3)),
}


@pytest.mark.parametrize("case", WRITTEN, ids=list(WRITTEN))
def test_write_then_read(case, tmp_path):
    make, order, expected = WRITTEN[case]
    picture = random_picture((37, 23, 3))  # odd widths: rows padded in the file
    cannyedge.write(tmp_path / "p.bmp", make(picture), order=order)
    np.testing.assert_array_equal(cannyedge.read(tmp_path / "p.bmp"), expected(picture))


def test_written_edge_map_is_canny_edges_file(tool_edges, tmp_path):
    cannyedge.write(tmp_path / "e.bmp", cannyedge.detect(cannyedge.read(SAMPLES / "shapes.bmp")))
    with Image.open(tmp_path / "e.bmp") as written:
        np.testing.assert_array_equal(np.asarray(written.convert("L")), tool_edges("shapes.bmp"))


def test_write_replaces_a_file(tmp_path):
    target = tmp_path / "p.bmp"
    cannyedge.write(target, random_picture((40, 40, 3), 1))
    cannyedge.write(target, random_picture((5, 6, 3), 2))
    np.testing.assert_array_equal(cannyedge.read(target), random_picture((5, 6, 3), 2))
    assert os.listdir(tmp_path) == ["p.bmp"]


def test_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        cannyedge.read(tmp_path / "none.bmp")
    assert raised.value.errno == errno.ENOENT
    assert raised.value.filename == str(tmp_path / "none.bmp")


def test_folder_is_not_a_picture(tmp_path):
    with pytest.raises(OSError) as raised:
        cannyedge.read(tmp_path)
    assert raised.value.errno == errno.EISDIR
    assert isinstance(raised.value, IsADirectoryError)


def test_write_into_a_missing_folder(tmp_path):
    with pytest.raises(FileNotFoundError):
        cannyedge.write(tmp_path / "no" / "p.bmp", random_picture((4, 4, 3)))


def test_write_over_a_folder(tmp_path):
    (tmp_path / "d").mkdir()
    with pytest.raises(IsADirectoryError):
        cannyedge.write(tmp_path / "d", random_picture((4, 4, 3)))


@pytest.mark.parametrize("content", [b"", b"BM", b"not a picture at all" * 10,
                                     None], ids=["empty", "header cut", "text", "pixels cut"])
def test_no_picture_is_a_format_error(content, tmp_path):
    if content is None:
        content = (SAMPLES / "shapes.bmp").read_bytes()[:-1000]
    (tmp_path / "bad.bmp").write_bytes(content)
    with pytest.raises(cannyedge.FormatError) as raised:
        cannyedge.read(tmp_path / "bad.bmp")
    assert isinstance(raised.value, ValueError)
    assert "bad.bmp" in str(raised.value)


@pytest.mark.parametrize("picture", [np.zeros((0, 4, 3), np.uint8), np.full((4, 4), 2.0),
                                     np.zeros((4, 4, 2), np.uint8)], ids=["empty", "float beyond 1", "2 channels"])
def test_write_refuses_wrong_arrays(picture, tmp_path):
    with pytest.raises(ValueError):
        cannyedge.write(tmp_path / "p.bmp", picture)
    assert not (tmp_path / "p.bmp").exists()


def test_detect_file_writes_canny_edges_file(tool, tmp_path):
    source = SAMPLES / "shapes.bmp"
    subprocess.run([tool, str(source), str(tmp_path / "tool.png")], check=True)
    cannyedge.detect_file(source, tmp_path / "python.png")
    assert (tmp_path / "python.png").read_bytes() == (tmp_path / "tool.png").read_bytes()
    cannyedge.detect_file(os.fsencode(source), str(tmp_path / "low.png"), low=5, high=10)
    low = cannyedge.read(tmp_path / "low.png")
    np.testing.assert_array_equal(low[..., 0], cannyedge.detect(cannyedge.read(source), 5, 10))


def test_detect_file_never_writes_over_its_source(tmp_path):
    source = tmp_path / "in.bmp"
    source.write_bytes((SAMPLES / "shapes.bmp").read_bytes())
    os.link(source, tmp_path / "hard.bmp")
    os.symlink("in.bmp", tmp_path / "soft.bmp")
    for target in [source, tmp_path / "hard.bmp", tmp_path / "soft.bmp"]:
        with pytest.raises(FileExistsError) as raised:
            cannyedge.detect_file(source, target)
        assert raised.value.filename == str(target)
    assert source.read_bytes() == (SAMPLES / "shapes.bmp").read_bytes()


def test_detect_file_failures(tmp_path):
    with pytest.raises(FileNotFoundError):
        cannyedge.detect_file(tmp_path / "none.bmp", tmp_path / "out.bmp")
    (tmp_path / "bad.bmp").write_bytes(b"BM broken")
    with pytest.raises(cannyedge.FormatError, match="bad.bmp"):
        cannyedge.detect_file(tmp_path / "bad.bmp", tmp_path / "out.bmp")
    with pytest.raises(ValueError, match="bmp, png"):
        cannyedge.detect_file(SAMPLES / "shapes.bmp", tmp_path / "out.gif")
    with pytest.raises(TypeError):
        cannyedge.detect_file(SAMPLES / "shapes.bmp", tmp_path / "out.bmp", low=1.5)
    assert sorted(os.listdir(tmp_path)) == ["bad.bmp"]


def test_max_pixels_bounds_the_picture_read(tmp_path):
    source = SAMPLES / "shapes.bmp"
    whole = cannyedge.read(source)
    pixels = whole.shape[0] * whole.shape[1]
    np.testing.assert_array_equal(cannyedge.read(source, max_pixels=pixels), whole)
    with pytest.raises(cannyedge.FormatError, match=f"at most {pixels - 1}\\)"):
        cannyedge.read(source, pixels - 1)

    cannyedge.detect_file(source, tmp_path / "at.png", max_pixels=pixels)
    np.testing.assert_array_equal(cannyedge.read(tmp_path / "at.png")[..., 0],
                                  cannyedge.detect(whole))
    with pytest.raises(cannyedge.FormatError, match=f"at most {pixels - 1}\\)"):
        cannyedge.detect_file(source, tmp_path / "over.png", max_pixels=pixels - 1)
    assert not (tmp_path / "over.png").exists()


def test_the_default_limits_hold_the_array_to_2_to_the_28_and_files_to_2_to_the_34(tmp_path):
    # Only headers: a size is refused before any pixel is looked for. read
    # holds the whole picture; detect_file passes a PGM through by rows.
    (tmp_path / "huge.pgm").write_bytes(b"P5 20000 20000 255\n")
    (tmp_path / "vast.pgm").write_bytes(b"P5 200000 100000 255\n")
    with pytest.raises(cannyedge.FormatError, match="20000 x 20000 pixels; at most 268435456"):
        cannyedge.read(tmp_path / "huge.pgm")
    with pytest.raises(cannyedge.FormatError, match="the file ends before its picture does"):
        cannyedge.detect_file(tmp_path / "huge.pgm", tmp_path / "out.png")
    with pytest.raises(cannyedge.FormatError,
                       match="200000 x 100000 pixels; at most 17179869184"):
        cannyedge.detect_file(tmp_path / "vast.pgm", tmp_path / "out.png")
    assert not (tmp_path / "out.png").exists()


@pytest.mark.parametrize("value, error", [
    (0, ValueError), (-1, ValueError), (2**63, ValueError),
    (1.5, TypeError), (True, TypeError), ("100", TypeError),
], ids=["zero", "negative", "beyond int64", "float", "bool", "str"])
def test_max_pixels_must_be_a_positive_int(value, error, tmp_path):
    with pytest.raises(error, match="max_pixels"):
        cannyedge.read(SAMPLES / "shapes.bmp", max_pixels=value)
    with pytest.raises(error, match="max_pixels"):
        cannyedge.detect_file(SAMPLES / "shapes.bmp", tmp_path / "out.png", max_pixels=value)
    assert not (tmp_path / "out.png").exists()


def test_max_pixels_takes_numpy_integers():
    picture = cannyedge.read(SAMPLES / "shapes.bmp", max_pixels=np.int64(2**40))
    assert picture.shape[2] == 3
