#include "PictureFiles.h"

#include "DetectEdges.h"
#include "FormatRows.h"
#include "FormatWriters.h"
#include "PictureInput.h"
#include "PictureStream.h"
#include "PixelCopy.h"
#include "RowStreams.h"
#include "StreamPass.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Api {

void CheckOpened(const TSourceFile& source) {
    if (source.Error() != 0) {
        throw SystemFileError(source.Name(), "Cannot open file " + source.Name(), source.Error());
    }
}

namespace {

// Runs step, which reads from input, the input of source: a read that failed,
// rather than data that ended early, is an EFileError with the system's
// reason.
template <class TStep>
auto Reading(const TSourceFile& source, const Formats::TPictureInput& input, TStep&& step) {
    try {
        return step();
    } catch (const EReadError& error) {
        if (input.Error() != 0) {
            throw SystemFileError(source.Name(), error.Message(), input.Error());
        }
        throw;
    }
}

// An edge map's bytes on their way to a file: gathered into writes of a
// megabyte (a writer hands out a row at a time) and all written by Flush, so
// that a reader of a stream gets each map whole as soon as it is done.
class TMapBuffer final : public TStream {
public:
    explicit TMapBuffer(TStream& file) : File(file) { Bytes.reserve(Capacity); }

    void WriteBuffer(const void* buffer, std::size_t count) override {
        if (Bytes.size() + count > Capacity) {
            Flush();
        }
        if (count >= Capacity) {
            File.WriteBuffer(buffer, count);
            return;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        Bytes.insert(Bytes.end(), bytes, bytes + count);
    }

    void Flush() {
        if (!Bytes.empty()) {
            File.WriteBuffer(Bytes.data(), Bytes.size());
            Bytes.clear();
        }
    }

private:
    static constexpr std::size_t Capacity = std::size_t{1} << 20;
    TStream& File;
    std::vector<std::uint8_t> Bytes;
};

} // namespace

cannyedge::Image ReadRgbImageFile(const TSourceFile& source, const Formats::TReadLimits& limits) {
    CheckOpened(source);
    // Read from the descriptor opened once, whatever kind of file it is.
    Formats::TPictureInput input(::dup(source.Descriptor()), source.Name());
    return Reading(source, input, [&] {
        const std::unique_ptr<Formats::TRowReader> rows = Formats::OpenRowReader(input, limits);
        return ToRgbImage(*rows);
    });
}

void WritePictureFile(const TOutputFile& output, const TBitmap& picture,
                      Formats::TPictureFormat format, TTemporaryListing* listing) {
    const std::unique_ptr<TPictureOutput> file = output.Open(listing);
    Formats::WritePicture(*file, picture, format);
    file->Commit();
}

namespace {

// Where the maps of a source go: the output, opened once the first picture
// is in, so that an input that holds no picture leaves it as it was; maps
// written as TIFF are the pages of one file, which is written out once the
// last is in (TIFFs cannot follow one another in a stream).
class TMapOutput {
public:
    TMapOutput(const TOutputFile& target, Formats::TPictureFormat format,
               TTemporaryListing* listing)
        : Target(target), Format(format), Listing(listing) {}

    bool Opened() const noexcept { return File != nullptr; }

    // A whole map.
    void Write(const TBitmap& edges) {
        Open();
        if (Format == Formats::TPictureFormat::Tiff) {
            Pages->AddPage(edges);
            return;
        }
        TMapBuffer buffer(*File);
        Formats::WritePicture(buffer, edges, Format);
        buffer.Flush();
    }

    // A map of width x height written a few rows at a time by write, which
    // is given where they go.
    template <class TWrite>
    void WriteRows(int width, int height, TWrite&& write) {
        Open();
        if (Format == Formats::TPictureFormat::Tiff) {
            Pages->BeginPage(width, height);
            write([&](const std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
                Pages->Write(rows, pitch, count);
            });
            return;
        }
        TMapBuffer buffer(*File);
        const std::unique_ptr<Formats::TRowWriter> writer =
            Formats::OpenRowWriter(buffer, Format, width, height);
        write([&](const std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
            writer->Write(rows, pitch, count);
        });
        writer->Finish();
        buffer.Flush();
    }

