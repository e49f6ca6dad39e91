// The graphics classes of the platform layer: TBitmap and TPicture. No GUI
// dependency: pictures live in memory and are read from and written to BMP files.
#pragma once

#include "ByteSource.h"
#include "Classes.h"
#include "PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A picture held in memory, rows addressed from the top.
//
// Copies share their pixels until one of them asks for writable rows, so
// Assign and copying are cheap and a write through one copy never shows in
// another.
class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap&) = default;
    TBitmap(TBitmap&&) noexcept = default;
    TBitmap& operator=(const TBitmap&) = default;
    TBitmap& operator=(TBitmap&&) noexcept = default;
    ~TBitmap();

    int Width() const noexcept;
    int Height() const noexcept;
    bool Empty() const noexcept { return Width() == 0 || Height() == 0; }

    // A new bitmap is pf24bit and 0 x 0.
    TPixelFormat PixelFormat() const noexcept;
    // Converting to pf24bit works from every format; setting the current format
    // changes nothing; any other conversion throws Exception.
    void SetPixelFormat(TPixelFormat format);

    // Resizes to width x height of the current format; every pixel (index 0 for
    // palette formats) becomes black. Throws EOutOfMemory or Exception for sizes
    // that cannot be held.
    void SetSize(int width, int height);

    // Row y counted from the top. A row holds at least
    // ceil(Width * bits per pixel / 8) bytes and may be padded beyond them.
    // The writable form gives this bitmap its own copy of shared pixels first.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;
    // The length of a row in bytes, padding included (a multiple of 4). Rows
    // are stored bottom row first, one after the other: ScanLine(y + 1) is
    // ScanLine(y) - RowStride().
    std::ptrdiff_t RowStride() const noexcept;

    // Palette of pf1bit, pf2bit, pf4bit and pf8bit pictures. Indexes beyond it
    // are black.
    const std::vector<TRGBQuad>& Palette() const noexcept;
    void SetPalette(std::vector<TRGBQuad> palette);
    // Channel layout of pf16bit and pf32bit pictures.
    TColorMasks Masks() const noexcept;
    void SetMasks(const TColorMasks& masks);

    // Takes the same picture as source: size, format, palette, masks and pixels.
    void Assign(const TBitmap& source);

    // Replaces the picture with the one in a BMP file, buffer or byte source.
    // Throws EFOpenError, EReadError or EInvalidGraphic with the platform's
    // message; on failure the bitmap keeps its previous picture.
    //
    // Every way reads the BMP as a stream checked as it comes, never past
    // what its headers declare. LoadFromFile takes regular files only: any
    // other name (a FIFO, device, socket or folder) is "Cannot open file"
    // at once, so loading never waits or reads without end. LoadFromStream
    // takes anything, such as a pipe or standard input, through a source
    // whose Error() tells a failed read from an early end.
    void LoadFromFile(const std::string& fileName);
    void LoadFromBuffer(std::span<const std::uint8_t> data);
    void LoadFromStream(Platform::TByteSource& source);

    // Writes the picture as a 24-bit BMP (bottom-up, 40-byte header), converting
    // a copy when the bitmap is in another format.
    void SaveToFile(const std::string& fileName) const;
    std::vector<std::uint8_t> SaveToBuffer() const;
    // The same file written to Stream a block of rows at a time, without a
    // copy of the whole file in memory.
    void SaveToStream(TStream* Stream) const;

    struct TStorage;

private:
    std::shared_ptr<TStorage> Storage;
    TStorage& Detach();
};

// Holds one picture, as a bitmap.
class TPicture {
public:
    // The held picture; a picture that holds nothing gives an empty bitmap.
    TBitmap& Bitmap() noexcept { return Held; }
    const TBitmap& Bitmap() const noexcept { return Held; }

    // Takes its own copy of the source and reports the change.
    void Assign(const TBitmap& source);
    void Assign(const TPicture& source) { Assign(source.Held); }

    // Called after every Assign, so that a view can resize and repaint.
    std::function<void()> OnChange;

private:
    TBitmap Held;
};
