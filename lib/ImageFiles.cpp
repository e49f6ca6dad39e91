#include "Arguments.h"
#include "PictureFiles.h"
#include "PixelCopy.h"
#include "PlatformErrors.h"

#include <cannyedge/Files.h>
#include <stdexcept>

namespace cannyedge {

Image ReadImage(const std::string& path) {
    return Api::Translating(
        path, [&] { return Api::ToRgbImage(Api::ReadPictureFile(TSourceFile(path))); });
}

void WriteImage(const std::string& path, const ImageView& image) {
    Api::CheckView(image);
    if (image.Empty()) {
        throw std::invalid_argument("cannyedge: an empty picture cannot be written");
    }
    const auto format = Formats::FormatFromFileName(path);
    if (!format) {
        throw std::invalid_argument("cannyedge: " + path +
                                    ": the extension names no format that is written (" +
                                    Formats::WrittenFormatNames() + ")");
    }
    Api::Translating(path, [&] {
        // Whatever the name leads to is known before the picture is made.
        const TOutputFile output(path);
        Api::WritePictureFile(output, Api::ToBitmap(image), *format);
    });
}

} // namespace cannyedge
