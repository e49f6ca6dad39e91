// JPEG through libjpeg-turbo's libjpeg interface, which decodes from a
// source that pulls the file as it is needed, reports warnings apart from
// errors, takes every sampling factor the format allows and tells the scans
// apart. (TurboJPEG of Debian 12, 2.1, offers none of this: its header call
// fails on warnings and on unusual sampling, and it has no scan limit.)
//
// libjpeg ends a failed call by jumping out of it (longjmp). So each call of
// the library stands alone in a function whose frame, like those of the
// callbacks it calls, holds nothing with a destructor, and every callback
// that runs our C++ code catches what it throws first: the jump crosses only
// C frames and plain data. What a callback caught is thrown again after the
// library has returned.

#include "FormatError.h"
#include "FormatReaders.h"
#include "FormatRows.h"
#include "Orientation.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PictureRows.h"
#include "WholeRows.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "JPEG";

// Segments before the picture data (EXIF, colour profiles, ...) may take at
// most this much.
constexpr std::uint64_t HeaderLimit = std::uint64_t{64} << 20;
// The whole file is at most this many times the size of its samples, plus a
// constant for tables and trailing segments. Generous: a progressive file at
// quality 100 stays well under one times. An endless stream ends there.
constexpr std::uint64_t CodedPerSample = 4;
constexpr std::uint64_t CodedSlack = std::uint64_t{16} << 20;
// Each scan costs a pass over the picture's coefficients, however few bytes
// it takes: more than this many scans, libjpeg-turbo's own limit, are
// refused. Real files have about ten.
constexpr int ScanLimit = 500;
// Rows decoded at a time.
constexpr int BandRows = 16;
constexpr std::size_t InputBufferSize = std::size_t{1} << 16;
// An APP1 segment holds at most this many bytes after its length.
constexpr std::size_t MaxSegment = 65533;

// Why a read stopped, when it was our source's doing rather than libjpeg's.
enum class TStop { None, Truncated, HeadersTooLong, FileTooLong, TooLarge, TooManyScans, Failed };

// Everything the library's callbacks reach: plain data apart from the caught
// exception, which only code outside the library's calls touches.
struct TJpegContext {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_source_mgr Source{};
    jpeg_progress_mgr Progress{};
    std::jmp_buf Jump{};

    TPictureInput* Input = nullptr;
    std::exception_ptr Failure;
    TStop Stop = TStop::None;
    char Message[JMSG_LENGTH_MAX] = {};

    std::array<std::uint8_t, InputBufferSize> Buffer{};
    // Bytes handed to the library, and how many it may have.
    std::uint64_t Consumed = 0;
    std::uint64_t Limit = HeaderLimit;
    // The largest picture read at all, checked as soon as the frame header
    // is in; the limit of the way it is read is checked after the headers.
    std::uint64_t MaxPixels = Formats::MaxPixels;
    bool SizeChecked = false;
    // A picture of one scan is being decoded: a file that ends now may lack
    // only its end marker, and gets one. Whether it lacked more, libjpeg
    // tells by the warning that the scan's data ran out.
    bool MayEnd = false;
    bool EndInserted = false;

    // The first EXIF block, after "Exif\0\0".
    std::array<std::uint8_t, MaxSegment> Exif{};
    std::size_t ExifSize = 0;
};

TJpegContext& ContextOf(j_common_ptr info) {
    return *static_cast<TJpegContext*>(info->client_data);
}

TJpegContext& ContextOf(j_decompress_ptr info) {
    return ContextOf(reinterpret_cast<j_common_ptr>(info));
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
    TJpegContext& context = ContextOf(info);
    (*info->err->format_message)(info, context.Message);
    std::longjmp(context.Jump, 1);
}

[[noreturn]] void StopWith(j_decompress_ptr info, TStop stop) {
    TJpegContext& context = ContextOf(info);
    context.Stop = stop;
    std::longjmp(context.Jump, 1);
}

// Warnings (corrupt data that the decoder goes past, extraneous bytes, an
// unknown colour transform) are not errors: other readers shrug them off.
// Neither they nor trace messages are printed.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    ++info->err->num_warnings;
    // The scan's data ran out at the end marker put in for the file's end:
    // the file was cut short, not only of its marker.
    if (info->err->msg_code == JWRN_HIT_MARKER && ContextOf(info).EndInserted) {
        StopWith(reinterpret_cast<j_decompress_ptr>(info), TStop::Truncated);
    }
}

// Reads the next piece of the input into the buffer; 0 at the end or after
// a failure, kept in context.Failure. Its own frame, ended before any jump.
std::size_t ReadPiece(TJpegContext& context, std::size_t most) noexcept {
    try {
        return context.Input->Read(context.Buffer.data(), most);
    } catch (...) {
        context.Failure = std::current_exception();
        return 0;
    }
}

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

