// Start-up and the end of the program.
#include "CannyEdgeMain.h"
#include "FormFixture.h"

#include <QDir>
#include <QTimer>

namespace {

class ExitTest : public TFormTest {};

TEST_F(ExitTest, ClosingTheWindowEndsWithStatusZero) {
    WritePicture(Path("a.bmp"), MakePicture(4, 4, 1));
    ASSERT_TRUE(QDir::setCurrent(StartFolder));
    bool wasShown = false;
    QTimer::singleShot(0, [&wasShown] {
        ASSERT_NE(Form1, nullptr);
        wasShown = Form1->isVisible();
        Form1->close();
    });
    EXPECT_EQ(CannyEdgeMain("/opt/canny/canny-edge-gui"), 0);
    EXPECT_TRUE(wasShown);
    // The application object has destroyed the form.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application, nullptr);
}

} // namespace
