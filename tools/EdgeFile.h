// One file through the detection pass: read, detect, write.
#pragma once

#include "PictureFile.h"

#include <string>

// Reads the picture at input (any format the content shows), runs the
// detection pass over it and writes the edge map in format to output,
// replacing an existing file as a whole. Refuses to write over input itself.
// Throws Exception (or a subclass) with the reason.
void WriteEdgeMap(const std::string& input, const std::string& output,
                  Formats::TPictureFormat format);
