/*
 * Keeps a picture in storage that bitmaps share, and leaves the BMP format itself to the Bmp
 * functions. Detach gives a bitmap storage of its own before a change in place, while loading,
 * resizing and converting build new storage and put it into Storage as the last step, so a failure
 * keeps the old picture. Reading goes through ImageOf, which also serves a moved-from bitmap.
 * Saving goes through ImageToSave and then WriteBmp24, into a file, a stream or a vector.
 */
#include "Graphics.h"

#include "SysUtils.h"
#include "bmp/BmpFile.h"
#include "bmp/BmpImage.h"
#include "bmp/BmpPixels.h"
#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"

#include <new>
#include <utility>

namespace Bmp = Platform::Bmp;

struct TBitmap::TStorage {
    Bmp::TBmpImage Image;
};

namespace {

const Bmp::TBmpImage& EmptyImage() noexcept {
    // Static, so that the references handed out stay valid after the call.
    static const Bmp::TBmpImage empty;
    return empty;
}

// A moved-from bitmap has no storage and reads as empty.
const Bmp::TBmpImage& ImageOf(const std::shared_ptr<TBitmap::TStorage>& storage) noexcept {
    return storage ? storage->Image : EmptyImage();
}

[[noreturn]] void ThrowOutOfMemory() {
    throw EOutOfMemory("Out of memory");
}

// Runs an operation that allocates a picture, reporting a failed allocation
// the platform's way.
template <typename Operation>
auto Allocating(Operation operation) {
    // Only std::bad_alloc is turned into EOutOfMemory; the readers' own exceptions pass through
    // unchanged.
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

} // namespace

TBitmap::TBitmap() : Storage(std::make_shared<TStorage>()) {}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const noexcept {
    return ImageOf(Storage).Width;
}

int TBitmap::Height() const noexcept {
    return ImageOf(Storage).Height;
}

TPixelFormat TBitmap::PixelFormat() const noexcept {
    return ImageOf(Storage).Format;
}

std::ptrdiff_t TBitmap::RowStride() const noexcept {
    return static_cast<std::ptrdiff_t>(ImageOf(Storage).Stride);
}

const std::vector<TRGBQuad>& TBitmap::Palette() const noexcept {
    return ImageOf(Storage).Palette;
}

TColorMasks TBitmap::Masks() const noexcept {
    return ImageOf(Storage).Masks;
}

// Makes the storage this bitmap's own before it is written to. After b.Assign(a) the use count is
// 2, so the first writable ScanLine on b copies the image; the next one finds a count of 1 and
// copies nothing. The copy is finished before Storage is replaced, so a failed allocation leaves
// the shared picture in place.
TBitmap::TStorage& TBitmap::Detach() {
    if (!Storage) {
        Storage = std::make_shared<TStorage>();
    } else if (Storage.use_count() > 1) {
        auto own = std::make_shared<TStorage>();
        own->Image = Allocating([this] { return Bmp::CopyImage(Storage->Image); });
        Storage = std::move(own);
    }
    return *Storage;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    const TPixelFormat current = PixelFormat();
    if (format == current) {
        return;
    }
    // From pf8bit to pf24bit goes on to the conversion; from pf24bit to pf8bit throws, with the
    // picture unchanged.
    if (format != pf24bit) {
        throw Exception("Pixel format conversion not supported");
    }
    auto converted = std::make_shared<TStorage>();
    converted->Image = Allocating([this] { return Bmp::ConvertTo24(ImageOf(Storage)); });
    Storage = std::move(converted);
}

void TBitmap::SetSize(int width, int height) {
    if (width < 0 || height < 0) {
        throw Exception("Invalid bitmap size");
    }
    // Checked ahead of the allocation, so that a size too large to hold ends as EOutOfMemory like
    // a failed allocation.
    if (!Bmp::SizeCanBeHeld(width, height)) {
        ThrowOutOfMemory();
    }
    // This refers into the present storage, so Storage may be replaced only after the format,
    // palette and masks have been taken from it.
    const Bmp::TBmpImage& old = ImageOf(Storage);
    auto resized = std::make_shared<TStorage>();
    resized->Image = Allocating([&] { return Bmp::AllocateBlackImage(width, height, old.Format); });
    resized->Image.Palette = old.Palette;
    resized->Image.Masks = old.Masks;
    Storage = std::move(resized);
}

std::uint8_t* TBitmap::ScanLine(int y) {
    // The index is checked before Detach, so a bad one never costs a copy. A non-const bitmap
    // picks this overload even for reading; go through a const reference to read shared pixels
    // without copying them.
    if (y < 0 || y >= Height()) {
        throw Exception("Scan line index out of range");
    }
    return Detach().Image.Row(y);
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    if (y < 0 || y >= Height()) {
        throw Exception("Scan line index out of range");
    }
    return ImageOf(Storage).Row(y);
}

void TBitmap::SetPalette(std::vector<TRGBQuad> palette) {
    Detach().Image.Palette = std::move(palette);
}

void TBitmap::SetMasks(const TColorMasks& masks) {
    Detach().Image.Masks = masks;
}

void TBitmap::Assign(const TBitmap& source) {
    // Copies the pointer alone, at the same cost for a picture of any size; Detach separates the
    // two at the first write.
    Storage = source.Storage;
}

namespace {

// The picture as the 24-bit image a file holds: image itself, or a copy
// converted into converted.
const Bmp::TBmpImage& ImageToSave(const Bmp::TBmpImage& image, Bmp::TBmpImage& converted) {
    // The result refers to one of the two arguments, so callers keep converted alive until the
    // writing is done.
    if (image.Width == 0 || image.Height == 0) {
        throw Exception("Cannot save an empty bitmap");
    }
    if (image.Format == pf24bit) {
        return image;
    }
    converted = Allocating([&] { return Bmp::ConvertTo24(image); });
    return converted;
}

// Keeps what is written to it.
class TByteStream final : public TStream {
public:
    void WriteBuffer(const void* Buffer, std::size_t Count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
        Bytes.insert(Bytes.end(), bytes, bytes + Count);
    }
    std::vector<std::uint8_t> Bytes;
};

} // namespace

void TBitmap::LoadFromFile(const std::string& fileName) {
    // The reader fills new storage, so an exception from it leaves this bitmap, and those sharing
    // its pixels, as they were.
    auto loaded = std::make_shared<TStorage>();
    loaded->Image = Allocating([&] { return Bmp::ReadBmpFile(fileName); });
    Storage = std::move(loaded);
}

void TBitmap::LoadFromStream(Platform::TByteSource& source) {
    auto loaded = std::make_shared<TStorage>();
    loaded->Image = Allocating([&] { return Bmp::ReadBmp(source); });
    Storage = std::move(loaded);
}

void TBitmap::LoadFromBuffer(std::span<const std::uint8_t> data) {
    auto loaded = std::make_shared<TStorage>();
    loaded->Image = Allocating([&] { return Bmp::ReadBmp(data); });
    Storage = std::move(loaded);
}

std::vector<std::uint8_t> TBitmap::SaveToBuffer() const {
    Bmp::TBmpImage converted;
    const Bmp::TBmpImage& image = ImageToSave(ImageOf(Storage), converted);
    TByteStream stream;
    Allocating([&] {
        // Room for the whole file is reserved up front, so that appending block after block need
        // not move the bytes already written.
        stream.Bytes.reserve(Bmp::Bmp24FileSize(image));
        Bmp::WriteBmp24(image, stream);
    });
    // Bytes is a member of a local object, which a plain return would copy; the move hands the
    // buffer over.
    return std::move(stream.Bytes);
}

void TBitmap::SaveToStream(TStream* Stream) const {
    Bmp::TBmpImage converted;
    const Bmp::TBmpImage& image = ImageToSave(ImageOf(Storage), converted);
    Allocating([&] { Bmp::WriteBmp24(image, *Stream); });
}

void TBitmap::SaveToFile(const std::string& fileName) const {
    // The picture is ready before the file is touched: a bitmap that cannot
    // be saved leaves an existing file as it was.
    Bmp::TBmpImage converted;
    const Bmp::TBmpImage& image = ImageToSave(ImageOf(Storage), converted);
    Bmp::TOutputFile file(fileName);
    Allocating([&] { Bmp::WriteBmp24(image, file); });
    // Reached only when the writing succeeded; after an exception, file is left to its destructor.
    file.Close();
}

void TPicture::Assign(const TBitmap& source) {
    Held.Assign(source);
    // Held already has the new picture when the callback runs. The test is needed because calling
    // an empty std::function throws.
    if (OnChange) {
        OnChange();
    }
}
