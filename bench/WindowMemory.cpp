// canny-window-bench: the window's peak memory with one picture shown and its
// edge map made, in bytes a pixel of the picture. Not a test: the figure
// depends on the machine's Qt and fonts.
//
//   canny-window-bench [--steps] PICTURE.bmp
//
// The window is the program's own form, started in the picture's folder as the
// program starts in its working folder; the picture is picked in the file list
// and the button pressed with the mouse, so the form's own handlers read the
// picture, run the pass and show both pictures. It runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM names another. --steps prints, on standard
// error, the resident memory after each step and the peak reached during it.
#include "Forms.h"
#include "ProgramIcon.h"
#include "Unit1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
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

// Counts the paint events of the widgets it watches.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until counter has seen a paint beyond paintsBefore, or a
// minute has passed.
bool WaitForPaint(const TPaintCounter& counter, int paintsBefore) {
    const QDeadlineTimer deadline(60 * 1000);
    while (counter.Paints == paintsBefore && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return counter.Paints > paintsBefore;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "canny-window-bench: %s\n", message.c_str());
    return 1;
}

int Measure(const char* programPath, const QString& picturePath, bool steps) {
    const QFileInfo file(picturePath);
    if (!file.isFile())
        return Fail(picturePath.toStdString() + ": no such file");
    const QString name = file.fileName();
    if (!QDir::setCurrent(file.absolutePath()))
        return Fail(file.absolutePath().toStdString() + ": cannot enter the folder");

    TPeakMeter meter(steps);
    // Started as the program starts (CannyEdgeMain), but with errors kept
    // instead of shown in a modal box nobody would close.
    TApplication application(programPath);
    SetProgramIdentity();
    std::vector<std::string> errors;
    Application->OnException = [&errors](TObject*, const Exception& error) {
        errors.push_back(error.Message());
    };
    Application->Initialize();
    Application->CreateForm(Form1);
    TPaintCounter upper;
    TPaintCounter lower;
    Form1->Image1->installEventFilter(&upper);
    Form1->Image2->installEventFilter(&lower);
    Form1->show();
    QApplication::processEvents();
    meter.Step("started");

    const QList<QListWidgetItem*> found = Form1->FileListBox1->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return Fail(name.toStdString() + " is not in the file list");
    // Picked with the mouse, as a user picks it: the form's handler reads it.
    Form1->FileListBox1->scrollToItem(found.front());
    int paints = upper.Paints;
    QTest::mouseClick(Form1->FileListBox1->viewport(), Qt::LeftButton, {},
                      Form1->FileListBox1->visualItemRect(found.front()).center());
    if (!errors.empty())
        return Fail(name.toStdString() + ": " + errors.front());
    const TBitmap& picture = Form1->Image1->Picture().Bitmap();
    if (picture.Empty())
        return Fail(name.toStdString() + ": no picture was loaded");
    meter.Step("picture read");
    if (!WaitForPaint(upper, paints))
        return Fail(name.toStdString() + ": the picture was never drawn");
    meter.Step("picture shown");

    paints = lower.Paints;
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    if (!errors.empty())
        return Fail(name.toStdString() + ": " + errors.front());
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
    std::optional<QString> picturePath;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--steps") {
            steps = true;
        } else if (!picturePath && !argument.empty() && argument[0] != '-') {
            picturePath = QString::fromLocal8Bit(argv[i]);
        } else {
            picturePath.reset();
            break;
        }
    }
    if (!picturePath) {
        std::fprintf(stderr, "usage: canny-window-bench [--steps] PICTURE.bmp\n");
        return 2;
    }
    // Set before Qt's application exists, which reads it once.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return Measure(argv[0], *picturePath, steps);
}
