// The window's icon, the one the desktop entry names.
#include "CannyEdgeMain.h"
#include "FormFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

namespace {

// Uses the shared form fixture unchanged, because the test starts the program through
// CannyEdgeMain itself.
class IconTest : public TFormTest {};

TEST_F(IconTest, TheWindowShowsTheProgramIconAtEveryRenderedSize) {
    ASSERT_TRUE(QDir::setCurrent(StartFolder));
    QIcon shown;
    // The zero timer cannot fire until an event loop turns, and the first one to do so runs inside
    // CannyEdgeMain. The lambda therefore finds the form already built, and closing it lets that
    // call return.
    QTimer::singleShot(0, [&shown] {
        ASSERT_NE(Form1, nullptr);
        shown = Form1->windowIcon();
        Form1->close();
    });
    EXPECT_EQ(CannyEdgeMain("/opt/canny/canny-edge-gui"), 0);

    ASSERT_FALSE(shown.isNull());
    const QList<QSize> sizes = shown.availableSizes();
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // Our drawing: a black picture inside a brown frame.
    const QImage large = shown.pixmap(QSize(256, 256)).toImage();
    // A QIcon may hand back a smaller pixmap than the one asked for, which would make the fixed
    // sample points below meaningless.
    ASSERT_EQ(large.size(), QSize(256, 256));
    EXPECT_EQ(large.pixelColor(60, 80), QColor(Qt::black));
    const QColor frame = large.pixelColor(16, 128);
    // Brown has clearly more red than blue; the margin of 40 leaves room for shading in the frame.
    EXPECT_GT(frame.red(), frame.blue() + 40);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("canny-edge"));
}

} // namespace
