#include "CodecModule.h"

#include "SysUtils.h"

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace Formats {

namespace {

[[noreturn]] void ThrowNotLoaded(const std::string& reason) {
    throw Exception("Cannot load the picture codecs (" + reason + ")");
}

} // namespace

TCodecModule::TCodecModule(const char* fileName) {
    // RTLD_NOW: a missing symbol fails here, not in the middle of a read.
    // RTLD_NODELETE: pictures, exceptions and shared-pointer control blocks
    // made by the module's code may outlive this handle (a static destroyed
    // after it, an exception in flight), so its code stays mapped.
    Handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (Handle == nullptr) {
        const char* reason = ::dlerror();
        ThrowNotLoaded(reason != nullptr ? reason : fileName);
    }
    const auto entry = reinterpret_cast<TCodecEntry>(::dlsym(Handle, CodecEntryName));
    Table = entry != nullptr ? entry() : nullptr;
    if (Table == nullptr || std::strcmp(Table->Build, CANNY_CODECS_BUILD) != 0) {
        ::dlclose(Handle);
        ThrowNotLoaded(std::string(fileName) + ": not the codec module of version " +
                       CANNY_CODECS_BUILD);
    }
}

TCodecModule::~TCodecModule() {
    ::dlclose(Handle);
}

const TCodecTable& Codecs() {
    // Immutable once made, so threads share it freely; the initialisation is
    // thread-safe, and a constructor that throws leaves it for the next call.
    static const TCodecModule module(CANNY_CODECS_MODULE);
    return module.Codecs();
}

} // namespace Formats
