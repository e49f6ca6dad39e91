/*
 * Returns the version string the library itself was compiled with.
 */
#include <cannyedge/Version.h>

namespace cannyedge {

const char* Version() noexcept {
    return CANNYEDGE_VERSION_STRING;
}

} // namespace cannyedge
