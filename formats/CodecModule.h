// The codec module (CodecTable.h), loaded the first time a picture needs one
// of its codecs, so that a program reading and writing BMP or PNM never maps
// libspng, libturbojpeg, libtiff, libwebp and what they pull in: mapping and
// relocating them costs every process several milliseconds.
#pragma once

#include "CodecTable.h"

namespace Formats {

// One loaded codec module, held until this goes. fileName is looked for as a
// library the object holding this code needs: through LD_LIBRARY_PATH, that
// object's RUNPATH, which the build sets to the folder the module is built or
// installed in, and the system's folders. Throws Exception "Cannot load the picture codecs (TEXT)",
// TEXT dlerror's, when the module or a library it needs cannot be loaded, or
// it is not of this build.
class TCodecModule {
public:
    explicit TCodecModule(const char* fileName);
    ~TCodecModule();
    TCodecModule(const TCodecModule&) = delete;
    TCodecModule& operator=(const TCodecModule&) = delete;

    const TCodecTable& Codecs() const noexcept { return *Table; }

private:
    void* Handle = nullptr;
    const TCodecTable* Table = nullptr;
};

// The codecs of this build's module, loaded by the first call; a call after
// a failed load tries again. Throws as TCodecModule's constructor.
const TCodecTable& Codecs();

} // namespace Formats
