/*
 * One table holds each picture's name, description and maker, and both public functions read it. A
 * new picture therefore needs just a row there to be listed and to be found by name. The order of
 * the rows is the order in which callers see the pictures.
 */
#include "BenchPictures.h"

#include "AdversarialPictures.h"
#include "PhotoMosaic.h"

#include <stdexcept>

namespace {

using TMaker = TBitmap (*)(int, int);

struct TEntry {
    TBenchPicture Picture;
    TMaker Make;
};

// Supplies the seed, so that the mosaic fits the two-argument TMaker signature and looks the same
// at every run.
TBitmap MakePhoto(int width, int height) {
    return MakePhotoMosaic(width, height, 2024);
}

// Built on the first call and kept until the program ends, so the references handed out stay
// valid.
const std::vector<TEntry>& Entries() {
    static const std::vector<TEntry> entries{
        {{"photo", "photographic mosaic: gradients, clouds, shapes, textures, foliage", false},
         MakePhoto},
        {{"stripes-v", "vertical black/white stripes 2 to 8 px wide", true}, MakeVerticalStripes},
        {{"stripes-h", "horizontal stripes 2 to 8 px wide", true}, MakeHorizontalStripes},
        {{"stripes-d45", "diagonal stripes, upper left to lower right", true}, MakeFallingStripes},
        {{"stripes-d135", "diagonal stripes, upper right to lower left", true}, MakeRisingStripes},
        {{"ramps-v", "steep ramps across the columns, every pixel strong", true}, MakeColumnRamps},
        {{"ramps-d", "steep ramps along the diagonal", true}, MakeDiagonalRamps},
        {{"checker", "checkerboard of 4 px squares", true}, MakeCheckerboard},
        {{"noise", "random colour in every pixel", true}, MakeNoise},
        {{"white-frame", "black inside a white frame 16 px wide", true}, MakeWhiteFrame},
        {{"band", "half the rows one sawtooth band of code-0 edges", true}, MakeHugeBand},
    };
    return entries;
}

} // namespace

const std::vector<TBenchPicture>& BenchPictures() {
    // Copies the public half of each row once, which keeps the maker pointers private to this
    // file.
    static const std::vector<TBenchPicture> pictures = [] {
        std::vector<TBenchPicture> list;
        for (const TEntry& entry : Entries()) {
            list.push_back(entry.Picture);
        }
        return list;
    }();
    return pictures;
}

TBitmap MakeBenchPicture(const std::string& name, int width, int height) {
    // Names must match exactly, including case; the first match wins.
    for (const TEntry& entry : Entries()) {
        if (entry.Picture.Name == name) {
            return entry.Make(width, height);
        }
    }
    throw std::invalid_argument("unknown picture: " + name);
}
