// How the pass's gradient magnitudes, which its thresholds are compared with,
// relate to those cv::Canny compares its thresholds with (L2 gradient,
// aperture 3) over the same smoothed grey picture. For each BMP named, the
// plain pass's luminance, smoothing and magnitudes, and OpenCV's Sobel
// derivatives of the smoothed picture combined as Canny combines them;
// prints the least and greatest ratio of ours to OpenCV's over every inner
// pixel where OpenCV's is not 0, and the greatest difference.
//     canny-threshold-scale PICTURE.bmp...
#include "Graphics.h"
#include "Reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

template <class T>
std::vector<T*> Rows(std::vector<T>& cells, int height, int width) {
    std::vector<T*> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(cells.data() + static_cast<std::size_t>(y) * width);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        TBitmap picture;
        picture.LoadFromFile(argv[i]);
        picture.SetPixelFormat(pf24bit);
        const int height = picture.Height();
        const int width = picture.Width();
        std::vector<std::int32_t> grey(std::size_t(height) * width);
        std::vector<std::int32_t> edge(grey.size());
        std::vector<std::int32_t> direction(grey.size());
        std::vector<float> magnitude(grey.size());
        auto greyRows = Rows(grey, height, width);
        auto edgeRows = Rows(edge, height, width);
        auto directionRows = Rows(direction, height, width);
        auto magnitudeRows = Rows(magnitude, height, width);
        Edge::Reference::ComputeLuminance(picture, greyRows.data(), edgeRows.data());
        Edge::Reference::SmoothLuminance(greyRows.data(), edgeRows.data(), height, width);
        Edge::Reference::ComputeGradients(edgeRows.data(), magnitudeRows.data(),
                                          directionRows.data(), height, width);

        // The same smoothed plane (0 to 250) as the 8-bit picture Canny takes.
        cv::Mat smoothed(height, width, CV_8U);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                smoothed.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(edge[y * width + x]);
            }
        }
        cv::Mat dx;
        cv::Mat dy;
        cv::Sobel(smoothed, dx, CV_32F, 1, 0, 3);
        cv::Sobel(smoothed, dy, CV_32F, 0, 1, 3);
        double least = INFINITY;
        double most = 0;
        double difference = 0;
        long pixels = 0;
        for (int y = 1; y < height - 1; ++y) {
            for (int x = 1; x < width - 1; ++x) {
                const double gx = dx.at<float>(y, x);
                const double gy = dy.at<float>(y, x);
                const double theirs = std::sqrt(gx * gx + gy * gy);
                const double ours = magnitude[y * width + x];
                difference = std::max(difference, std::abs(ours - theirs));
                if (theirs > 0) {
                    least = std::min(least, ours / theirs);
                    most = std::max(most, ours / theirs);
                    ++pixels;
                }
            }
        }
        std::printf("%s: %ld pixels, ours / OpenCV's %.6f to %.6f, greatest difference %.6f\n",
                    argv[i], pixels, least, most, difference);
    }
}