// Once the frame header has been read, the picture's size is checked before
// anything more is read, and the file may go on only as far as a picture of
// that size can need.
bool FrameSeen(TJpegContext& context) noexcept {
    const jpeg_decompress_struct& info = context.Info;
    if (!context.SizeChecked && info.image_width != 0 && info.image_height != 0) {
        const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
        if (pixels > context.MaxPixels) {
            return false;
        }
        context.SizeChecked = true;
        context.Limit = context.Consumed +
                        pixels * std::uint64_t(info.num_components) * CodedPerSample + CodedSlack;
    }
    return true;
}

boolean FillInput(j_decompress_ptr info) {
    TJpegContext& context = ContextOf(info);
    if (!FrameSeen(context)) {
        StopWith(info, TStop::TooLarge);
    }
    if (context.Consumed >= context.Limit) {
        StopWith(info, context.SizeChecked ? TStop::FileTooLong : TStop::HeadersTooLong);
    }
    const std::size_t most = static_cast<std::size_t>(
        std::min<std::uint64_t>(InputBufferSize, context.Limit - context.Consumed + 1));
    const std::size_t got = ReadPiece(context, most);
    if (context.Failure) {
        StopWith(info, TStop::Failed);
    }
    if (got == 0 && context.MayEnd && !context.EndInserted) {
        // As libjpeg's own sources do at the end of a file.
        static constexpr JOCTET End[2] = {0xFF, JPEG_EOI};
        context.EndInserted = true;
        context.Source.next_input_byte = End;
        context.Source.bytes_in_buffer = sizeof End;
        return TRUE;
    }
    if (got == 0) {
        StopWith(info, TStop::Truncated);
    }
    context.Consumed += got;
    context.Source.next_input_byte = context.Buffer.data();
    context.Source.bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    while (count > 0) {
        if (source.bytes_in_buffer == 0) {
            FillInput(info);
        }
        const std::size_t part =
            std::min<std::size_t>(static_cast<std::size_t>(count), source.bytes_in_buffer);
        source.next_input_byte += part;
        source.bytes_in_buffer -= part;
        count -= static_cast<long>(part);
    }
}

std::uint8_t NextByte(j_decompress_ptr info) {
    jpeg_source_mgr& source = *info->src;
    if (source.bytes_in_buffer == 0) {
        FillInput(info);
    }
    --source.bytes_in_buffer;
    return *source.next_input_byte++;
}

// APP1: the first EXIF block is kept for its orientation, the rest (more
// EXIF, XMP) skipped.
boolean ReadApp1(j_decompress_ptr info) {
    TJpegContext& context = ContextOf(info);
    const std::size_t high = NextByte(info);
    const std::size_t length = high << 8 | NextByte(info);
    // As libjpeg does, a length below 2 is a segment with no payload.
    const std::size_t payload = length > 2 ? length - 2 : 0;
    constexpr std::uint8_t Signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::size_t at = 0;
    bool exif = context.ExifSize == 0;
    for (; at < payload && at < sizeof Signature && exif; ++at) {
        exif = NextByte(info) == Signature[at];
    }
    if (exif && at == sizeof Signature) {
        for (; at < payload; ++at) {
            context.Exif[context.ExifSize++] = NextByte(info);
        }
    }
    SkipInput(info, static_cast<long>(payload - at));
    return TRUE;
}

void CountScans(j_common_ptr info) {
    const auto decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > ScanLimit) {
        StopWith(decompress, TStop::TooManyScans);
    }
}

// Each phase below is one call into the library, as set out at the top.

bool ReadHeader(TJpegContext& context) {
    if (setjmp(context.Jump) != 0) {
        return false;
    }
    jpeg_read_header(&context.Info, TRUE);
    return true;
}

bool StartDecoding(TJpegContext& context, J_COLOR_SPACE colours) {
    if (setjmp(context.Jump) != 0) {
        return false;
    }
    context.Info.out_color_space = colours;
    jpeg_start_decompress(&context.Info);
    return true;
}

// Up to want rows (at most BandRows) to the rows pointers point to; the
// number read.
bool ReadRows(TJpegContext& context, JSAMPROW* pointers, int want, int& rows) {
    if (setjmp(context.Jump) != 0) {
        return false;
    }
    rows = 0;
    while (rows < want && context.Info.output_scanline < context.Info.output_height) {
        rows += static_cast<int>(jpeg_read_scanlines(&context.Info, pointers + rows,
                                                     static_cast<JDIMENSION>(want - rows)));
    }
    return true;
}

bool FinishDecoding(TJpegContext& context) {
    if (setjmp(context.Jump) != 0) {
        return false;
    }
    jpeg_finish_decompress(&context.Info);
    return true;
}

