#include "Arguments.h"
#include "PictureFiles.h"
#include "PixelCopy.h"
#include "PlatformErrors.h"

#include <cannyedge/Files.h>
#include <stdexcept>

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

} // namespace

Image ReadImage(const std::string& path) {
    return Api::Translating(
        path, [&] { return Api::ToRgbImage(Api::ReadPictureFile(TSourceFile(path))); });
}

void WriteImage(const std::string& path, const ImageView& image) {
    Api::CheckView(image);
    if (image.Empty()) {
        throw std::invalid_argument("cannyedge: an empty picture cannot be written");
    }
    const Formats::TPictureFormat format = FormatOf(path);
    Api::Translating(path, [&] {
        // Whatever the name leads to is known before the picture is made.
        const TOutputFile output(path);
        Api::WritePictureFile(output, Api::ToBitmap(image), format);
    });
}

void WriteEdgeMap(const std::string& input, const std::string& output, const Options& options) {
    Api::CheckOptions(options);
    const Formats::TPictureFormat format = FormatOf(output);
    Api::Translating(input, [&] {
        const TSourceFile source(input);
        Api::CheckOpened(source);
        const TOutputFile target(output);
        Api::WriteEdgeMapFile(source, target, format,
                              {options.Thresholds.Low, options.Thresholds.High},
                              {options.Threads, 0});
    });
}

} // namespace cannyedge
