// The window program. The command line is ignored but for the program's name.
#include "CannyEdgeMain.h"

int main(int /*argc*/, char** argv) {
    return CannyEdgeMain(argv[0]);
}
