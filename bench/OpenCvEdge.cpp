// opencv-edge IN OUT [THREADS]: the library's read-pipeline-write program that
// canny-edge is timed against end to end, on one thread unless THREADS says
// otherwise (0 for OpenCV's own choice, every core). imread and imwrite take any format
// OpenCV knows, by content and by OUT's extension; imread applies a JPEG's
// EXIF orientation, as canny-edge does.
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "Usage: %s IN OUT [THREADS]\n", argv[0]);
        return 2;
    }
    cv::setNumThreads(argc == 4 ? std::atoi(argv[3]) : 1);
    const cv::Mat colour = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (colour.empty()) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    cv::Mat grey;
    cv::Mat blurred;
    cv::Mat edges;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
    cv::Canny(blurred, edges, 30, 60, 3, true);
    if (!cv::imwrite(argv[2], edges)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
