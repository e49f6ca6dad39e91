// The codec module (CodecTable.h), loaded the first time a picture needs one
// of its codecs, so that a program reading and writing BMP or PNM never maps
// libspng, libturbojpeg, libtiff, libwebp and what they pull in: mapping and
// relocating them costs every process several milliseconds.
#pragma once

#include "Classes.h"
#include "CodecTable.h"
#include "Graphics.h"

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

    const TCodecTable& Table() const noexcept { return *Functions; }

    // The module's codecs. Each throws what the codec threw, as its type with
    // its message; a writer, what stream threw.
    TBitmap ReadPng(TPictureInput& input) const { return ReadWith(Functions->ReadPng, input); }
    TBitmap ReadJpeg(TPictureInput& input) const { return ReadWith(Functions->ReadJpeg, input); }
    TBitmap ReadTiff(TPictureInput& input) const { return ReadWith(Functions->ReadTiff, input); }
    TBitmap ReadWebP(TPictureInput& input) const { return ReadWith(Functions->ReadWebP, input); }
    void WritePng(TStream& stream, const TBitmap& edgeMap) const {
        WriteWith(Functions->WritePng, stream, edgeMap);
    }
    void WriteJpeg(TStream& stream, const TBitmap& edgeMap) const {
        WriteWith(Functions->WriteJpeg, stream, edgeMap);
    }
    void WriteTiff(TStream& stream, const TBitmap& edgeMap) const {
        WriteWith(Functions->WriteTiff, stream, edgeMap);
    }
    void WriteWebP(TStream& stream, const TBitmap& edgeMap) const {
        WriteWith(Functions->WriteWebP, stream, edgeMap);
    }

    // One reader or writer of a table called as above (CodecCalls.cpp).
    static TBitmap ReadWith(TCodecReader reader, TPictureInput& input);
    static void WriteWith(TCodecWriter writer, TStream& stream, const TBitmap& edgeMap);

private:
    void* Handle = nullptr;
    const TCodecTable* Functions = nullptr;
};

// The codecs of this build's module, loaded by the first call; a call after
// a failed load tries again. Throws as TCodecModule's constructor.
const TCodecModule& Codecs();

} // namespace Formats
