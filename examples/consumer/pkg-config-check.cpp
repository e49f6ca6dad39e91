// Built with nothing but `pkg-config --cflags --libs cannyedge`: the edge map
// of a small picture with a bright square has edges, and the library loaded
// is the one of the headers.
#include <algorithm>
#include <cannyedge/CannyEdge.h>
#include <cstring>
#include <iostream>

int main() {
    cannyedge::Image picture(32, 32, cannyedge::ChannelOrder::Grey);
    for (int y = 8; y < 24; ++y)
        std::memset(picture.Row(y) + 8, 200, 16);
    const cannyedge::Image edges = cannyedge::DetectEdges(picture.View());
    const auto white = std::count(edges.Data(), edges.Data() + 32 * 32, 255);
    std::cout << white << " edge pixels, library " << cannyedge::Version() << "\n";
    return white > 0 && std::strcmp(cannyedge::Version(), CANNYEDGE_VERSION_STRING) == 0 ? 0 : 1;
}
