#include "PlatformErrors.h"

#include "FileError.h"
#include "SysUtils.h"

#include <cannyedge/Errors.h>
#include <exception>
#include <new>
#include <system_error>

namespace Api {

void RethrowAsApiError(const std::string& path) {
    try {
        throw;
    } catch (const EOutOfMemory&) {
        throw std::bad_alloc();
    } catch (const EFileError& error) {
        // The file layer's failures carry the system's reason (or ENOTSUP for
        // a file it refuses); the content's failures come as the platform's.
        if (error.Error() != 0) {
            throw cannyedge::FileError(error.FileName(),
                                       std::error_code(error.Error(), std::generic_category()));
        }
        // A failure of the file's content: the platform's exception is nested
        // in it (Api::About), and is the library's error about that file.
        try {
            std::rethrow_if_nested(error);
        } catch (...) {
            RethrowAsApiError(error.FileName());
        }
        throw cannyedge::Error(error.FileName() + ": " + error.Message());
    } catch (const EFOpenError&) {
        // The file was opened once already to learn why it could not be; it
        // went away or changed in between, and the platform keeps no errno.
        throw cannyedge::FileError(path, std::make_error_code(std::errc::io_error));
    } catch (const EReadError&) {
        throw cannyedge::FormatError(path, "the file ends before its picture does");
    } catch (const EInvalidGraphic& error) {
        throw cannyedge::FormatError(path, error.what());
    } catch (const Exception& error) {
        // Beside opening and memory, what fails over a file is a codec with
        // the file's content or with the picture to write in its format.
        if (!path.empty()) {
            throw cannyedge::FormatError(path, error.what());
        }
        throw cannyedge::Error(error.what());
    }
}

} // namespace Api
