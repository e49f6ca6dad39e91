/*
 * Reads and writes picture files for callers of the library, and makes an edge map file straight
 * from a picture file. Arguments are checked before Api::Translating is entered, and the file work
 * runs inside it. The overloads differ only in the pixel limits they pass to ReadWithin and
 * WriteEdgeMapWithin, which do the work.
 */
#include "Arguments.h"
#include "PictureFiles.h"
#include "PixelCopy.h"
#include "PlatformErrors.h"

#include <cannyedge/Files.h>
#include <stdexcept>
#include <string>

namespace cannyedge {
namespace {

// The format output's extension names. Throws std::invalid_argument when it
// names none that is written.
Formats::TPictureFormat FormatOf(const std::string& output) {
    const auto format = Formats::FormatFromFileName(output);
    if (!format) {
        throw std::invalid_argument("cannyedge: " + output +
                                    ": the extension names no format that is written (" +
                                    Formats::WrittenFormatNames() + ")");
    }
    return *format;
}

// The public limits and the readers' defaults are separate constants, so changing one without the
// other stops the build here.
static_assert(Formats::TReadLimits{}.WholeMaxPixels == static_cast<std::uint64_t>(MaxPixels) &&
                  Formats::TReadLimits{}.StreamedMaxPixels ==
                      static_cast<std::uint64_t>(StreamedMaxPixels),
              "the documented limits are the readers' own");

// maxPixels for every format. Throws std::invalid_argument unless it is
// positive.
Formats::TReadLimits LimitsOf(std::int64_t maxPixels) {
    // This has to come before the cast to unsigned, where -1 would become 18446744073709551615 and
    // lift the limit.
    if (maxPixels <= 0) {
        throw std::invalid_argument("cannyedge: the pixel limit must be positive, not " +
                                    std::to_string(maxPixels));
    }
    return Formats::TReadLimits::All(static_cast<std::uint64_t>(maxPixels));
}

Image ReadWithin(const std::string& path, const Formats::TReadLimits& limits) {
    return Api::Translating(path, [&] { return Api::ReadRgbImageFile(TSourceFile(path), limits); });
}

void WriteEdgeMapWithin(const std::string& input, const std::string& output, const Options& options,
                        const Formats::TReadLimits& limits) {
    Api::CheckOptions(options);
    // The format depends on the name alone, so an unusable extension is reported before the input
    // is opened.
    const Formats::TPictureFormat format = FormatOf(output);
    Api::Translating(input, [&] {
        const TSourceFile source(input);
        // WriteEdgeMapFile checks this too, but only once it has a target; asking here reports an
        // input that cannot be opened even when the output's name is bad as well.
        Api::CheckOpened(source);
        // This only looks at what the name leads to. The output is opened when the first map is
        // written, so an input that holds no picture leaves an existing file as it was.
        const TOutputFile target(output);
        Api::WriteEdgeMapFile(source, target, format,
                              {options.Thresholds.Low, options.Thresholds.High},
                              {options.Threads, 0}, limits);
    });
}

} // namespace

Image ReadImage(const std::string& path) {
    // The whole picture is held: MaxPixels for every format.
    return ReadWithin(path, Formats::TReadLimits::All(Formats::MaxPixels));
}

Image ReadImage(const std::string& path, std::int64_t maxPixels) {
    return ReadWithin(path, LimitsOf(maxPixels));
}

void WriteImage(const std::string& path, const ImageView& image) {
    Api::CheckView(image);
    // CheckView accepts an empty picture, so it is refused separately here.
    if (image.Empty()) {
        throw std::invalid_argument("cannyedge: an empty picture cannot be written");
    }
    const Formats::TPictureFormat format = FormatOf(path);
    Api::Translating(path, [&] {
        // Whatever the name leads to is known before the picture is made.
        const TOutputFile output(path);
        // ToBitmap runs before WritePictureFile opens the output, so a failed conversion leaves
        // the old file in place.
        Api::WritePictureFile(output, Api::ToBitmap(image), format);
    });
}

void WriteEdgeMap(const std::string& input, const std::string& output, const Options& options) {
    // The empty braces take the readers' default limits, with separate values for pictures held
    // whole and pictures streamed; the overload below sets one value for every format.
    WriteEdgeMapWithin(input, output, options, {});
}

void WriteEdgeMap(const std::string& input, const std::string& output, const Options& options,
                  std::int64_t maxPixels) {
    WriteEdgeMapWithin(input, output, options, LimitsOf(maxPixels));
}

} // namespace cannyedge