    // Once every map is written.
    void Commit() {
        if (Pages) {
            std::exchange(Pages, nullptr)->Finish();
        }
        File->Commit();
    }

private:
    void Open() {
        if (!File) {
            File = Target.Open(Listing);
        }
        if (Format == Formats::TPictureFormat::Tiff && !Pages) {
            Pages = std::make_unique<Formats::TTiffMapPages>(*File);
        }
    }

    const TOutputFile& Target;
    const Formats::TPictureFormat Format;
    TTemporaryListing* const Listing;
    std::unique_ptr<TPictureOutput> File;
    std::unique_ptr<Formats::TTiffMapPages> Pages;
};

Edge::TChannels ChannelsOf(Formats::TRowPixels pixels) noexcept {
    return pixels == Formats::TRowPixels::Grey ? Edge::TChannels::Grey : Edge::TChannels::Bgr;
}

} // namespace

void WriteEdgeMapFile(const TSourceFile& source, const TOutputFile& target,
                      Formats::TPictureFormat format, const Edge::TThresholds& thresholds,
                      const Edge::TThreading& threading, const Formats::TReadLimits& limits,
                      TTemporaryListing* listing, const TStreaming& streaming) {
    if (source.Id() && target.Id() == source.Id()) {
        throw EFileError(target.Name(), "Refusing to write over the input file " + source.Name(),
                         EEXIST);
    }
    CheckOpened(source);
    Formats::TPictureInput input(::dup(source.Descriptor()), source.Name());
    Formats::TPictureStream pictures(input, limits);
    TMapOutput output(target, format, listing);
    const auto reading = [&](auto&& step) {
        return About(source.Name(), [&] { return Reading(source, input, step); });
    };
    // Whether a map is on its way out: one cut short must not be committed
    // as a whole one.
    bool partial = false;
    try {
        for (;;) {
            const std::unique_ptr<Formats::TRowReader> rows =
                reading([&] { return pictures.NextRows(); });
            if (!rows) {
                break;
            }
            const int width = rows->Width();
            const int height = rows->Height();
            if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
                streaming.AbovePixels) {
                // Handing the picture over lets the pass work in its pixels
                // instead of a copy, which keeps time and peak memory down.
                TBitmap picture = reading([&] { return Formats::ReadAllRows(*rows, ""); });
                const TBitmap edges = DetectEdges(std::move(picture), thresholds, threading);
                About(target.Name(), [&] { output.Write(edges); });
                continue;
            }
            // Narrow pictures are passed whole (Edge::WholeRowWidth), so
            // they are held to the limit of pictures held whole: a header
            // of a few bytes must not make the pass take all of memory.
            if (width <= Edge::WholeRowWidth &&
                static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
                    limits.WholeMaxPixels) {
                reading([&] {
                    throw EInvalidGraphic(
                        "the picture is too large to be passed whole (" + std::to_string(width) +
                        " x " + std::to_string(height) + " pixels; at most " +
                        std::to_string(limits.WholeMaxPixels) + " in rows of " +
                        std::to_string(Edge::WholeRowWidth) + " pixels or fewer)");
                });
            }
            partial = true;
            About(target.Name(), [&] {
                output.WriteRows(width, height, [&](const auto& write) {
                    Edge::RunStreamPass(
                        height, width, ChannelsOf(rows->Pixels()),
                        [&](std::uint8_t* into, std::ptrdiff_t pitch, int count) {
                            reading([&] { rows->Read(into, pitch, count); });
                        },
                        write, thresholds, threading, streaming.ChunkRows);
                });
            });
            partial = false;
        }
    } catch (...) {
        // The maps of the whole pictures before it stay, as they would in a
        // pipe: a file replaced holds them. The picture's failure is the one
        // reported, whether or not that succeeds.
        if (output.Opened() && !partial) {
            try {
                output.Commit();
            } catch (...) {
            }
        }
        throw;
    }
    About(target.Name(), [&] { output.Commit(); });
}

} // namespace Api
