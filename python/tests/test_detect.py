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
    "int16": (lambda: np.zeros((8, 8, 3), np.int16), {}),
    "int8": (lambda: np.zeros((8, 8, 3), np.int8), {}),
    "uint32": (lambda: np.zeros((8, 8, 3), np.uint32), {}),
    "float16": (lambda: np.zeros((8, 8, 3), np.float16), {}),
    "float above 1": (lambda: np.full((8, 8, 3), 1.5), {}),
    "float below 0": (lambda: np.full((8, 8), -0.25, np.float32), {}),
    "float NaN": (lambda: np.full((8, 8), np.nan), {}),
    "threshold beyond an int": (lambda: np.zeros((8, 8), np.uint8), {"high": 2**31}),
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
    "no threads": (lambda: np.zeros((8, 8, 3), np.uint8), {"threads": 0}),
    "negative threads": (lambda: np.zeros((8, 8, 3), np.uint8), {"threads": -2}),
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
        cannyedge.detect(np.zeros((8, 8, 3), np.uint8), low=30.5)
    with pytest.raises(TypeError):
        cannyedge.detect(np.zeros((8, 8, 3), np.uint8), order=3)
    with pytest.raises(TypeError):
        cannyedge.detect(np.zeros((8, 8, 3), np.uint8), out=[[0] * 8] * 8)
    with pytest.raises(TypeError):
        cannyedge.detect(np.zeros((8, 8, 3), np.uint8), threads=2.0)


BIG_LIST = [[v % 256 for v in range(1000)] for _ in range(100)]

# Each wrong argument, what the message must say was expected and was given.
MESSAGES = {
    "a large list": (lambda: cannyedge.detect(BIG_LIST),
                     ["image must be a numpy array", "not list"]),
    "a float threshold": (lambda: cannyedge.detect(np.zeros((8, 8), np.uint8), low=30.5),
                          ["low must be an int", "not float"]),
    "a str order": (lambda: cannyedge.detect(np.zeros((8, 8), np.uint8), order=b"rgb"),
                    ["order must be a str", "not bytes"]),
    "an int32 array": (lambda: cannyedge.detect(np.zeros((8, 8), np.int32)),
                       ["uint8, uint16, float32, float64 or bool", "not int32"]),
    "a float beyond 1": (lambda: cannyedge.detect(np.full((8, 8), 2.5)), ["[0, 1]", "not 2.5"]),
    "NaN": (lambda: cannyedge.detect(np.full((8, 8), np.nan)), ["[0, 1]", "not nan"]),
    "an out of another shape": (
        lambda: cannyedge.detect(np.zeros((8, 6), np.uint8), out=np.zeros((6, 8), np.uint8)),
        ["H x W = 8 x 6", "of shape (6, 8)"]),
    "a large list to write": (lambda: cannyedge.write("x.bmp", BIG_LIST),
                              ["image must be a numpy array", "not list"]),
    "an extension written in no format": (
        lambda: cannyedge.write("x.gif", np.zeros((4, 4), np.uint8)),
        ["x.gif", "bmp, png, jpg, tif, webp, pbm, pgm, ppm"]),
}


@pytest.mark.parametrize("case", MESSAGES, ids=list(MESSAGES))
def test_a_wrong_argument_is_named_in_one_short_line(case):
    call, parts = MESSAGES[case]
    with pytest.raises((TypeError, ValueError)) as raised:
        call()
    message = str(raised.value)
    assert "\n" not in message and len(message) < 200, message
    for part in parts:
        assert part in message, message


