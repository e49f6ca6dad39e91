// The program's own window as the window benchmarks drive it: started in a
// picture's folder as the program starts in its working folder (the caller
// sets the program's memory policy first, SetWindowMemoryPolicy), the picture
// picked in the file list with the mouse, errors kept instead of shown in a
// modal box that nobody would close.
#pragma once

#include "Forms.h"

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QEvent;

// Counts the paint events of the widgets it watches.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs the event loop until counter has seen a paint beyond paintsBefore, or a
// minute has passed.
bool WaitForPaint(const TPaintCounter& counter, int paintsBefore);

// Sets Qt's platform to the offscreen one unless QT_QPA_PLATFORM names
// another; before Qt's application exists, which reads it once.
void ChooseOffscreenPlatform();

class TBenchWindow {
public:
    // Starts the application and Form1 and shows the form.
    explicit TBenchWindow(const char* programPath);
    TBenchWindow(const TBenchWindow&) = delete;
    TBenchWindow& operator=(const TBenchWindow&) = delete;

    // Clicks name in the file list, so that the form's own handler reads it.
    // Returns what went wrong, or "" when Image1 holds a picture.
    std::string PickPicture(const QString& name);

    // Messages of the exceptions that escaped a handler.
    std::vector<std::string> Errors;

private:
    TApplication App;
};

// Enters the picture's folder; "" or what went wrong.
std::string EnterFolderOf(const QString& picturePath);
