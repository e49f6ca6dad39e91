// Failures that escape a handler or start-up, and the busy pointer.
#include "CannyEdgeMain.h"
#include "FormFixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <optional>
#include <stdexcept>

namespace {

class ErrorTest : public TFormTest {};

TEST_F(ErrorTest, AFailedLoadIsShownInTheErrorBoxAndTheWindowGoesOn) {
    WriteBytes(Path("broken.bmp"), "no picture here");
    WritePicture(Path("good.bmp"), MakePicture(4, 4, 1));
    Start();
    // Must come after Start, which installs the collector that would otherwise put the message
    // into Errors and leave no box to look at.
    ShowErrorsInBox();
    // Has to exist before the click: the modal box runs its own event loop inside Click, which
    // returns only once the queued look has pressed OK.
    TBoxCloser closer;
    Click(*Form1->FileListBox1, "broken.bmp");

    ASSERT_TRUE(closer.Seen.Shown);
    EXPECT_EQ(closer.Seen.Title, "canny-edge-gui");
    EXPECT_EQ(closer.Seen.Text, "Bitmap image is not valid");
    EXPECT_EQ(closer.Seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(closer.Seen.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // The next action is handled as usual.
    Click(*Form1->FileListBox1, "good.bmp");
    EXPECT_EQ(Shown(*Form1->Image1).Width(), 4);
}

struct TThrowCase {
    const char* Name;
    // A plain function pointer, so the lambdas given for it cannot capture anything.
    void (*Throw)();
    const char* Message;
};

class HandlerFailureTest : public TFormTest, public ::testing::WithParamInterface<TThrowCase> {};

TEST_P(HandlerFailureTest, WhateverEscapesAHandlerIsReportedWithItsMessage) {
    Start();
    // Replaces the form's own handler, so the click does nothing but throw and no file has to be
    // picked first.
    Form1->BitBtn1->OnClick = [](TObject*) { GetParam().Throw(); };
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);

    EXPECT_EQ(Errors, std::vector<std::string>{GetParam().Message});
    // The busy pointer must be taken back even when the handler is left by an exception.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The int is neither an Exception nor a standard exception and carries no message, yet it must
// still leave one entry in Errors, an empty one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HandlerFailureTest,
    ::testing::Values(
        TThrowCase{"Exception", [] { throw EInvalidGraphic("Bitmap image is not valid"); },
                   "Bitmap image is not valid"},
        TThrowCase{"StandardException", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        TThrowCase{"Other", [] { throw 42; }, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ErrorTest, ThePointerShowsBusyWhileAHandlerRuns) {
    WritePicture(Path("a.bmp"), MakePicture(4, 4, 1));
    Start();
    // Stays empty if the handler never runs, which also fails the comparison with WaitCursor.
    std::optional<Qt::CursorShape> during;
    TFileListBox& files = *Form1->FileListBox1;
    // The capture copies the form's handler before the assignment replaces it, so the wrapper
    // calls the old handler and not itself.
    files.OnChange = [&during, handler = files.OnChange](TObject* sender) {
        const QCursor* cursor = QApplication::overrideCursor();
        during = cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
        handler(sender);
    };
    Click(files, "a.bmp");

    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A start folder removed under the process: the form cannot be built, the
// box says why and the program ends with status 0.
TEST_F(ErrorTest, AFailedStartIsShownAndEndsWithStatusZero) {
    MakeFolder(Path("gone"));
    // Entered first and removed afterwards, because a folder that is already gone cannot be made
    // the current one.
    ASSERT_TRUE(QDir::setCurrent(Path("gone")));
    ASSERT_TRUE(QDir(Path("gone")).removeRecursively());
    TBoxCloser closer;

    // Start is not used here: CannyEdgeMain makes its own application, and the closer is already
    // waiting for the box it opens.
    EXPECT_EQ(CannyEdgeMain("/usr/bin/canny-edge-gui"), 0);
    ASSERT_TRUE(closer.Seen.Shown);
    EXPECT_EQ(closer.Seen.Title, "canny-edge-gui");
    EXPECT_EQ(closer.Seen.Text, "Cannot read the current folder");
    EXPECT_EQ(Form1, nullptr);
}

} // namespace
