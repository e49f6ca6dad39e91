"""cannyedge.detect: canny-edge's edge maps, from every array layout."""

import tracemalloc
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import cannyedge
from conftest import SAMPLE_NAMES, SAMPLES


@pytest.mark.parametrize("name", SAMPLE_NAMES)
def test_edge_map_is_canny_edges(name, tool_edges):
    edges = cannyedge.detect(cannyedge.read(SAMPLES / name))
    expected = tool_edges(name)
    assert edges.dtype == np.uint8 and edges.shape == expected.shape
    assert edges.flags.c_contiguous and edges.flags.writeable
    assert set(np.unique(edges)) <= {0, 255}
    np.testing.assert_array_equal(edges, expected)


def test_samples_have_edges(tool_edges):
    # Holds the comparison above to pictures that have something to find.
    assert all(tool_edges(name).any() for name in SAMPLE_NAMES)


def with_alpha(rgb, alpha_seed=1):
    alpha = np.random.default_rng(alpha_seed).integers(0, 256, rgb.shape[:2], dtype=np.uint8)
    return np.dstack([rgb, alpha])


# Each layout holds the same colours as the RGB picture it is made from.
LAYOUTS = {
    "bgr": (lambda rgb: np.ascontiguousarray(rgb[..., ::-1]), "bgr"),
    "rgba": (lambda rgb: with_alpha(rgb), "rgba"),
    "rgba by default": (lambda rgb: with_alpha(rgb), "rgb"),
    "bgra": (lambda rgb: with_alpha(np.ascontiguousarray(rgb[..., ::-1])), "bgra"),
    "bgra from bgr": (lambda rgb: with_alpha(np.ascontiguousarray(rgb[..., ::-1])), "bgr"),
    "rgbx": (lambda rgb: with_alpha(rgb, 2), "rgbx"),
    "bgrx": (lambda rgb: with_alpha(np.ascontiguousarray(rgb[..., ::-1]), 3), "bgrx"),
    "channels reversed in place": (lambda rgb: rgb[..., ::-1], "bgr"),
    "fortran order": (lambda rgb: np.asfortranarray(rgb), "rgb"),
    "planes": (lambda rgb: np.moveaxis(np.ascontiguousarray(np.moveaxis(rgb, 2, 0)), 0, 2), "rgb"),
    "read only": (lambda rgb: np.frombuffer(rgb.tobytes(), np.uint8).reshape(rgb.shape), "rgb"),
}


@pytest.mark.parametrize("layout", LAYOUTS, ids=list(LAYOUTS))
def test_layouts_equal_rgb(layout, colour):
    make, order = LAYOUTS[layout]
    np.testing.assert_array_equal(cannyedge.detect(make(colour), order=order),
                                  cannyedge.detect(colour))


@pytest.mark.parametrize("order", ["rgb", "grey", "gray", "bgr"])
def test_grey_equals_its_rgb(order):
    grey = cannyedge.read(SAMPLES / "gradients.bmp")[..., 1].copy()
    as_rgb = cannyedge.detect(np.dstack([grey, grey, grey]))
    assert as_rgb.any()
    np.testing.assert_array_equal(cannyedge.detect(grey, order=order), as_rgb)
    np.testing.assert_array_equal(cannyedge.detect(grey[..., None], order=order), as_rgb)


# Views into a larger picture: each must give the edges of its own pixels.
VIEWS = {
    "crop (padded rows)": lambda rgb: rgb[7:-9, 5:-11],
    "upside down (negative row stride)": lambda rgb: rgb[::-1],
    "every other row": lambda rgb: rgb[::2],
    "every other column": lambda rgb: rgb[:, ::2],
    "mirrored": lambda rgb: rgb[:, ::-1],
    "transposed": lambda rgb: rgb.transpose(1, 0, 2),
    "one row repeated": lambda rgb: np.broadcast_to(rgb[40:41], rgb.shape),
    "one row": lambda rgb: rgb[40:41],
    "one column": lambda rgb: rgb[:, 40:41],
    "empty": lambda rgb: rgb[:0],
}


@pytest.mark.parametrize("view", VIEWS, ids=list(VIEWS))
def test_views_equal_their_copies(view, colour):
    strided = VIEWS[view](colour)
    edges = cannyedge.detect(strided)
    assert edges.shape == strided.shape[:2]
    np.testing.assert_array_equal(edges, cannyedge.detect(np.ascontiguousarray(strided)))
    grey = np.ascontiguousarray(colour[..., 0])
    grey_view = VIEWS[view](grey[..., None])[..., 0]
    np.testing.assert_array_equal(cannyedge.detect(grey_view),
                                  cannyedge.detect(np.ascontiguousarray(grey_view)))


