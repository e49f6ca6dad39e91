// One file through the detection pass: read, detect, write.
#pragma once

#include <string>

// Reads the BMP picture at input, runs the detection pass over it and writes the
// edge map as a 24-bit BMP to output, replacing an existing file as a whole.
// Refuses to write over input itself. Throws Exception (or a subclass) with the
// reason.
void WriteEdgeMap(const std::string& input, const std::string& output);
