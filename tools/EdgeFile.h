// One file through the detection pass: read, detect, write.
#pragma once

#include "Definition.h"
#include "PassThreads.h"
#include "PictureFile.h"
#include "TemporaryNames.h"

#include <string>

// Reads the picture at input, "-" being standard input, in any format its
// content shows, runs the detection pass with thresholds over it and writes
// the edge map in format to output, by the library's Api::WriteEdgeMapFile
// (each picture read within limits):
// "-" is standard output, links are followed, devices
// and FIFOs written directly, a regular file replaced as a whole, a named
// temporary file entered in listing. Refuses to write over input itself,
// by whatever name. Throws EFileError naming the file a failure is about,
// input or output, with the platform's message and the system's reason
// where known; std::bad_alloc when memory runs out.
void WriteEdgeMap(const std::string& input, const std::string& output,
                  Formats::TPictureFormat format, const Edge::TThresholds& thresholds = {},
                  const Edge::TThreading& threading = {}, const Formats::TReadLimits& limits = {},
                  TTemporaryListing* listing = nullptr);
