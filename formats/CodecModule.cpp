#include "CodecModule.h"

#include "SysUtils.h"

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace Formats {

namespace {

[[noreturn]] void ThrowNotLoaded(const std::string& reason) {
    throw Exception("Cannot load the picture codecs (" + reason + ")");
}

// The folders the loader searches for a library that the object holding this
// code needs: LD_LIBRARY_PATH, the object's RUNPATH ($ORIGIN expanded), the
// system's. dlopen's own search would go by the object that calls it, which
// is not this one where a sanitizer's dlopen wrapper, in its own library,
// stands between. Empty when the loader will not tell.
std::vector<std::string> SearchPath() {
    Dl_info info{};
    // glibc's handles are the objects' link maps.
    void* self = nullptr;
    if (::dladdr1(reinterpret_cast<const void*>(&Codecs), &info, &self, RTLD_DL_LINKMAP) == 0 ||
        self == nullptr) {
        return {};
    }
    Dl_serinfo size{};
    if (::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) {
        return {};
    }
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* paths = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *paths = size;
    if (::dlinfo(self, RTLD_DI_SERINFO, paths) != 0) {
        return {};
    }
    std::vector<std::string> folders;
    for (unsigned i = 0; i < paths->dls_cnt; ++i) {
        folders.emplace_back(paths->dls_serpath[i].dls_name);
    }
    return folders;
}

// fileName in the first folder of SearchPath that holds it; as it is when
// none does, or it names a folder itself, for dlopen's own search and reason.
std::string Located(const char* fileName) {
    if (std::strchr(fileName, '/') == nullptr) {
        for (std::string path : SearchPath()) {
            if (!path.empty() && path.back() != '/') {
                path += '/';
            }
            path += fileName;
            if (::access(path.c_str(), F_OK) == 0) {
                return path;
            }
        }
    }
    return fileName;
}

} // namespace

TCodecModule::TCodecModule(const char* fileName) {
    // RTLD_NOW: a missing symbol fails here, not in the middle of a read.
    // RTLD_NODELETE: pictures and their shared-pointer control blocks made by
    // the module's code may outlive this handle (a static destroyed after
    // it), so its code stays mapped.
    Handle = ::dlopen(Located(fileName).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (Handle == nullptr) {
        const char* reason = ::dlerror();
        ThrowNotLoaded(reason != nullptr ? reason : fileName);
    }
    const auto entry =
        reinterpret_cast<TCodecEntry>(::dlvsym(Handle, CodecEntryName, CodecEntryVersion));
    Functions = entry != nullptr ? entry() : nullptr;
    if (Functions == nullptr || std::strcmp(Functions->Build, CANNY_CODECS_BUILD) != 0) {
        ::dlclose(Handle);
        ThrowNotLoaded(std::string(fileName) + ": not the codec module of version " +
                       CANNY_CODECS_BUILD);
    }
}

TCodecModule::~TCodecModule() {
    ::dlclose(Handle);
}

const TCodecModule& Codecs() {
    // Immutable once made, so threads share it freely; the initialisation is
    // thread-safe, and a constructor that throws leaves it for the next call.
    static const TCodecModule module(CANNY_CODECS_MODULE);
    return module;
}

} // namespace Formats
