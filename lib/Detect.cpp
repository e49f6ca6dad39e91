#include "Arguments.h"
#include "DetectEdges.h"
#include "PlatformErrors.h"

#include <cannyedge/Detect.h>
#include <stdexcept>
#include <string>

namespace cannyedge {
namespace {

// The pass reads every order as blue, green and red at fixed places; an
// alpha byte is one it skips.
Edge::TChannels ChannelsOf(ChannelOrder order) {
    switch (order) {
    case ChannelOrder::Grey:
        return Edge::TChannels::Grey;
    case ChannelOrder::RGB:
        return Edge::TChannels::Rgb;
    case ChannelOrder::BGR:
        return Edge::TChannels::Bgr;
    case ChannelOrder::RGBA:
    case ChannelOrder::RGBX:
        return Edge::TChannels::Rgbx;
    case ChannelOrder::BGRA:
    case ChannelOrder::BGRX:
        break;
    }
    return Edge::TChannels::Bgrx;
}

} // namespace

void DetectEdges(const ImageView& source, std::uint8_t* edges, std::ptrdiff_t edgesStride,
                 const Options& options) {
    Api::CheckView(source);
    Api::CheckEdgeMap(source, edges, edgesStride);
    Api::CheckOptions(options);
    if (source.Empty()) {
        return;
    }
    // The pass reads the caller's rows and writes the caller's edge map where
    // they lie.
    Api::Translating({}, [&] {
        ::DetectEdges({source.Data, source.Stride, ChannelsOf(source.Order)},
                      {edges, edgesStride, Edge::TEdgeBytes::Single}, source.Height, source.Width,
                      {options.Thresholds.Low, options.Thresholds.High}, {options.Threads, 0});
    });
}

Image DetectEdges(const ImageView& source, const Options& options) {
    Api::CheckView(source);
    Api::CheckThresholds(options.Thresholds);
    Image edges(source.Width, source.Height, ChannelOrder::Grey);
    DetectEdges(source, edges.Data(), edges.Stride(), options);
    return edges;
}

void DetectEdges(const ImageView& source, std::uint8_t* edges, std::ptrdiff_t edgesStride,
                 const Thresholds& thresholds) {
    DetectEdges(source, edges, edgesStride, Options(thresholds));
}

Image DetectEdges(const ImageView& source, const Thresholds& thresholds) {
    return DetectEdges(source, Options(thresholds));
}

} // namespace cannyedge
