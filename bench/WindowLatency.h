// The window's latency: from a click on "Canny edge" to the edge map on
// screen.
#pragma once

#include <QSize>
#include <QString>

struct TLatencyOptions {
    int Clicks = 7;
    // Seconds the window idles before each click, as a user looks at the
    // picture before pressing the button. On some machines memory that was
    // given back to the system comes back cold after a few seconds.
    double Pause = 0;
    // The window's outer size; empty: the size its description gives.
    QSize WindowSize;
    // Times the parts of each click too: the handler's steps, the wait for
    // painting, Image2's paint and the rest of the window's update.
    bool Steps = false;
};

// Starts the program's window in the picture's folder, shows the picture and
// clicks the button options.Clicks times in each of two states: with Image2
// empty at its first size, as before the first click, and with Image2
// already showing the edge map. Prints the best and the median of each on
// standard output; 0 on success, 1 with a message otherwise.
int MeasureLatency(const char* programPath, const QString& picturePath,
                   const TLatencyOptions& options);