// Throws what stopped a phase.
[[noreturn]] void ThrowFailure(TJpegContext& context) {
    const std::uint64_t width = context.Info.image_width;
    const std::uint64_t height = context.Info.image_height;
    switch (context.Stop) {
    case TStop::Failed:
        std::rethrow_exception(context.Failure);
    case TStop::Truncated:
        ThrowTruncated(Format);
    case TStop::HeadersTooLong:
        ThrowInvalid(Format, "the headers are too long");
    case TStop::FileTooLong:
        ThrowInvalid(Format, "the file is longer than a picture of its size can need");
    case TStop::TooLarge:
        CheckPictureSize(Format, width, height, context.MaxPixels);
        break;
    case TStop::TooManyScans:
        ThrowInvalid(Format, "the picture has more than " + std::to_string(ScanLimit) + " scans");
    case TStop::None:
        break;
    }
    const int code = context.Errors.msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
        throw EOutOfMemory("Out of memory");
    }
    ThrowInvalid(Format, context.Message);
}

// What decoding keeps besides the picture: a picture of more than one scan
// is held as its coefficients, 2 bytes a sample, in blocks padded to whole
// sampling units.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) {
        return 0;
    }
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto round = [](std::uint64_t value, std::uint64_t unit) {
            return (value + unit - 1) / unit * unit;
        };
        bytes += round(component.width_in_blocks, std::uint64_t(component.h_samp_factor)) *
                 round(component.height_in_blocks, std::uint64_t(component.v_samp_factor)) *
                 DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// A band of CMYK rows into BGR, the inks as stored, or inverted as Adobe
// writes them.
void CmykToBgr(const std::uint8_t* cmyk, std::size_t width, std::uint8_t* bgr,
               bool inverted) noexcept {
    const std::uint8_t flip = inverted ? 255 : 0;
    for (std::size_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const std::uint8_t black = cmyk[3] ^ flip;
        bgr[0] = InkToLight(cmyk[2] ^ flip, black);
        bgr[1] = InkToLight(cmyk[1] ^ flip, black);
        bgr[2] = InkToLight(cmyk[0] ^ flip, black);
    }
}

struct TDecompressor {
    explicit TDecompressor(TJpegContext& context) : Context(context) {
        Context.Info.err = jpeg_std_error(&Context.Errors);
        Context.Errors.error_exit = ErrorExit;
        Context.Errors.emit_message = EmitMessage;
        // jpeg_create_decompress fails only for want of memory, through
        // error_exit, which needs a place to jump to.
        if (setjmp(Context.Jump) != 0) {
            throw EOutOfMemory("Out of memory");
        }
        jpeg_create_decompress(&Context.Info);
    }
    ~TDecompressor() { jpeg_destroy_decompress(&Context.Info); }
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;
    TJpegContext& Context;
};

// A JPEG's headers read, its size checked and its decoding begun; its rows
// then come in order, as the library decodes them.
class TJpegDecoder {
public:
    // The limit is maxPixels, or uprightMaxPixels for a picture whose EXIF
    // orientation is 1.
    TJpegDecoder(TPictureInput& input, std::uint64_t maxPixels, std::uint64_t uprightMaxPixels)
        : Context(NewContext(input, std::max(maxPixels, uprightMaxPixels))),
          Decompressor(*Context) {
        TJpegContext& context = *Context;
        jpeg_decompress_struct& info = context.Info;
        context.Source.init_source = InitSource;
        context.Source.fill_input_buffer = FillInput;
        context.Source.skip_input_data = SkipInput;
        context.Source.resync_to_restart = jpeg_resync_to_restart;
        context.Source.term_source = TermSource;
        info.src = &context.Source;
        context.Progress.progress_monitor = CountScans;
        info.progress = &context.Progress;
        jpeg_set_marker_processor(&info, JPEG_APP0 + 1, ReadApp1);
        // Beyond the coefficients checked below, the library is left only the
        // rest of the working memory; more is its "out of memory".
        info.mem->max_memory_to_use = static_cast<long>(WorkingMemory);

        if (!ReadHeader(context)) {
            ThrowFailure(context);
        }
        const std::uint64_t width = info.image_width;
        const std::uint64_t height = info.image_height;
        Orientation =
            context.ExifSize == 0 ? 1 : ExifOrientation({context.Exif.data(), context.ExifSize});
        CheckPictureSize(Format, width, height, Orientation == 1 ? uprightMaxPixels : maxPixels);
        FrameSeen(context);
        CheckWorkingMemory(Format, "for progressive decoding", width, height,
                           CoefficientBytes(info));
        Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        Inverted = info.saw_Adobe_marker != 0;
    }

    int Width() const noexcept { return static_cast<int>(Context->Info.image_width); }
    int Height() const noexcept { return static_cast<int>(Context->Info.image_height); }
    int PictureOrientation() const noexcept { return Orientation; }
    // Whether the picture has one grey component.
    bool Grey() const noexcept { return Context->Info.jpeg_color_space == JCS_GRAYSCALE; }

