/*
 * Connects the public read and write calls to the internal picture code, running conversion and
 * file work inside Api::Translating. WriteImage checks its view before that, so a refused picture
 * leaves the file untouched.
 */
#include "Arguments.h"
#include "PictureFiles.h"
#include "PixelCopy.h"
#include "PlatformErrors.h"

#include <cannyedge/Files.h>
#include <stdexcept>

namespace cannyedge {

Image ReadImage(const std::string& path) {
    return Api::Translating(path, [&] { return Api::ToRgbImage(Api::LoadPicture(path)); });
}

void WriteImage(const std::string& path, const ImageView& image) {
    Api::CheckView(image);
    if (image.Empty()) {
        throw std::invalid_argument("cannyedge: an empty picture cannot be written");
    }
    Api::Translating(path, [&] { Api::SavePicture(path, Api::ToBitmap(image)); });
}

} // namespace cannyedge
