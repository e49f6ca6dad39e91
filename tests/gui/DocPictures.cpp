// Draws the README's pictures with the program itself (not a test):
//
//   canny-doc-pictures window FOLDER FILE OUT.png
//       the window started in FOLDER, FILE picked and the edge map made, as the
//       window draws itself
//   canny-doc-pictures pair PICTURE.bmp EDGES.bmp OUT.png
//       a picture and its edge map side by side
//
// Run with QT_QPA_PLATFORM=offscreen, or on an X server.
#include "Forms.h"
#include "ProgramIcon.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdio>

namespace {

int Window(const QString& folder, const QString& file, const QString& out) {
    if (!QDir::setCurrent(folder))
        return 1;
    TApplication application("canny-edge-gui");
    SetProgramIdentity();
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();
    const QList<QListWidgetItem*> found = Form1->FileListBox1->findItems(file, Qt::MatchExactly);
    if (found.size() != 1) {
        std::fprintf(stderr, "%s is not listed\n", qPrintable(file));
        return 1;
    }
    // Picked with the mouse, as a user picks it.
    Form1->FileListBox1->scrollToItem(found.front());
    QTest::mouseClick(Form1->FileListBox1->viewport(), Qt::LeftButton, {},
                      Form1->FileListBox1->visualItemRect(found.front()).center());
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    QApplication::processEvents();
    return Form1->grab().save(out) ? 0 : 1;
}

int Pair(const QString& picturePath, const QString& edgesPath, const QString& out) {
    const QImage picture(picturePath);
    const QImage edges(edgesPath);
    if (picture.isNull() || edges.isNull() || picture.size() != edges.size())
        return 1;
    constexpr int gap = 8;
    QImage pair(picture.width() * 2 + gap, picture.height(), QImage::Format_RGB32);
    pair.fill(Qt::white);
    QPainter painter(&pair);
    painter.drawImage(0, 0, picture);
    painter.drawImage(picture.width() + gap, 0, edges);
    painter.end();
    return pair.save(out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 5 && args[1] == "window")
        return Window(args[2], args[3], args[4]);
    if (args.size() == 5 && args[1] == "pair")
        return Pair(args[2], args[3], args[4]);
    std::fprintf(stderr, "usage: canny-doc-pictures window FOLDER FILE OUT.png\n"
                         "       canny-doc-pictures pair PICTURE.bmp EDGES.bmp OUT.png\n");
    return 2;
}
