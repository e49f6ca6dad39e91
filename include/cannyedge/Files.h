// Picture files for the cannyedge library.
#pragma once

#include <cannyedge/Export.h>
#include <cannyedge/Image.h>
#include <string>

namespace cannyedge {

// Reads the picture in the file at path and returns it as an RGB image of the
// file's size; a grey picture comes back with its grey value in all three
// channels. Reads BMP files of every variant: 1 to 32 bits a pixel, palettes,
// bit fields, RLE4 and RLE8, bottom-up and top-down.
//
// Throws FileError when the file cannot be opened or read (a missing file, a
// folder, no permission), FormatError when it holds no picture the library
// can decode (unknown format, damaged, cut short) and std::bad_alloc when
// memory for the picture cannot be had.
CANNYEDGE_EXPORT Image ReadImage(const std::string& path);

// Writes the picture seen by image to the file at path, as a 24-bit BMP. A
// Grey image (an edge map among them) is written with its value in all three
// channels; a fourth byte is dropped. An existing regular file is replaced as
// a whole: the new content goes to a temporary file in the same folder, which
// is renamed over the old one once complete, so readers see either the old
// picture or the new one and a failed write leaves the old file as it was.
// Where path is a symbolic link, the file it points to is replaced; where it
// names something other than a regular file (a pipe, a device), the bytes are
// written into it.
//
// Throws std::invalid_argument for an empty image or one that breaks the rules
// of ImageView, FileError when the file cannot be created or written (its
// folder is missing or not writable, the disk is full...) and std::bad_alloc.
CANNYEDGE_EXPORT void WriteImage(const std::string& path, const ImageView& image);

} // namespace cannyedge
