#include "PictureFiles.h"

#include "DetectEdges.h"
#include "FormatWriters.h"
#include "PictureInput.h"
#include "PictureStream.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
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

TBitmap ReadPictureFile(const TSourceFile& source, const Formats::TReadLimits& limits) {
    CheckOpened(source);
    // Read from the descriptor opened once, whatever kind of file it is.
    Formats::TPictureInput input(::dup(source.Descriptor()), source.Name());
    return Reading(source, input, [&] { return Formats::ReadPicture(input, limits); });
}

void WritePictureFile(const TOutputFile& output, const TBitmap& picture,
                      Formats::TPictureFormat format, TTemporaryListing* listing) {
    const std::unique_ptr<TPictureOutput> file = output.Open(listing);
    Formats::WritePicture(*file, picture, format);
    file->Commit();
}

void WriteEdgeMapFile(const TSourceFile& source, const TOutputFile& target,
                      Formats::TPictureFormat format, const Edge::TThresholds& thresholds,
                      const Edge::TThreading& threading, const Formats::TReadLimits& limits,
                      TTemporaryListing* listing) {
    if (source.Id() && target.Id() == source.Id()) {
        throw EFileError(target.Name(), "Refusing to write over the input file " + source.Name(),
                         EEXIST);
    }
    CheckOpened(source);
    Formats::TPictureInput input(::dup(source.Descriptor()), source.Name());
    Formats::TPictureStream pictures(input, limits);
    // Opened once the first picture is in, so that an input that holds no
    // picture leaves the output as it was.
    std::unique_ptr<TPictureOutput> file;
    // Maps written as TIFF are the pages of one file, which is written out
    // once the last is in: TIFFs cannot follow one another in a stream.
    std::unique_ptr<Formats::TTiffMapPages> pages;
    const auto finish = [&] {
        if (pages) {
            std::exchange(pages, nullptr)->Finish();
        }
        file->Commit();
    };
    for (;;) {
        std::optional<TBitmap> picture;
        try {
            picture = About(source.Name(), [&] {
                return Reading(source, input, [&] { return pictures.Next(); });
            });
        } catch (...) {
            // The maps of the whole pictures before it stay, as they would
            // in a pipe: a file replaced holds them. The picture's failure
            // is the one reported, whether or not that succeeds.
            if (file) {
                try {
                    finish();
                } catch (...) {
                }
            }
            throw;
        }
        if (!picture) {
            break;
        }
        // Handing the picture over lets the pass work in its pixels instead
        // of a copy, which keeps time and peak memory down on large pictures.
        const TBitmap edges = DetectEdges(std::move(*picture), thresholds, threading);
        About(target.Name(), [&] {
            if (!file) {
                file = target.Open(listing);
            }
            if (format == Formats::TPictureFormat::Tiff) {
                if (!pages) {
                    pages = std::make_unique<Formats::TTiffMapPages>(*file);
                }
                pages->AddPage(edges);
                return;
            }
            TMapBuffer buffer(*file);
            Formats::WritePicture(buffer, edges, format);
            buffer.Flush();
        });
    }
    About(target.Name(), finish);
}

} // namespace Api
