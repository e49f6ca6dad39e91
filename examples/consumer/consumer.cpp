// consumer IN OUT: writes the edge map of the picture IN to OUT, through the
// cannyedge library.
#include <cannyedge/CannyEdge.h>
#include <exception>
#include <iostream>
#include <new>

// Exits with 0 once the edge map is written, 2 for a wrong argument count and 1 after a caught
// failure.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: consumer IN OUT\n";
        return 2;
    }
    try {
        const cannyedge::Image picture = cannyedge::ReadImage(argv[1]);
        const cannyedge::Image edges = cannyedge::DetectEdges(picture.View());
        cannyedge::WriteImage(argv[2], edges.View());
        // Reached only when WriteImage has returned without throwing.
        std::cout << picture.Width() << "x" << picture.Height() << " with cannyedge "
                  << cannyedge::Version() << "\n";
        return 0;
    } catch (const cannyedge::FileError& error) {
        std::cerr << "consumer: " << error.what() << "\n";
    } catch (const cannyedge::FormatError& error) {
        std::cerr << "consumer: not a picture: " << error.what() << "\n";
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so this handler has to stand before the
        // general one.
        std::cerr << "consumer: out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << "consumer: " << error.what() << "\n";
    }
    // The handlers print their message and fall through to here.
    return 1;
}
