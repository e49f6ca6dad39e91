// A private X server for one test, and the window-manager requests a test
// needs to drive a real program on it.
#pragma once

#include <QProcess>
#include <QString>
#include <memory>
#include <string>

struct _XDisplay;

// Xvfb on a display number it picks itself; stopped again on destruction.
class TXServer {
public:
    TXServer();
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // ":N", or empty when Xvfb is missing or did not come up.
    QString DisplayName() const { return Name; }

private:
    QProcess Server;
    QString Name;
};

struct TXWindow {
    unsigned long Id = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// A client connection that watches top-level windows being mapped.
class TXClient {
public:
    explicit TXClient(const QString& displayName);
    ~TXClient();
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    bool Connected() const { return Display != nullptr; }

    // Waits for a top-level window with this title to be mapped; the wait
    // gives up after timeoutMs as a safety net. Id 0 when none came.
    TXWindow WaitForWindow(const std::string& title, int timeoutMs);

    // Asks the window to close, as a window manager's close button does.
    void RequestClose(unsigned long window);

private:
    _XDisplay* Display = nullptr;
};
