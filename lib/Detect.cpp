#include "Arguments.h"
#include "DetectEdges.h"
#include "PixelCopy.h"
#include "PlatformErrors.h"

#include <cannyedge/Detect.h>
#include <stdexcept>

namespace cannyedge {

void DetectEdges(const ImageView& source, std::uint8_t* edges, std::ptrdiff_t edgesStride,
                 const Thresholds& thresholds) {
    Api::CheckView(source);
    Api::CheckEdgeMap(source, edges, edgesStride);
    Api::CheckThresholds(thresholds);
    if (thresholds.Low != Thresholds().Low || thresholds.High != Thresholds().High) {
        // The fast pass has its thresholds built in until it takes them as
        // parameters.
        throw std::invalid_argument("cannyedge: only the thresholds 30/60 are available so far");
    }
    if (source.Empty()) {
        return;
    }
    Api::Translating({}, [&] {
        const TBitmap edgeMap = ::DetectEdges(Api::ToBitmap(source));
        Api::CopyEdgeBytes(edgeMap, edges, edgesStride);
    });
}

Image DetectEdges(const ImageView& source, const Thresholds& thresholds) {
    Api::CheckView(source);
    Api::CheckThresholds(thresholds);
    Image edges(source.Width, source.Height, ChannelOrder::Grey);
    DetectEdges(source, edges.Data(), edges.Stride(), thresholds);
    return edges;
}

} // namespace cannyedge
