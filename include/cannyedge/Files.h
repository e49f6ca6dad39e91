// Picture files for the cannyedge library.
#pragma once

#include <cannyedge/Detect.h>
#include <cannyedge/Export.h>
#include <cannyedge/Image.h>
#include <cstdint>
#include <string>

namespace cannyedge {

// How many pixels a picture may have to be read from a file. A file's headers
// may declare any size, and the size is checked before anything of it is
// allocated or decoded. ReadImage holds the whole picture, 3 bytes a pixel,
// and reads at most MaxPixels (Image.h) unless told otherwise. WriteEdgeMap
// reads at most MaxPixels from the formats it reads whole (WebP, an
// interlaced PNG, a rotated JPEG or TIFF, a bottom-up BMP from a pipe) and
// at most StreamedMaxPixels, 2^34 (17 gigapixels, some minutes of decoding),
// from those it reads a few rows at a time, which need no more memory for a
// larger picture: that limit bounds only the time a declared size may take. Either function takes a
// limit of its own for every format instead: ReadImage then gives pictures
// of more than MaxPixels, read a few rows at a time straight into the image.
// A format read whole has at most MaxPixels whatever is asked: that is the
// most a picture held whole may have.
inline constexpr std::int64_t StreamedMaxPixels = std::int64_t{1} << 34;

// Reads the picture in the file at path and returns it as an RGB image of the
// file's size. Reads what canny-edge reads, the format told by the content,
// never the name: BMP (every variant), PNG, JPEG, TIFF, WebP, PBM, PGM, PPM
// and PAM; of a stream of pictures or a multi-page TIFF, the first.
// Grey comes back as R = G = B, alpha is dropped, 16-bit samples are scaled as
// round(v * 255 / 65535), and a JPEG's EXIF orientation is applied.
//
// Throws FileError when the file cannot be opened or read (a missing file, a
// folder, no permission), FormatError when it holds no picture the library
// can decode (unknown format, damaged, cut short) or one of more than
// MaxPixels pixels, and std::bad_alloc when memory for the picture cannot be
// had.
CANNYEDGE_EXPORT Image ReadImage(const std::string& path);

// The same, reading a picture of at most maxPixels pixels, in every format:
// FormatError, naming the size and the limit, for a larger one. Throws
// std::invalid_argument, before the file is touched, unless maxPixels > 0.
CANNYEDGE_EXPORT Image ReadImage(const std::string& path, std::int64_t maxPixels);

// Writes the picture seen by image to the file at path in the format its
// extension names, in any letter case, as canny-edge writes its edge maps:
//
//   .bmp .dib, or no extension   24-bit BMP: every colour as it is
//   .ppm, .webp                   binary PPM, lossless WebP: every colour
//   .pgm, .jpg .jpeg              grey (the pass's luminance); JPEG at quality 95
//   .png, .tif .tiff, .pbm .pnm   one bit a pixel, white where the luminance is
//                                 at least 128: exact for an edge map
//
// A Grey image (an edge map among them) counts as its value in all three
// channels; a fourth byte is dropped. The file is written as canny-edge
// writes its output: an existing regular file is replaced as a whole (the new
// content goes to a file without a name, O_TMPFILE, linked in once complete,
// or to a hidden temporary file beside it where the file system has no such
// files), so readers see either the old picture or the new one and a failed
// write leaves the old file as it was; it keeps its permission bits and, for
// a privileged caller, its owner. A symbolic link stays a link and the file it
// leads to is replaced; a FIFO, socket or character device is written
// directly; a folder, a block device or a terminal is refused.
//
// Throws std::invalid_argument for an empty image, one that breaks the rules
// of ImageView or an extension that names no format above (before the file is
// touched), FileError when the file cannot be created or written (its folder
// is missing or not writable, the disk is full...; std::errc::not_supported
// for a file that is refused), FormatError when the
// format cannot hold the picture, and std::bad_alloc.
CANNYEDGE_EXPORT void WriteImage(const std::string& path, const ImageView& image);

// Reads the picture in the file at input, runs the pass over it with
// options (thresholds, threads; a Thresholds converts) and writes its edge map to the file at
// output in the format output's extension names: what canny-edge INPUT OUTPUT does, by the same
// code. input is read as ReadImage reads it and output written as WriteImage
// writes it, except that output is never the input itself, by whatever name
// (the same path, a symbolic or hard link to it): that is refused, and input
// is left as it was. Cheaper than ReadImage, DetectEdges and WriteImage in
// turn: the pass works in the picture's own memory. An input that holds many
// PNM, PAM, BMP or PNG pictures one after another (a stream of video frames)
// gets a map for each, one whole file of output's format after another; if
// it ends inside one, output holds the maps before it and FormatError is
// thrown. Each page of a multi-page TIFF gets a map too; maps written as TIFF
// are the pages of one file. A picture of more than 2^25 pixels (32
// million) is read, passed and written a few hundred rows at a time, in
// memory that grows with its width alone (near 200 MB at 40000 pixels a row;
// rows of 64 pixels or fewer are held whole); it may have as many
// pixels as its format's limit allows (above: StreamedMaxPixels for the
// formats read by rows, MaxPixels for those read whole), and if it ends part
// way, output is left as it was (a pipe has the rows written before).
//
// Throws std::invalid_argument for options out of range or an extension
// that names no format written (before any file is touched), FileError as
// ReadImage and WriteImage do, with std::errc::file_exists when output is
// input, FormatError when input holds no picture, a picture above the limit
// or output's format cannot hold its edge map, and std::bad_alloc.
CANNYEDGE_EXPORT void WriteEdgeMap(const std::string& input, const std::string& output,
                                   const Options& options = Options());

// The same, reading pictures of at most maxPixels pixels, in every format:
// what canny-edge --max-pixels N does. Throws as above, and
// std::invalid_argument unless maxPixels > 0.
CANNYEDGE_EXPORT void WriteEdgeMap(const std::string& input, const std::string& output,
                                   const Options& options, std::int64_t maxPixels);

} // namespace cannyedge
