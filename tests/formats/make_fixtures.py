#!/usr/bin/python3
"""Writes the picture fixtures of the format tests into FOLDER.

Each case NAME gets NAME.EXT, made by Pillow or ImageMagick, and
NAME.expected.bmp, the 24-bit BMP of the pixels a reader must give for it:
Pillow's own decoding for lossy files (the same libjpeg-turbo and libwebp),
and for 16-bit samples the rule round(v * 255 / 65535), computed here from
the samples themselves. When Pillow or ImageMagick is missing, FOLDER/SKIPPED
says why and the tests skip. Run with Debian's /usr/bin/python3.
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

W, H = 67, 45


def skip(folder, reason):
    with open(os.path.join(folder, "SKIPPED"), "w") as f:
        f.write(reason + "\n")
    print("skipped:", reason)
    sys.exit(0)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    try:
        from PIL import Image, ImageOps  # noqa: F401
    except ImportError:
        skip(folder, "Pillow (python3-pil) is not installed")
    if shutil.which("convert") is None:
        skip(folder, "ImageMagick (imagemagick) is not installed")
    Fixtures(folder).write_all()
    open(os.path.join(folder, "READY"), "w").close()


def scale16(v):
    return (v * 255 + 32767) // 65535


class Fixtures:
    def __init__(self, folder):
        from PIL import Image
        self.Image = Image
        self.folder = folder
        self.rgb = self.picture()

    def path(self, name):
        return os.path.join(self.folder, name)

    def picture(self):
        """A colour picture with smooth ramps, hard edges and a disc."""
        pixels = bytearray()
        for y in range(H):
            for x in range(W):
                r, g, b = (x * 255) // (W - 1), (y * 255) // (H - 1), ((x + y) * 7) % 256
                if 20 <= x < 45 and 10 <= y < 30:
                    r, g, b = 250 - r // 4, 30, 200
                if (x - 50) ** 2 + (y - 30) ** 2 < 100:
                    r, g, b = 10, 240, 60
                pixels += bytes((r, g, b))
        return self.Image.frombytes("RGB", (W, H), bytes(pixels))

    def expect(self, name, image):
        image.convert("RGB").save(self.path(name + ".expected.bmp"))

    def magick(self, name, args, prefix=""):
        subprocess.run(["convert", *args, prefix + self.path(name)], check=True)

    def raw(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def check_tiff(self, name, **tags):
        names = {"bits": 258, "compression": 259, "photometric": 262, "planar": 284,
                 "tile_width": 322}
        found = self.Image.open(self.path(name)).tag_v2
        for key, want in tags.items():
            got = found.get(names[key])
            got = got[0] if isinstance(got, tuple) else got
            if got != want:
                raise SystemExit(f"{name}: made with {key} {got}, not {want}")

    def check_png(self, name, depth, colour_type, interlaced=False):
        with open(self.path(name), "rb") as f:
            head = f.read(29)
        got = (head[24], head[25], head[28])
        want = (depth, colour_type, 1 if interlaced else 0)
        if got != want:
            raise SystemExit(f"{name}: made as depth/colour/interlace {got}, not {want}")

    # Samples of 16 bits whose rounding and top byte differ, and the picture
    # the rule makes of them.
    def deep(self, channels):
        samples = []
        for y in range(H):
            for x in range(W):
                for c in range(channels):
                    samples.append((x * 977 + y * 2311 + c * 15013 + (x * y) % 97) % 65536)
        big = struct.pack(">%dH" % len(samples), *samples)
        mode = "RGB" if channels == 3 else "L"
        eight = bytes(scale16(v) for v in samples)
        return big, samples, self.Image.frombytes(mode, (W, H), eight)

    def write_all(self):
        Image = self.Image
        rgb = self.rgb
        grey = rgb.convert("L")
        rgba = rgb.copy()
        rgba.putalpha(Image.frombytes("L", (W, H), bytes((x * 5) % 256 for x in range(W * H))))
        palette = rgb.quantize(colors=200)
        palette16 = rgb.quantize(colors=16)
        bilevel = grey.point(lambda v: 255 if v > 120 else 0).convert("1")
        big_grey, grey_samples, deep_grey = self.deep(1)
        big_rgb, _, deep_rgb = self.deep(3)

        # PNG
        bilevel.save(self.path("png-grey1.png"))
        self.check_png("png-grey1.png", 1, 0)
        self.expect("png-grey1", bilevel)
        for bits in (2, 4):
            levels = (1 << bits) - 1
            step = 255 // levels
            quantised = grey.point(lambda v, s=step: (v // s) * s)
            raw = self.raw("grey.raw", quantised.tobytes())
            name = "png-grey%d.png" % bits
            self.magick(name, ["-size", "%dx%d" % (W, H), "-depth", "8", "gray:" + raw,
                               "-define", "png:bit-depth=%d" % bits,
                               "-define", "png:color-type=0"])
            self.check_png(name, bits, 0)
            self.expect("png-grey%d" % bits, quantised)
        grey.save(self.path("png-grey8.png"))
        self.expect("png-grey8", grey)
        Image.frombytes("I;16", (W, H), struct.pack("<%dH" % len(grey_samples), *grey_samples)) \
            .save(self.path("png-grey16.png"))
        self.check_png("png-grey16.png", 16, 0)
        self.expect("png-grey16", deep_grey)
        rgba.convert("LA").save(self.path("png-grey-alpha.png"))
        self.expect("png-grey-alpha", rgba.convert("LA").convert("L"))
        palette.save(self.path("png-palette8.png"))
        self.check_png("png-palette8.png", 8, 3)
        self.expect("png-palette8", palette)
        palette16.save(self.path("png-palette4.png"), bits=4)
        self.check_png("png-palette4.png", 4, 3)
        self.expect("png-palette4", palette16)
        rgb.save(self.path("png-rgb.png"))
        self.expect("png-rgb", rgb)
        rgba.save(self.path("png-rgba.png"))
        self.expect("png-rgba", rgba)
        raw = self.raw("rgb16.raw", big_rgb)
        self.magick("png-rgb16.png", ["-size", "%dx%d" % (W, H), "-depth", "16", "-endian", "MSB", "rgb:" + raw,
                                      "-define", "png:bit-depth=16"], prefix="png48:")
        self.check_png("png-rgb16.png", 16, 2)
        self.expect("png-rgb16", deep_rgb)
        self.magick("png-interlaced.png", [self.path("png-rgb.png"), "-interlace", "PNG"])
        self.check_png("png-interlaced.png", 8, 2, interlaced=True)
        self.expect("png-interlaced", rgb)
        self.magick("png-rgb16-interlaced.png", ["-size", "%dx%d" % (W, H), "-depth", "16",
                                                 "-endian", "MSB", "rgb:" + raw, "-interlace", "PNG"],
                    prefix="png48:")
        self.check_png("png-rgb16-interlaced.png", 16, 2, interlaced=True)
        self.expect("png-rgb16-interlaced", deep_rgb)

        # JPEG: the expected pixels are Pillow's decoding, through the same library.
        def jpeg(name, image, **options):
            image.save(self.path(name + ".jpg"), quality=90, **options)
            self.expect(name, Image.open(self.path(name + ".jpg")))
        jpeg("jpeg-baseline", rgb)
        jpeg("jpeg-444", rgb, subsampling=0)
        jpeg("jpeg-progressive", rgb, progressive=True)
        jpeg("jpeg-grey", grey)
        jpeg("jpeg-cmyk", rgb.convert("CMYK"))
        from PIL import ImageOps
        for orientation in range(1, 9):
            exif = Image.Exif()
            exif[0x0112] = orientation
            name = "jpeg-orientation%d" % orientation
            rgb.save(self.path(name + ".jpg"), quality=90, exif=exif.tobytes())
            self.expect(name, ImageOps.exif_transpose(Image.open(self.path(name + ".jpg"))))

        # Files that libjpeg reads with warnings, or that other readers take,
        # and that hold the same picture data as jpeg-baseline.
        with open(self.path("jpeg-baseline.jpg"), "rb") as f:
            baseline = f.read()
        after_soi = 2 + 2 + struct.unpack(">H", baseline[4:6])[0]
        # Stray bytes between two header segments.
        self.raw("jpeg-extraneous.jpg", baseline[:after_soi] + b"\0\1\2" + baseline[after_soi:])
        shutil.copy(self.path("jpeg-baseline.expected.bmp"), self.path("jpeg-extraneous.expected.bmp"))
        # A file that ends after its last row, without the end marker.
        self.raw("jpeg-no-end-marker.jpg", baseline[:-2])
        shutil.copy(self.path("jpeg-baseline.expected.bmp"),
                    self.path("jpeg-no-end-marker.expected.bmp"))
        # A segment whose length field is 0, which libjpeg takes as empty.
        self.raw("jpeg-short-segment.jpg", baseline[:2] + b"\xff\xe5\0\0" + baseline[2:])
        shutil.copy(self.path("jpeg-baseline.expected.bmp"),
                    self.path("jpeg-short-segment.expected.bmp"))
        # Sampling factors that TurboJPEG's header call refuses.
        self.magick("jpeg-sampling1x3.jpg", [self.path("png-rgb.png"), "-sampling-factor", "1x3",
                                             "-quality", "90"])
        self.expect("jpeg-sampling1x3", Image.open(self.path("jpeg-sampling1x3.jpg")))

        # A PNG with ancillary chunks of wrong lengths (a time of 8 bytes, a
        # suggested palette of 7), which other readers ignore.
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + \
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        with open(self.path("png-rgb.png"), "rb") as f:
            png = f.read()
        after_ihdr = 8 + 8 + 13 + 4
        self.raw("png-odd-chunks.png", png[:after_ihdr] + chunk(b"tIME", bytes(8)) +
                 chunk(b"PLTE", bytes(7)) + png[after_ihdr:])
        shutil.copy(self.path("png-rgb.expected.bmp"), self.path("png-odd-chunks.expected.bmp"))

        # TIFF
        # The stored picture turned by exif_transpose's table of turns
        # (Pillow 9.4 cannot be asked: it turns some TIFFs as it loads them).
        T = Image.Transpose
        turns = {2: T.FLIP_LEFT_RIGHT, 3: T.ROTATE_180, 4: T.FLIP_TOP_BOTTOM, 5: T.TRANSPOSE,
                 6: T.ROTATE_270, 7: T.TRANSVERSE, 8: T.ROTATE_90}
        for orientation in range(1, 9):
            name = "tiff-orientation%d" % orientation
            rgb.save(self.path(name + ".tif"), tiffinfo={0x0112: orientation})
            self.expect(name, rgb.transpose(turns[orientation]) if orientation in turns else rgb)
        # 12-bit grey, packed high bit first, uncompressed, by hand: the
        # levels of deep_grey's samples at 12 bits.
        twelve = [v >> 4 for v in grey_samples]
        packed = bytearray()
        for y in range(H):
            row = twelve[y * W:(y + 1) * W]
            bits, count = 0, 0
            for v in row:
                bits, count = bits << 12 | v, count + 12
                while count >= 8:
                    packed.append((bits >> (count - 8)) & 0xFF)
                    count -= 8
            if count:
                packed.append((bits << (8 - count)) & 0xFF)
        entries = [(256, 3, W), (257, 3, H), (258, 3, 12), (259, 3, 1), (262, 3, 1),
                   (273, 4, 8 + 2 + 12 * 8 + 4), (278, 3, H), (279, 4, len(packed))]
        directory = struct.pack("<H", len(entries)) + b"".join(
            struct.pack("<HHII", tag, kind, 1, value) if kind == 4 else
            struct.pack("<HHIHH", tag, kind, 1, value, 0) for tag, kind, value in entries)
        self.raw("tiff-grey12.tif", b"II*\0" + struct.pack("<I", 8) + directory +
                 struct.pack("<I", 0) + bytes(packed))
        self.expect("tiff-grey12", Image.frombytes(
            "L", (W, H), bytes((v * 255 + 2047) // 4095 for v in twelve)))
        for compression, tag in ((None, "none"), ("tiff_lzw", "lzw"),
                                 ("tiff_adobe_deflate", "deflate"), ("packbits", "packbits")):
            rgb.save(self.path("tiff-%s-rgb.tif" % tag), compression=compression)
            self.expect("tiff-%s-rgb" % tag, rgb)
        grey.save(self.path("tiff-lzw-grey.tif"), compression="tiff_lzw")
        self.expect("tiff-lzw-grey", grey)
        bilevel.save(self.path("tiff-bilevel.tif"), compression="packbits")
        self.expect("tiff-bilevel", bilevel)
        palette.save(self.path("tiff-palette.tif"), compression="tiff_lzw")
        self.expect("tiff-palette", palette)
        rgba.save(self.path("tiff-rgba.tif"), compression="tiff_adobe_deflate")
        self.expect("tiff-rgba", rgba)
        rgb.convert("CMYK").save(self.path("tiff-cmyk.tif"), compression="tiff_lzw")
        self.expect("tiff-cmyk", rgb.convert("CMYK"))
        Image.frombytes("I;16", (W, H), struct.pack("<%dH" % len(grey_samples), *grey_samples)) \
            .save(self.path("tiff-grey16.tif"), compression="tiff_adobe_deflate")
        self.expect("tiff-grey16", deep_grey)
        self.magick("tiff-rgb16.tif", ["-size", "%dx%d" % (W, H), "-depth", "16", "-endian", "MSB", "rgb:" + raw,
                                       "-compress", "zip"])
        self.check_tiff("tiff-rgb16.tif", bits=16, compression=8)
        self.expect("tiff-rgb16", deep_rgb)
        self.magick("tiff-tiles-rgb.tif", [self.path("png-rgb.png"), "-define",
                                           "tiff:tile-geometry=16x16", "-compress", "lzw"])
        self.check_tiff("tiff-tiles-rgb.tif", tile_width=16, compression=5)
        self.expect("tiff-tiles-rgb", rgb)
        raw_grey = self.raw("grey8.raw", grey.tobytes())
        self.magick("tiff-tiles-grey.tif", ["-size", "%dx%d" % (W, H), "-depth", "8",
                                            "gray:" + raw_grey, "-define",
                                            "tiff:tile-geometry=32x16", "-compress", "zip"])
        self.check_tiff("tiff-tiles-grey.tif", tile_width=32, compression=8)
        self.expect("tiff-tiles-grey", grey)
        self.magick("tiff-planar-rgb.tif", [self.path("png-rgb.png"), "-interlace", "plane",
                                            "-compress", "rle"])
        self.check_tiff("tiff-planar-rgb.tif", planar=2, compression=32773)
        self.expect("tiff-planar-rgb", rgb)
        # The samples stay as they are under the min-is-white tag, so the
        # picture they mean is the negative.
        self.magick("tiff-miniswhite.tif", ["-size", "%dx%d" % (W, H), "-depth", "8",
                                            "gray:" + raw_grey, "-define",
                                            "quantum:polarity=min-is-white", "-compress", "none"])
        self.check_tiff("tiff-miniswhite.tif", photometric=0)
        self.expect("tiff-miniswhite", grey.point(lambda v: 255 - v))
        rgb.save(self.path("tiff-jpeg.tif"), compression="jpeg")
        self.expect("tiff-jpeg", Image.open(self.path("tiff-jpeg.tif")))

        # WebP: lossy files expect Pillow's decoding, through the same library.
        rgb.save(self.path("webp-lossless.webp"), lossless=True)
        self.expect("webp-lossless", rgb)
        rgba.save(self.path("webp-lossless-alpha.webp"), lossless=True, exact=True)
        self.expect("webp-lossless-alpha", rgba)
        for name, image in (("webp-lossy", rgb), ("webp-lossy-alpha", rgba)):
            image.save(self.path(name + ".webp"), quality=80)
            self.expect(name, Image.open(self.path(name + ".webp")))

        # PNM, binary by Pillow and plain by ImageMagick.
        bilevel.save(self.path("pbm-binary.pbm"))
        self.expect("pbm-binary", bilevel)
        grey.save(self.path("pgm-binary.pgm"))
        self.expect("pgm-binary", grey)
        rgb.save(self.path("ppm-binary.ppm"))
        self.expect("ppm-binary", rgb)
        self.raw("pgm16-binary.pgm", b"P5\n# sixteen bits\n%d %d\n65535\n" % (W, H) + big_grey)
        self.expect("pgm16-binary", deep_grey)
        self.magick("pbm-plain.pbm", [self.path("pbm-binary.pbm"), "-compress", "none"])
        self.expect("pbm-plain", bilevel)
        self.magick("pgm-plain.pgm", [self.path("pgm-binary.pgm"), "-compress", "none"])
        self.expect("pgm-plain", grey)
        self.magick("ppm-plain.ppm", [self.path("ppm-binary.ppm"), "-compress", "none"])
        self.expect("ppm-plain", rgb)
        self.magick("ppm16-plain.ppm", ["-size", "%dx%d" % (W, H), "-depth", "16",
                                        "-endian", "MSB", "rgb:" + raw, "-compress", "none"])
        self.expect("ppm16-plain", deep_rgb)

        # PAM (P7): ImageMagick's, and by hand the tuple types it does not
        # write (BLACKANDWHITE: 1 is white, unlike PBM) and a comment.
        self.magick("pam-rgb.pam", [self.path("png-rgb.png")], prefix="PAM:")
        self.expect("pam-rgb", rgb)
        self.magick("pam-grey.pam", [self.path("pgm-binary.pgm")], prefix="PAM:")
        self.expect("pam-grey", grey)
        self.magick("pam-grey-alpha.pam", [self.path("png-grey-alpha.png")], prefix="PAM:")
        self.expect("pam-grey-alpha", rgba.convert("LA").convert("L"))
        self.magick("pam-rgba.pam", [self.path("png-rgba.png")], prefix="PAM:")
        self.expect("pam-rgba", rgba)
        self.magick("pam-rgb16.pam", ["-size", "%dx%d" % (W, H), "-depth", "16",
                                      "-endian", "MSB", "rgb:" + raw], prefix="PAM:")
        self.expect("pam-rgb16", deep_rgb)

        def pam(name, depth, maxval, tupltype, data):
            self.raw(name, b"P7\n# by hand\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\n"
                     b"TUPLTYPE %s\nENDHDR\n" % (W, H, depth, maxval, tupltype) + data)
        pam("pam-bilevel.pam", 1, 1, b"BLACKANDWHITE",
            bytes(v // 255 for v in bilevel.convert("L").tobytes()))
        self.expect("pam-bilevel", bilevel)
        cmyk = rgb.convert("CMYK")
        pam("pam-cmyk.pam", 4, 255, b"CMYK", cmyk.tobytes())
        self.expect("pam-cmyk", cmyk)

        # A PNG whose header claims more than 2^28 pixels, with valid CRCs.
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + \
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        ihdr = struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0)
        self.raw("png-huge.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                 chunk(b"IDAT", zlib.compress(b"\0" * 100)) + chunk(b"IEND", b""))

        for scratch in ("grey.raw", "grey8.raw", "rgb16.raw"):
            os.remove(self.path(scratch))


if __name__ == "__main__":
    main()
