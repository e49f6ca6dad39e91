// The pages of a TIFF, one after another: a multi-page TIFF holds scans of a
// document, a stack of microscope pictures, frames.
#pragma once

#include "Graphics.h"
#include "PictureFile.h"
#include "RowStreams.h"

#include <cstdint>
#include <memory>

namespace Formats {

class TPictureInput;

class TTiffPages {
public:
    // The TIFF at input's position. A regular file read from its start is
    // read in place and must stay open while pages are read; any other
    // input is copied whole to a temporary file first.
    explicit TTiffPages(TPictureInput& input);
    ~TTiffPages();
    TTiffPages(const TTiffPages&) = delete;
    TTiffPages& operator=(const TTiffPages&) = delete;

    // How many pages the file holds, as far as its directories can be read.
    std::uint32_t Count() const;

    // Page page (0 for the first) as a whole picture of at most maxPixels,
    // turned upright by its Orientation tag, as ReadPicture reads a TIFF.
    TBitmap Read(std::uint32_t page, std::uint64_t maxPixels = MaxPixels) const;

    // Page page's rows as they are decoded: a strip or a row of tiles held
    // at a time. A page that is not stored upright is read whole first.
    std::unique_ptr<TRowReader> Rows(std::uint32_t page, const TReadLimits& limits) const;

    struct TFile;

private:
    std::shared_ptr<TFile> File;
};

} // namespace Formats
