/*
 * Runs the program's real window under a benchmark's control. The platform must be chosen and the
 * picture's folder entered before a TBenchWindow is built; then PickPicture loads a picture by a
 * mouse click, and WaitForPaint turns the event loop until a watched widget has painted. Errors
 * gathers what the handlers throw.
 */
#include "BenchWindow.h"

#include "ProgramIcon.h"
#include "Unit1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTest>
#include <cstdlib>

// Counts only; the base class returns false, so the paint still reaches the widget.
bool TPaintCounter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint)
        ++Paints;
    return QObject::eventFilter(watched, event);
}

// Read Paints before starting the action and pass it as paintsBefore, or a paint that has already
// happened is missed.
bool WaitForPaint(const TPaintCounter& counter, int paintsBefore) {
    const QDeadlineTimer deadline(60 * 1000);
    while (counter.Paints == paintsBefore && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return counter.Paints > paintsBefore;
}

void ChooseOffscreenPlatform() {
    // The final 0 keeps a value that is already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

std::string EnterFolderOf(const QString& picturePath) {
    const QFileInfo file(picturePath);
    if (!file.isFile())
        return picturePath.toStdString() + ": no such file";
    if (!QDir::setCurrent(file.absolutePath()))
        return file.absolutePath().toStdString() + ": cannot enter the folder";
    return {};
}

// Started as the program starts (CannyEdgeMain), with errors kept.
TBenchWindow::TBenchWindow(const char* programPath) : App(programPath) {
    SetProgramIdentity();
    Application->OnException = [this](TObject*, const Exception& error) {
        Errors.push_back(error.Message());
    };
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();
}

std::string TBenchWindow::PickPicture(const QString& name) {
    const QList<QListWidgetItem*> found = Form1->FileListBox1->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return name.toStdString() + " is not in the file list";
    // The click needs a point inside the viewport, so an item further down is scrolled into view
    // first.
    Form1->FileListBox1->scrollToItem(found.front());
    QTest::mouseClick(Form1->FileListBox1->viewport(), Qt::LeftButton, {},
                      Form1->FileListBox1->visualItemRect(found.front()).center());
    // Errors is not emptied here, so an earlier error also fails this pick.
    if (!Errors.empty())
        return name.toStdString() + ": " + Errors.front();
    if (Form1->Image1->Picture().Bitmap().Empty())
        return name.toStdString() + ": no picture was loaded";
    return {};
}
