/*
 * Runs an Xvfb child process and talks to its display as a plain X client. TXServer learns the
 * display name from the child's output, and TXClient opens its own connection to that name. The
 * client has to exist before the program under test maps its window, because only later mappings
 * are reported to it. WaitForWindow yields the window id that RequestClose takes, and both need an
 * open connection, which Connected() reports.
 */
#include "XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <sys/select.h>

TXServer::TXServer() {
    // -displayfd reports the display number once the server accepts clients.
    Server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    if (!Server.waitForStarted())
        return;
    // The number may arrive in pieces, so this waits for a whole line. It ends early when the
    // server exits or stays silent for 30 seconds, which leaves the name empty.
    while (!Server.canReadLine() && Server.waitForReadyRead(30000)) {
    }
    const QString number = QString::fromLatin1(Server.readLine()).trimmed();
    if (!number.isEmpty())
        Name = ':' + number;
}

TXServer::~TXServer() {
    if (Server.state() != QProcess::NotRunning) {
        Server.terminate();
        Server.waitForFinished();
    }
}

TXClient::TXClient(const QString& displayName)
    : Display(XOpenDisplay(displayName.toLocal8Bit().constData())) {
    if (Display != nullptr) {
        XSelectInput(Display, DefaultRootWindow(Display), SubstructureNotifyMask);
        // Waits until the server has handled the selection, so no window mapped after the
        // constructor can be missed.
        XSync(Display, False);
    }
}

TXClient::~TXClient() {
    if (Display != nullptr)
        XCloseDisplay(Display);
}

namespace {
std::string WindowTitle(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return {};
    std::string title(name);
    XFree(name);
    return title;
}
} // namespace

TXWindow TXClient::WaitForWindow(const std::string& title, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = ConnectionNumber(Display);
    for (;;) {
        // Xlib may already have read events into its own queue, where select() cannot see them;
        // the queue must be drained before sleeping.
        while (XPending(Display) > 0) {
            XEvent event;
            XNextEvent(Display, &event);
            if (event.type != MapNotify || WindowTitle(Display, event.xmap.window) != title)
                continue;
            XWindowAttributes attributes;
            XGetWindowAttributes(Display, event.xmap.window, &attributes);
            return {event.xmap.window, attributes.x, attributes.y, attributes.width,
                    attributes.height};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return {};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        // Splits the rest into seconds and microseconds: 2500000 becomes 2 and 500000.
        timeval wait{static_cast<time_t>(left.count() / 1000000),
                     static_cast<suseconds_t>(left.count() % 1000000)};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
}

void TXClient::RequestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(Display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(Display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Display, window, False, NoEventMask, &event);
    // Xlib buffers requests, so without the flush the message could stay unsent.
    XFlush(Display);
}
