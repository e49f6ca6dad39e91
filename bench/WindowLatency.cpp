#include "WindowLatency.h"

#include "BenchWindow.h"
#include "DetectEdges.h"
#include "ThreadClock.h"
#include "Unit1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <X11/Xlib.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// Times the paint events of the widget it watches: it hands each one to the
// widget itself, between two readings of the clock, and keeps Qt from
// delivering it a second time.
class TPaintTimer : public QObject {
public:
    int Paints = 0;
    TClock::time_point Start;
    TClock::time_point End;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || Inside)
            return QObject::eventFilter(watched, event);
        Inside = true;
        Start = TClock::now();
        watched->event(event);
        End = TClock::now();
        Inside = false;
        ++Paints;
        return true;
    }

private:
    bool Inside = false;
};

// Waits until the X server has carried out every request Qt sent it, the
// drawing of the window included. On other platforms there is no server
// between the window's pixels and the screen.
void WaitForServer() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 != nullptr && x11->display() != nullptr)
        XSync(x11->display(), False);
}

// The parts of one click, in milliseconds of the wall clock. With the parts
// timed, the handler's steps are those of BitBtn1Click taken one at a time.
enum TPart { Copy, Pass, Assign, InHandler, Layout, Paint, Flush, Total, Cpu, PartCount };

constexpr std::array<const char*, PartCount> PartNames{
    "copy into WorkBitmap", "pass",           "assign to Image2", "click to handler's end",
    "until Image2 painted", "Image2's paint", "rest, flushed",    "click to screen",
    "UI thread's processor"};

using TClick = std::array<double, PartCount>;

class TClicker {
public:
    TClicker(bool steps) : Steps(steps) {
        Form1->Image2->installEventFilter(&Painter);
        FormHandler = Form1->BitBtn1->OnClick;
        Form1->BitBtn1->OnClick = [this](TObject* sender) { Run(sender); };
    }
    ~TClicker() {
        Form1->BitBtn1->OnClick = FormHandler;
        Form1->Image2->removeEventFilter(&Painter);
    }
    TClicker(const TClicker&) = delete;
    TClicker& operator=(const TClicker&) = delete;

    // One click with the mouse, timed until Image2's new picture has been
    // drawn and the window's pixels reached the screen; false when the
    // picture was never drawn.
    bool Click(TClick& click) {
        click.fill(0);
        Times = &click;
        const int paints = Painter.Paints;
        const TThreadClock::time_point cpu = TThreadClock::now();
        Started = TClock::now();
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
        const QDeadlineTimer deadline(60 * 1000);
        while (Painter.Paints == paints && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // The paint ran inside the window's update, which ends by handing its
        // pixels to the platform.
        WaitForServer();
        const TClock::time_point done = TClock::now();
        click[Cpu] = Ms(TThreadClock::now() - cpu);
        click[Total] = Ms(done - Started);
        click[Layout] = Ms(Painter.Start - HandlerEnd);
        click[Paint] = Ms(Painter.End - Painter.Start);
        click[Flush] = Ms(done - Painter.End);
        Times = nullptr;
        return Painter.Paints > paints;
    }

private:
    void Run(TObject* sender) {
        if (!Steps) {
            FormHandler(sender);
        } else {
            // BitBtn1Click, a step at a time: WorkBitmap takes Image1's
            // picture, shared until the pass asks for its rows, when it gets
            // its own copy.
            TClock::time_point at = TClock::now();
            const auto lap = [&at](double& part) {
                const TClock::time_point now = TClock::now();
                part = Ms(now - at);
                at = now;
            };
            TBitmap WorkBitmap = Form1->Image1->Picture().Bitmap();
            WorkBitmap.ScanLine(0);
            lap((*Times)[Copy]);
            const TBitmap map = DetectEdges(std::move(WorkBitmap));
            lap((*Times)[Pass]);
            Form1->Image2->Picture().Assign(map);
            lap((*Times)[Assign]);
        }
        HandlerEnd = TClock::now();
        (*Times)[InHandler] = Ms(HandlerEnd - Started);
    }

    bool Steps;
    TNotifyEvent FormHandler;
    TPaintTimer Painter;
    TClick* Times = nullptr;
    TClock::time_point Started;
    TClock::time_point HandlerEnd;
};

// Image2 as the form starts: empty, at the size its description gives.
void EmptyImage2(const QSize& first) {
    Form1->Image2->Picture().Assign(TBitmap());
    Form1->Image2->resize(first);
    QApplication::processEvents();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* state, const std::vector<TClick>& clicks, bool steps) {
    std::vector<double> totals;
    for (const TClick& click : clicks)
        totals.push_back(click[Total]);
    const TClick& best =
        *std::min_element(clicks.begin(), clicks.end(),
                          [](const TClick& a, const TClick& b) { return a[Total] < b[Total]; });
    std::printf("  %-6s click to screen: best %6.1f ms, median %6.1f ms (UI thread's "
                "processor %.1f ms in the best)\n",
                state, best[Total], Median(totals), best[Cpu]);
    if (!steps)
        return;
    for (int part = 0; part < PartCount; ++part) {
        if (part == Total || part == Cpu)
            continue;
        std::vector<double> values;
        for (const TClick& click : clicks)
            values.push_back(click[part]);
        std::printf("    %-22s best click %6.1f ms, median %6.1f ms\n", PartNames[part], best[part],
                    Median(values));
    }
}

} // namespace

