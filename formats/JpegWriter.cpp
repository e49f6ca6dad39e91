// The edge map as a grey JPEG at quality 95 (JPEG blurs a black-and-white
// map, so it is written only when asked for, and well), through libjpeg's
// scanline interface a few rows at a time as they come. The settings are
// those TurboJPEG's whole-picture call used for the map before (its
// defaults, the fast integer transform below quality 96, one grey
// component), so the bytes are the same.
//
// libjpeg ends a failed call by jumping out of it (longjmp), so each call
// stands alone in a function whose frame holds nothing with a destructor,
// and the destination's callbacks catch what the stream throws before the
// jump; it is thrown again once the library has returned.

#include "FormatError.h"
#include "FormatWriters.h"
#include "PictureRows.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "JPEG";
constexpr int Quality = 95;
// Rows handed to the library at a time.
constexpr int BandRows = 16;
constexpr std::size_t OutputBufferSize = std::size_t{1} << 16;

// Everything the library's callbacks reach: plain data apart from the caught
// exception, which only code outside the library's calls touches.
struct TJpegContext {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_destination_mgr Destination{};
    std::jmp_buf Jump{};

    TStream* Stream = nullptr;
    std::exception_ptr Failure;
    char Message[JMSG_LENGTH_MAX] = {};
    std::array<std::uint8_t, OutputBufferSize> Buffer{};
};

TJpegContext& ContextOf(j_common_ptr info) {
    return *static_cast<TJpegContext*>(info->client_data);
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
    TJpegContext& context = ContextOf(info);
    (*info->err->format_message)(info, context.Message);
    std::longjmp(context.Jump, 1);
}

void EmitMessage(j_common_ptr, int) {}

// Writes the first count bytes of the buffer; false after a failure, kept in
// context.Failure. Its own frame, ended before any jump.
bool Flush(TJpegContext& context, std::size_t count) noexcept {
    try {
        context.Stream->WriteBuffer(context.Buffer.data(), count);
        return true;
    } catch (...) {
        context.Failure = std::current_exception();
        return false;
    }
}

void InitDestination(j_compress_ptr info) {
    TJpegContext& context = ContextOf(reinterpret_cast<j_common_ptr>(info));
    context.Destination.next_output_byte = context.Buffer.data();
    context.Destination.free_in_buffer = context.Buffer.size();
}

boolean EmptyOutput(j_compress_ptr info) {
    TJpegContext& context = ContextOf(reinterpret_cast<j_common_ptr>(info));
    // As libjpeg asks: the whole buffer, whatever free_in_buffer says.
    if (!Flush(context, context.Buffer.size())) {
        std::longjmp(context.Jump, 1);
    }
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    TJpegContext& context = ContextOf(reinterpret_cast<j_common_ptr>(info));
    if (!Flush(context, context.Buffer.size() - context.Destination.free_in_buffer)) {
        std::longjmp(context.Jump, 1);
    }
}

// Each phase below is one call into the library, as set out at the top.

bool StartCompressing(TJpegContext& context, int width, int height) {
    if (setjmp(context.Jump) != 0) {
        return false;
    }
    jpeg_compress_struct& info = context.Info;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, Quality, TRUE);
    info.dct_method = JDCT_IFAST;
    jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_start_compress(&info, TRUE);
    return true;
}

bool WriteRows(TJpegContext& context, JSAMPROW* rows, int count) {
    if (setjmp(context.Jump) != 0) {
        return false;
    }
    for (int done = 0; done < count;) {
        done += static_cast<int>(jpeg_write_scanlines(&context.Info, rows + done,
                                                      static_cast<JDIMENSION>(count - done)));
    }
    return true;
}

bool FinishCompressing(TJpegContext& context) {
    if (setjmp(context.Jump) != 0) {
        return false;
    }
    jpeg_finish_compress(&context.Info);
    return true;
}

[[noreturn]] void ThrowFailure(const TJpegContext& context) {
    if (context.Failure) {
        std::rethrow_exception(context.Failure);
    }
    if (context.Errors.msg_code == JERR_OUT_OF_MEMORY) {
        throw EOutOfMemory("Out of memory");
    }
    ThrowInvalid(Format, context.Message);
}

struct TCompressor {
    explicit TCompressor(TJpegContext& context) : Context(context) {
        Context.Info.client_data = &Context;
        Context.Info.err = jpeg_std_error(&Context.Errors);
        Context.Errors.error_exit = ErrorExit;
        Context.Errors.emit_message = EmitMessage;
        // jpeg_create_compress fails only for want of memory, through
        // error_exit, which needs a place to jump to.
        if (setjmp(Context.Jump) != 0) {
            throw EOutOfMemory("Out of memory");
        }
        jpeg_create_compress(&Context.Info);
    }
    ~TCompressor() { jpeg_destroy_compress(&Context.Info); }
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;
    TJpegContext& Context;
};

std::unique_ptr<TJpegContext> NewContext(TStream& stream, int width, int height) {
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        ThrowInvalid(Format, "a picture may be at most " + std::to_string(JPEG_MAX_DIMENSION) +
                                 " pixels a side");
    }
    auto context = std::make_unique<TJpegContext>();
    context->Stream = &stream;
    return context;
}

class TJpegRowWriter final : public TRowWriter {
public:
    TJpegRowWriter(TStream& stream, int width, int height)
        : Context(NewContext(stream, width, height)), Compressor(*Context), Height(height) {
        Context->Destination.init_destination = InitDestination;
        Context->Destination.empty_output_buffer = EmptyOutput;
        Context->Destination.term_destination = TermDestination;
        Context->Info.dest = &Context->Destination;
        if (!StartCompressing(*Context, width, height)) {
            ThrowFailure(*Context);
        }
    }

    void Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        if (count < 0 || count > Height - Written) {
            ThrowInvalid(Format, "more rows than the map has");
        }
        JSAMPROW band[BandRows];
        for (int top = 0; top < count; top += BandRows) {
            const int rowsNow = std::min(BandRows, count - top);
            for (int i = 0; i < rowsNow; ++i) {
                // libjpeg reads the rows only, whatever its type says.
                band[i] = const_cast<JSAMPROW>(rows + pitch * (top + i));
            }
            if (!WriteRows(*Context, band, rowsNow)) {
                ThrowFailure(*Context);
            }
        }
        Written += count;
    }

    void Finish() override {
        if (Written != Height) {
            ThrowInvalid(Format, "the map ends before its last row");
        }
        if (!FinishCompressing(*Context)) {
            ThrowFailure(*Context);
        }
    }

private:
    std::unique_ptr<TJpegContext> Context;
    TCompressor Compressor;
    int Height;
    int Written = 0;
};

} // namespace

std::unique_ptr<TRowWriter> OpenJpegRowWriter(TStream& stream, int width, int height) {
    return std::make_unique<TJpegRowWriter>(stream, width, height);
}

void WriteJpeg(TStream& stream, const TBitmap& edgeMap) {
    const auto writer = OpenJpegRowWriter(stream, edgeMap.Width(), edgeMap.Height());
    // The grey samples are the luminance of each pixel, by the pass's weights.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(edgeMap.Width()));
    for (int y = 0; y < edgeMap.Height(); ++y) {
        GreyRow(edgeMap.ScanLine(y), grey.size(), grey.data());
        writer->Write(grey.data(), 0, 1);
    }
    writer->Finish();
}

} // namespace Formats
