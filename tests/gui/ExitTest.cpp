// Start-up and the end of the program.
#include "CannyEdgeMain.h"
#include "FormFixture.h"
#include "XServer.h"

#include <QDir>
#include <QProcess>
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

// The real program on a real X server, closed as a user closes it, with
// arguments it must ignore.
TEST_F(ExitTest, TheProgramOnAnXServerEndsWithStatusZeroWhenClosed) {
    WritePicture(Path("a.bmp"), MakePicture(4, 4, 1));
    TXServer server;
    if (server.DisplayName().isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    TXClient client(server.DisplayName());
    ASSERT_TRUE(client.Connected());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server.DisplayName());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(StartFolder);
    program.start(CANNY_EDGE_GUI, {"--no-such-option", "picture.bmp", "-platform", "offscreen"});
    ASSERT_TRUE(program.waitForStarted());

    const TXWindow window = client.WaitForWindow("Canny edge detection", 60000);
    ASSERT_NE(window.Id, 0u) << program.readAllStandardError().toStdString();
    // No window manager frames it here: the outer size is the window's own.
    EXPECT_EQ(QRect(window.Left, window.Top, window.Width, window.Height),
              QRect(192, 114, 605, 530));

    client.RequestClose(window.Id);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

} // namespace