int MeasureLatency(const char* programPath, const QString& picturePath,
                   const TLatencyOptions& options) {
    if (const std::string error = EnterFolderOf(picturePath); !error.empty()) {
        std::fprintf(stderr, "canny-window-bench: %s\n", error.c_str());
        return 1;
    }
    const QString name = QFileInfo(picturePath).fileName();
    TBenchWindow window(programPath);
    if (!options.WindowSize.isEmpty()) {
        Form1->SetWidth(options.WindowSize.width());
        Form1->SetHeight(options.WindowSize.height());
        QApplication::processEvents();
    }
    const QSize first = Form1->Image2->size();
    TPaintCounter upper;
    Form1->Image1->installEventFilter(&upper);
    const int paints = upper.Paints;
    std::string error = window.PickPicture(name);
    if (error.empty() && !WaitForPaint(upper, paints))
        error = name.toStdString() + ": the picture was never drawn";

    std::vector<TClick> fresh;
    std::vector<TClick> again;
    {
        TClicker clicker(options.Steps);
        const int pauseMs = static_cast<int>(options.Pause * 1000);
        for (int i = 0; i < options.Clicks && error.empty(); ++i) {
            EmptyImage2(first);
            QTest::qWait(pauseMs);
            TClick click;
            if (!clicker.Click(click))
                error = "the edge map was never drawn";
            fresh.push_back(click);
        }
        for (int i = 0; i < options.Clicks && error.empty(); ++i) {
            QTest::qWait(pauseMs);
            TClick click;
            if (!clicker.Click(click))
                error = "the edge map was never drawn";
            again.push_back(click);
        }
    }
    if (error.empty() && !window.Errors.empty())
        error = window.Errors.front();
    if (error.empty() &&
        Form1->Image2->Picture().Bitmap().Width() != Form1->Image1->Picture().Bitmap().Width())
        error = "no edge map of the picture's size";
    if (!error.empty()) {
        std::fprintf(stderr, "canny-window-bench: %s\n", error.c_str());
        return 1;
    }
    const TBitmap& picture = Form1->Image1->Picture().Bitmap();
    std::printf("%s %dx%d on %s, window %dx%d, %d clicks each, %.1f s apart:\n", qPrintable(name),
                picture.Width(), picture.Height(), qPrintable(QGuiApplication::platformName()),
                Form1->Width(), Form1->Height(), options.Clicks, options.Pause);
    Report("first", fresh, options.Steps);
    Report("again", again, options.Steps);
    return 0;
}