def reference_uint8(image):
    """The rules detect states for each dtype, written with numpy."""
    if image.dtype == np.uint16:
        return ((image.astype(np.uint32) * 255 + 32767) // 65535).astype(np.uint8)
    if image.dtype == bool:
        return image.astype(np.uint8) * 255
    return np.rint(image.astype(np.float64) * 255).astype(np.uint8)


def test_other_dtypes_are_taken_by_their_rules(colour):
    rng = np.random.default_rng(9)
    as_float = colour / 255.0
    pictures = {
        "uint16": rng.integers(0, 65536, colour.shape, dtype=np.uint16),
        "uint16 of the colours": colour.astype(np.uint16) * 257,
        "float64": as_float,
        "float32": as_float.astype(np.float32),
        "float at the ends": np.where(colour > 128, 1.0, 0.0),
        "bool": colour[..., 0] > 100,
    }
    for name, picture in pictures.items():
        expected = cannyedge.detect(reference_uint8(picture))
        assert expected.any(), name
        np.testing.assert_array_equal(cannyedge.detect(picture), expected, err_msg=name)
    # Scaled back exactly, the colours give the uint8 picture's own edges.
    np.testing.assert_array_equal(cannyedge.detect(pictures["uint16 of the colours"]),
                                  cannyedge.detect(colour))
    np.testing.assert_array_equal(cannyedge.detect(as_float), cannyedge.detect(colour))


def test_out_receives_the_edge_map_and_is_returned(colour):
    expected = cannyedge.detect(colour)
    height, width = expected.shape
    big = np.full((2 * height, width + 10), 7, np.uint8)
    outs = {
        "C-contiguous": np.empty((height, width), np.uint8),
        "every other row of a larger array": big[::2, 3:3 + width],
        "upside down": np.empty((height, width), np.uint8)[::-1],
    }
    for name, out in outs.items():
        result = cannyedge.detect(colour, out=out)
        assert result is out, name
        np.testing.assert_array_equal(out, expected, err_msg=name)
    # Nothing outside the slice was written.
    assert (big[1::2] == 7).all() and (big[::2, :3] == 7).all()


def test_an_out_that_does_not_fit_is_refused_unwritten(colour):
    height, width = colour.shape[:2]
    read_only = np.zeros((height, width), np.uint8)
    read_only.setflags(write=False)
    outs = {
        "another shape": np.zeros((width, height), np.uint8),
        "three channels": np.zeros((height, width, 3), np.uint8),
        "another dtype": np.zeros((height, width), np.uint16),
        "read only": read_only,
        "every other column": np.zeros((height, 2 * width), np.uint8)[:, ::2],
    }
    for name, out in outs.items():
        with pytest.raises(ValueError):
            cannyedge.detect(colour, out=out)
        assert not out.any(), name
    grey = np.ascontiguousarray(colour[..., 0])
    with pytest.raises(ValueError):
        cannyedge.detect(grey, out=grey)


def test_signatures_are_inspectable():
    import inspect

    assert list(inspect.signature(cannyedge.detect).parameters) == [
        "image", "low", "high", "order", "out", "threads"]
    for name in ("out", "threads"):
        assert inspect.signature(cannyedge.detect).parameters[name].kind is (
            inspect.Parameter.KEYWORD_ONLY)
    assert list(inspect.signature(cannyedge.read).parameters) == ["path", "max_pixels"]
    assert list(inspect.signature(cannyedge.write).parameters) == ["path", "image", "order"]
    assert list(inspect.signature(cannyedge.detect_file).parameters) == [
        "source", "target", "low", "high", "threads", "max_pixels"]
    assert inspect.signature(cannyedge.detect_file).parameters["max_pixels"].kind is (
        inspect.Parameter.KEYWORD_ONLY)


def test_no_private_helper_is_public():
    compiled = cannyedge._cannyedge
    private = [name for name in dir(compiled)
               if name.startswith("_") and not name.startswith("__")]
    assert private == []
    assert sorted(cannyedge.__all__) == [
        "FormatError", "__version__", "detect", "detect_file", "read", "write"]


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


def test_every_thread_count_gives_the_same_map():
    # Large enough to be cut into bands, and full of edges in every direction.
    random = np.random.default_rng(5)
    picture = random.integers(0, 256, size=(700, 500, 3), dtype=np.uint8)
    picture[::7] = 255
    one = cannyedge.detect(picture, threads=1)
    for threads in (None, 2, 3, 16):
        np.testing.assert_array_equal(cannyedge.detect(picture, threads=threads), one)


def test_detect_takes_more_than_2_to_the_28_pixels():
    # The readers' default limit is none of the pass's. Two rows have no
    # inside to smooth, so every pixel stays white or black as it is.
    image = np.zeros((2, 2**27 + 32), np.uint8)
    image[:, ::3] = 255
    image[1, 1::5] = 255
    assert np.array_equal(cannyedge.detect(image), image)