    // Begins decoding, once the caller has what the rows go to: BGR, or for
    // a grey picture with grey set, a byte of grey a pixel.
    void Start(bool grey = false) {
        const J_COLOR_SPACE colours = Cmyk             ? JCS_CMYK
                                      : grey && Grey() ? JCS_GRAYSCALE
                                                       : JCS_EXT_BGR;
        if (!StartDecoding(*Context, colours)) {
            ThrowFailure(*Context);
        }
        const auto width = static_cast<std::size_t>(Width());
        if (Cmyk) {
            Band.resize(width * 4 * BandRows);
        }
        Context->MayEnd = CoefficientBytes(Context->Info) == 0;
    }

    // The next count rows as Start asked, row i at rows + i * pitch; after
    // the last, the rest of the file up to its end marker.
    void Read(std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
        if (count < 0 || count > Height() - Next) {
            throw EReadError("Stream read error");
        }
        const auto width = static_cast<std::size_t>(Width());
        for (int done = 0; done < count;) {
            const int want = std::min(BandRows, count - done);
            JSAMPROW pointers[BandRows];
            for (int i = 0; i < want; ++i) {
                // CMYK rows are decoded apart and converted; others go
                // straight to their place.
                pointers[i] = Cmyk ? Band.data() + width * 4 * static_cast<std::size_t>(i)
                                   : rows + pitch * (done + i);
            }
            int got = 0;
            if (!ReadRows(*Context, pointers, want, got)) {
                ThrowFailure(*Context);
            }
            for (int i = 0; Cmyk && i < got; ++i) {
                CmykToBgr(pointers[i], width, rows + pitch * (done + i), Inverted);
            }
            done += got;
        }
        Next += count;
        if (Next == Height() && !FinishDecoding(*Context)) {
            ThrowFailure(*Context);
        }
    }

private:
    static std::unique_ptr<TJpegContext> NewContext(TPictureInput& input, std::uint64_t maxPixels) {
        auto context = std::make_unique<TJpegContext>();
        context->Input = &input;
        context->MaxPixels = maxPixels;
        context->Info.client_data = context.get();
        return context;
    }

    std::unique_ptr<TJpegContext> Context;
    TDecompressor Decompressor;
    int Orientation = 1;
    bool Cmyk = false;
    bool Inverted = false;
    std::vector<std::uint8_t> Band;
    int Next = 0;
};

TBitmap ReadWhole(TJpegDecoder& decoder, std::uint64_t maxPixels) {
    const auto width = static_cast<std::size_t>(decoder.Width());
    TUprightRows upright(Format, width, static_cast<std::uint64_t>(decoder.Height()),
                         decoder.PictureOrientation(), maxPixels);
    decoder.Start();
    std::vector<std::uint8_t> band(width * 3 * BandRows);
    for (int top = 0; top < decoder.Height(); top += BandRows) {
        const int rows = std::min(BandRows, decoder.Height() - top);
        decoder.Read(band.data(), static_cast<std::ptrdiff_t>(width * 3), rows);
        for (int r = 0; r < rows; ++r) {
            upright.PutRow(static_cast<std::size_t>(top + r), 0,
                           band.data() + width * 3 * static_cast<std::size_t>(r), width);
        }
    }
    return upright.Take();
}

// A grey picture's rows in grey: a third of the bytes to hand on and to hold.
// After a failure libjpeg's state is undefined: TFormatRows hands out nothing
// more.
class TJpegRows final : public TFormatRows {
public:
    explicit TJpegRows(std::unique_ptr<TJpegDecoder> decoder)
        : TFormatRows(decoder->Width(), decoder->Height(),
                      decoder->Grey() ? TRowPixels::Grey : TRowPixels::Bgr),
          Decoder(std::move(decoder)) {
        Decoder->Start(true);
    }

private:
    void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        Decoder->Read(rows, pitch, count);
    }

    std::unique_ptr<TJpegDecoder> Decoder;
};

} // namespace

TBitmap ReadJpeg(TPictureInput& input, const TReadLimits& limits) {
    TJpegDecoder decoder(input, limits.WholeMaxPixels, limits.WholeMaxPixels);
    return ReadWhole(decoder, limits.WholeMaxPixels);
}

std::unique_ptr<TRowReader> OpenJpegRowReader(TPictureInput& input, const TReadLimits& limits) {
    auto decoder =
        std::make_unique<TJpegDecoder>(input, limits.WholeMaxPixels, limits.StreamedMaxPixels);
    if (decoder->PictureOrientation() != 1) {
        // The stored rows go to the upright picture's columns.
        return WholeRows(ReadWhole(*decoder, limits.WholeMaxPixels));
    }
    return std::make_unique<TJpegRows>(std::move(decoder));
}

} // namespace Formats
