// canny-window-bench: the window's peak memory with one picture shown and its
// edge map made, in bytes a pixel of the picture, and with --latency the time
// from a click on "Canny edge" to the edge map on screen. Not a test: the
// figures depend on the machine's Qt, fonts and load.
//
//   canny-window-bench [--steps] PICTURE.bmp
//   canny-window-bench --latency [--clicks N] [--pause S] [--window WxH] [--steps] PICTURE.bmp
//
// The window is the program's own form, started in the picture's folder as the
// program starts in its working folder; the picture is picked in the file list
// and the button pressed with the mouse, so the form's own handlers read the
// picture, run the pass and show both pictures. It runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM names another (xcb under Xvfb, say). --steps
// prints, on standard error, the resident memory after each step and the peak
// reached during it; with --latency, the time each part of a click takes.
// --pause idles the window S seconds before each click, --window sets the
// window's outer size.
#include "BenchWindow.h"
#include "MemoryPolicy.h"
#include "Unit1.h"
#include "WindowLatency.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"), or 0 when missing.
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ':', 0) == 0) {
            std::istringstream value(line.substr(field.size() + 1));
            long kb = 0;
            value >> kb;
            return kb;
        }
    }
    return 0;
}

long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double MiB(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// The process's peak resident memory by both of the kernel's counts; with
// steps, the memory in use and the peak so far after every step.
class TPeakMeter {
public:
    explicit TPeakMeter(bool steps) : Steps(steps) {}

    void Step(const char* name) {
        PeakHwm = std::max(PeakHwm, StatusKb("VmHWM"));
        PeakMaxRss = std::max(PeakMaxRss, MaxRssKb());
        if (Steps)
            std::fprintf(stderr, "%-18s now %7.1f MiB  peak so far %7.1f MiB\n", name,
                         MiB(StatusKb("VmRSS")), MiB(PeakHwm));
    }

    long PeakHwmKb() const { return PeakHwm; }
    long PeakMaxRssKb() const { return PeakMaxRss; }

private:
    bool Steps;
    long PeakHwm = 0;
    long PeakMaxRss = 0;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "canny-window-bench: %s\n", message.c_str());
    return 1;
}

int Measure(const char* programPath, const QString& picturePath, bool steps) {
    if (const std::string error = EnterFolderOf(picturePath); !error.empty())
        return Fail(error);
    const QString name = QFileInfo(picturePath).fileName();

    TPeakMeter meter(steps);
    TBenchWindow window(programPath);
    TPaintCounter upper;
    TPaintCounter lower;
    Form1->Image1->installEventFilter(&upper);
    Form1->Image2->installEventFilter(&lower);
    QApplication::processEvents();
    meter.Step("started");

    int paints = upper.Paints;
    if (const std::string error = window.PickPicture(name); !error.empty())
        return Fail(error);
    const TBitmap& picture = Form1->Image1->Picture().Bitmap();
    meter.Step("picture read");
    if (!WaitForPaint(upper, paints))
        return Fail(name.toStdString() + ": the picture was never drawn");
    meter.Step("picture shown");

    paints = lower.Paints;
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    if (!window.Errors.empty())
        return Fail(name.toStdString() + ": " + window.Errors.front());
    const TBitmap& edges = Form1->Image2->Picture().Bitmap();
    if (edges.Width() != picture.Width() || edges.Height() != picture.Height())
        return Fail(name.toStdString() + ": no edge map of the picture's size");
    meter.Step("edge map made");
    if (!WaitForPaint(lower, paints))
        return Fail(name.toStdString() + ": the edge map was never drawn");
    meter.Step("edge map shown");

    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    meter.Step("events done");

    const long peakKb = std::max(meter.PeakHwmKb(), meter.PeakMaxRssKb());
    const double pixels = static_cast<double>(picture.Width()) * picture.Height();
    std::printf("%s %dx%d peak %.1f MiB %.1f B/px (ru_maxrss %.1f MiB, VmHWM %.1f MiB)\n",
                qPrintable(name), picture.Width(), picture.Height(), MiB(peakKb),
                static_cast<double>(peakKb) * 1024.0 / pixels, MiB(meter.PeakMaxRssKb()),
                MiB(meter.PeakHwmKb()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool steps = false;
    bool latency = false;
    TLatencyOptions latencyOptions;
    std::optional<QString> picturePath;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        const std::string argument = argv[i];
        if (argument == "--steps") {
            steps = true;
        } else if (argument == "--latency") {
            latency = true;
        } else if (argument == "--clicks" && i + 1 < argc) {
            latencyOptions.Clicks = std::atoi(argv[++i]);
            usage = latencyOptions.Clicks < 1;
        } else if (argument == "--pause" && i + 1 < argc) {
            latencyOptions.Pause = std::atof(argv[++i]);
            usage = !(latencyOptions.Pause >= 0 && latencyOptions.Pause <= 600);
        } else if (argument == "--window" && i + 1 < argc) {
            int width = 0;
            int height = 0;
            usage =
                std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1;
            latencyOptions.WindowSize = QSize(width, height);
        } else if (!picturePath && !argument.empty() && argument[0] != '-') {
            picturePath = QString::fromLocal8Bit(argv[i]);
        } else {
            usage = true;
        }
    }
    if (usage || !picturePath) {
        std::fprintf(stderr, "usage: canny-window-bench [--steps] PICTURE.bmp\n"
                             "       canny-window-bench --latency [--clicks N] [--pause S] "
                             "[--window WxH] [--steps] PICTURE.bmp\n");
        return 2;
    }
    ChooseOffscreenPlatform();
    // As the program starts (CannyEdgeMain).
    SetWindowMemoryPolicy();
    if (latency) {
        latencyOptions.Steps = steps;
        return MeasureLatency(argv[0], *picturePath, latencyOptions);
    }
    return Measure(argv[0], *picturePath, steps);
}
