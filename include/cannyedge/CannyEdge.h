// cannyedge: a reproducible Canny-style edge detector for C++.
//
//     #include <cannyedge/CannyEdge.h>
//
//     cannyedge::Image picture = cannyedge::ReadImage("in.bmp");
//     cannyedge::Image edges = cannyedge::DetectEdges(picture.View());
//     cannyedge::WriteImage("edges.bmp", edges.View());
//
// or over pixels the caller already holds, without copies of the picture:
//
//     cannyedge::ImageView view{pixels, width, height, rowBytes,
//                               cannyedge::ChannelOrder::BGRA};
//     cannyedge::DetectEdges(view, edgeMap, edgeMapRowBytes, cannyedge::Thresholds{20, 50});
//
// Image.h     ChannelOrder, ImageView (the caller's pixels), Image (owned pixels)
// Detect.h    Thresholds and DetectEdges, the pass
// Files.h     ReadImage and WriteImage
// Errors.h    Error, FileError and FormatError: what each function throws
// Version.h   the library's version
//
// Link with CMake's find_package(CannyEdge) and CannyEdge::cannyedge, or with
// pkg-config --cflags --libs cannyedge.
#pragma once

#include <cannyedge/Detect.h>
#include <cannyedge/Errors.h>
#include <cannyedge/Files.h>
#include <cannyedge/Image.h>
#include <cannyedge/Version.h>