def traced_peak(call):
    tracemalloc.start()
    try:
        call()
        return tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


def test_packed_rows_are_read_without_a_copy():
    # numpy reports its buffers to tracemalloc: a copy of the 3 MB picture
    # would show beside the 1 MB edge map; the strided view is the control.
    rgb = np.random.default_rng(5).integers(0, 256, (1000, 2000, 3), dtype=np.uint8)
    edge_map = 1000 * 1000
    for packed in (rgb[:, :1000], rgb[::-1, 1000:]):
        assert traced_peak(lambda: cannyedge.detect(packed)) < 2 * edge_map
    assert traced_peak(lambda: cannyedge.detect(rgb[:, ::2])) > 3 * edge_map


def test_result_is_its_own_array(colour):
    edges = cannyedge.detect(colour)
    again = cannyedge.detect(colour)
    edges[:] = 7
    assert set(np.unique(again)) == {0, 255}
    assert not np.shares_memory(edges, colour)


WRONG = {
    "float": (lambda: np.zeros((8, 8, 3), np.float32), {}),
    "int16": (lambda: np.zeros((8, 8, 3), np.int16), {}),
    "int8": (lambda: np.zeros((8, 8, 3), np.int8), {}),
    "bool": (lambda: np.zeros((8, 8), bool), {}),
    "1-D": (lambda: np.zeros(8, np.uint8), {}),
    "4-D": (lambda: np.zeros((2, 8, 8, 3), np.uint8), {}),
    "2 channels": (lambda: np.zeros((8, 8, 2), np.uint8), {}),
    "5 channels": (lambda: np.zeros((8, 8, 5), np.uint8), {}),
    "unknown order": (lambda: np.zeros((8, 8, 3), np.uint8), {"order": "hsv"}),
    "upper-case order": (lambda: np.zeros((8, 8, 3), np.uint8), {"order": "RGB"}),
    "rgba for 3 channels": (lambda: np.zeros((8, 8, 3), np.uint8), {"order": "rgba"}),
    "grey for 3 channels": (lambda: np.zeros((8, 8, 3), np.uint8), {"order": "grey"}),
    "rgbx for grey": (lambda: np.zeros((8, 8), np.uint8), {"order": "rgbx"}),
    "low above high": (lambda: np.zeros((8, 8, 3), np.uint8), {"low": 61, "high": 60}),
    "negative low": (lambda: np.zeros((8, 8, 3), np.uint8), {"low": -1}),
}


@pytest.mark.parametrize("case", WRONG, ids=list(WRONG))
def test_wrong_input_raises_value_error(case):
    make, options = WRONG[case]
    with pytest.raises(ValueError):
        cannyedge.detect(make(), **options)


def test_wrong_argument_types_raise_type_error():
    with pytest.raises(TypeError):
        cannyedge.detect([[0, 255], [255, 0]])
    with pytest.raises(TypeError):
        cannyedge.detect(np.zeros((8, 8, 3), np.uint8), low="30")
    with pytest.raises(TypeError):
        cannyedge.detect(np.zeros((8, 8, 3), np.uint8), order=3)


def test_default_thresholds_given_explicitly(colour):
    np.testing.assert_array_equal(cannyedge.detect(colour, low=30, high=60),
                                  cannyedge.detect(colour))


def test_thresholds_change_the_edges(colour):
    def count(low, high):
        return int(np.count_nonzero(cannyedge.detect(colour, low=low, high=high)))

    # Lower thresholds start and carry more traces; one above every
    # magnitude (at most 255 * 4 * sqrt(2) on this 3 x 3 gradient) none.
    assert count(10, 20) > count(30, 60) > count(80, 160) > 0
    assert count(30, 100000) == 0
    assert count(60, 60) <= count(30, 60)


def test_threads_give_the_loops_results():
    pictures = [cannyedge.read(SAMPLES / name) for name in SAMPLE_NAMES] * 3
    expected = [cannyedge.detect(picture) for picture in pictures]
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(cannyedge.detect, pictures))
    for got, want in zip(results, expected):
        np.testing.assert_array_equal(got, want)
