// Loading pictures from the file list and running the pass with the button.
#include "DetectEdges.h"
#include "FormFixture.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Drives a started window with mouse and keys over files in a temporary start folder, then checks
// the pictures it holds and draws. A file chosen in FileListBox1 goes to Image1, and BitBtn1 turns
// that picture into an edge map in Image2, so most tests write files, call Start, click, and
// compare. Files are written before Start where the list has to show them. Exceptions that escape
// a handler collect in Errors, so a test expects either an empty list or the exact message.
class PictureTest : public TFormTest {};

// The sizes differ between the cases, so each one has its own picture to recognise.
struct TNameCase {
    const char* Name;
    int Width;
    int Height;
};

class LoadByNameTest : public TFormTest, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(LoadByNameTest, ClickingAFileShowsItsPicture) {
    const TNameCase& file = GetParam();
    const TBitmap picture = MakePicture(file.Width, file.Height, 5);
    WritePicture(Path(file.Name), picture);
    Start();
    Click(*Form1->FileListBox1, file.Name);

    // The name keeps the case it has on disk, as in "CAPS.BMP"; a lowered name would not open on a
    // file system that tells cases apart.
    EXPECT_EQ(Form1->FileListBox1->FileName(), Path(file.Name).toStdString());
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), picture));
    EXPECT_EQ(Shown(*Form1->Image1).PixelFormat(), pf24bit);
    EXPECT_TRUE(Errors.empty());
}

// The names differ in the case of their extension, so both the list's mask and the check before
// loading must ignore case. Tests are named by index because a file name's dot is not allowed in a
// test name.
INSTANTIATE_TEST_SUITE_P(Names, LoadByNameTest,
                         ::testing::Values(TNameCase{"lower.bmp", 5, 4},
                                           TNameCase{"CAPS.BMP", 7, 3}, TNameCase{"x.Bmp", 3, 6}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(PictureTest, APalettedFileIsShownAt24Bits) {
    WriteBytes(Path("paletted.bmp"), PalettedFile());
    Start();
    Click(*Form1->FileListBox1, "paletted.bmp");

    ASSERT_TRUE(Errors.empty()) << Errors.front();
    const TBitmap& shown = Shown(*Form1->Image1);
    ASSERT_EQ(shown.PixelFormat(), pf24bit);
    ASSERT_EQ(shown.Width(), 2);
    ASSERT_EQ(shown.Height(), 2);
    // Each pixel is three bytes in the order blue, green, red: CC BB AA is red AA, green BB, blue
    // CC. Two pixels make six bytes, and only those are compared, which leaves out any padding at
    // the end of a row.
    const std::uint8_t top[] = {0xCC, 0xBB, 0xAA, 0x33, 0x22, 0x11};
    const std::uint8_t bottom[] = {0x33, 0x22, 0x11, 0xCC, 0xBB, 0xAA};
    EXPECT_EQ(std::memcmp(shown.ScanLine(0), top, 6), 0);
    EXPECT_EQ(std::memcmp(shown.ScanLine(1), bottom, 6), 0);
}

// The mask lists only names ending in ".bmp" here; widening it lets the list
// hold other names, as the platform's short-name matching could.
TEST_F(PictureTest, ANameWithAnotherExtensionLoadsNothing) {
    WritePicture(Path("first.bmp"), MakePicture(4, 4, 1));
    WritePicture(Path("other.bmpx"), MakePicture(6, 6, 2));
    Start();
    Click(*Form1->FileListBox1, "first.bmp");
    // A copy, because Shown returns a reference to the picture the window holds, which would
    // follow any change and make the later comparison meaningless.
    const TBitmap before = Shown(*Form1->Image1);
    Form1->FileListBox1->SetMask("*");
    Click(*Form1->FileListBox1, "other.bmpx");

    // The selection does move to the other name; only the loading is skipped, so the file name and
    // the picture shown no longer belong together.
    EXPECT_EQ(Form1->FileListBox1->FileName(), Path("other.bmpx").toStdString());
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), before));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(PictureTest, ClickingTheSelectedEntryAgainDoesNotReload) {
    WritePicture(Path("a.bmp"), MakePicture(10, 10, 1));
    WritePicture(Path("b.bmp"), MakePicture(3, 3, 2));
    Start();
    Click(*Form1->FileListBox1, "a.bmp");
    const TBitmap first = Shown(*Form1->Image1);
    const TBitmap changed = MakePicture(20, 5, 3);
    // The new content has another size, 20 x 5 instead of 10 x 10, so a reload could not pass for
    // the old picture.
    WritePicture(Path("a.bmp"), changed);

    Click(*Form1->FileListBox1, "a.bmp");
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), first));

    // Selecting it anew does read the changed file.
    Click(*Form1->FileListBox1, "b.bmp");
    // Going to b.bmp first makes this a change of selection, and that is what triggers loading.
    Click(*Form1->FileListBox1, "a.bmp");
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), changed));
}

TEST_F(PictureTest, ArrowKeysLoadEachFileInTurn) {
    const std::vector<TBitmap> pictures{MakePicture(3, 2, 1), MakePicture(5, 4, 2),
                                        MakePicture(2, 7, 3)};
    const char* names[] = {"a.bmp", "b.bmp", "c.bmp"};
    for (std::size_t i = 0; i < pictures.size(); ++i)
        WritePicture(Path(names[i]), pictures[i]);
    Start();
    TFileListBox& files = *Form1->FileListBox1;
    files.setFocus();

    // Each step pairs a key with the index of the file that must be shown after it. Nothing is
    // selected at first, so the first Down has to land on entry 0 and not skip to entry 1.
    const std::pair<Qt::Key, std::size_t> steps[] = {
        {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 0}};
    for (const auto& [key, expected] : steps) {
        QTest::keyClick(&files, key);
        EXPECT_EQ(files.FileName(), Path(names[expected]).toStdString());
        EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), pictures[expected])) << names[expected];
    }
    EXPECT_TRUE(Errors.empty());
}

// Content is what bad.bmp holds when the window starts. With Vanishes the file is deleted after it
// was listed, so the click meets a name with no file behind it.
struct TFailureCase {
    const char* Name;
    QByteArray Content;
    bool Vanishes;
    const char* Message; // "" for "Cannot open file <path>"
};

class LoadFailureTest : public TFormTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(LoadFailureTest, AFileThatCannotBeLoadedIsReportedAndThePictureKept) {
    const TFailureCase& failure = GetParam();
    const TBitmap good = MakePicture(8, 6, 1);
    WritePicture(Path("good.bmp"), good);
    WriteBytes(Path("bad.bmp"), failure.Content);
    Start();
    Click(*Form1->FileListBox1, "good.bmp");
    // The removal has to come after Start; otherwise the list would not show bad.bmp and there
    // would be no entry to click.
    if (failure.Vanishes) {
        ASSERT_TRUE(QFile::remove(Path("bad.bmp")));
    }

    Click(*Form1->FileListBox1, "bad.bmp");
    // The path contains the temporary folder, which is known only while the test runs, so this
    // message cannot stand in the table of cases.
    const std::string message = *failure.Message != '\0'
                                    ? std::string(failure.Message)
                                    : "Cannot open file " + Path("bad.bmp").toStdString();
    // Comparing the whole list also proves that the failure is reported once and that loading
    // good.bmp reported nothing.
    EXPECT_EQ(Errors, std::vector<std::string>{message});
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), good));
    EXPECT_EQ(Form1->Image1->size(), QSize(8, 6));
}

// The cases fail at different stages: opening the file, reading its header, and recognising its
// content. The four-byte header needs its explicit length because it ends in a zero byte, at which
// a plain C string would stop.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadFailureTest,
    ::testing::Values(TFailureCase{"NotABitmap", "this is no picture at all, just text", false,
                                   "Bitmap image is not valid"},
                      TFailureCase{"EndsInTheHeader", QByteArray("BM\x10\x00", 4), false,
                                   "Stream read error"},
                      TFailureCase{"ZeroLength", QByteArray(), false, "Stream read error"},
                      TFailureCase{"Vanished", "", true, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// The colours a picture's pixels should be drawn in, row by row.
std::vector<QColor> ColoursOf(const TBitmap& picture) {
    // Works on a copy, so the caller's picture keeps its format. At 24 bits the colour table is
    // resolved and the step of 3 bytes a pixel below holds for paletted pictures too.
    TBitmap rows = picture;
    rows.SetPixelFormat(pf24bit);
    std::vector<QColor> colours;
    for (int y = 0; y < rows.Height(); ++y)
        for (int x = 0; x < rows.Width(); ++x) {
            const std::uint8_t* pixel = rows.ScanLine(y) + 3 * x;
            // The bytes lie blue, green, red while QColor takes red, green, blue, hence the
            // reversed indices.
            colours.emplace_back(pixel[2], pixel[1], pixel[0]);
        }
    return colours;
}

// Picture is a function, so each test makes its picture when it runs; the lambdas in the table
// capture nothing and therefore convert to this plain pointer.
struct TDrawCase {
    const char* Name;
    TBitmap (*Picture)();
    // The area first shows a picture larger than itself, which covers it.
    bool AfterACoveringPicture;
};

class DrawTest : public TFormTest, public ::testing::WithParamInterface<TDrawCase> {};

// The client area as the window shows it: what its last repaint left in the
// window's pixels, with every pending update done.
QImage OnScreen(const QWidget& client) {
    // Runs the pending paint events first; without this the grab could still see the pixels from
    // before the last change.
    QApplication::processEvents();
    const QWidget& window = *client.window();
    // The grab is taken from the top-level window, so the client's corner has to be expressed in
    // that window's coordinates.
    const QPoint origin = client.mapTo(&window, QPoint(0, 0));
    return window.screen()
        ->grabWindow(window.winId(), origin.x(), origin.y(), client.width(), client.height())
        .toImage();
}

TEST_P(DrawTest, TheAreaDrawsItsPictureUnscaledFromItsCorner) {
    Start();
    const TBitmap picture = GetParam().Picture();
    QWidget& client = *Form1->ClientArea();
    // Without AutoSize the area stays larger than the picture.
    Form1->Image2->SetAutoSize(false);
    // The 400 x 300 picture must really reach the window's pixels before it is replaced, hence the
    // call whose result is dropped. Pixels of it left around the 7 x 5 picture would then fail the
    // checks for the form's face.
    if (GetParam().AfterACoveringPicture) {
        Form1->Image2->Picture().Assign(MakePicture(400, 300, 9));
        OnScreen(client);
    }
    Form1->Image2->Picture().Assign(picture);
    const QPoint corner = Form1->Image2->pos();
    const QColor face = client.palette().color(QPalette::Window);

    // Drawn into a picture of the area, and on screen by the area's repaint.
    const std::pair<const char*, QImage> ways[] = {{"grabbed", client.grab().toImage()},
                                                   {"on screen", OnScreen(client)}};
    for (const auto& [way, drawn] : ways) {
        std::vector<QColor> colours;
        // Collects row by row from the left, the same order as ColoursOf, so the two lists compare
        // element by element.
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                colours.push_back(drawn.pixelColor(corner + QPoint(x, y)));
        EXPECT_EQ(colours, ColoursOf(picture)) << way;
        // Beyond the picture the form's face shows through.
        EXPECT_EQ(drawn.pixelColor(corner + QPoint(picture.Width(), 0)), face) << way;
        // With a 7 x 5 picture the two points are (7, 0) and (0, 5) from the corner, the first
        // pixels outside it to the right and below. A picture stretched to the larger area would
        // cover both.
        EXPECT_EQ(drawn.pixelColor(corner + QPoint(0, picture.Height())), face) << way;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DrawTest,
    ::testing::Values(TDrawCase{"TwentyFourBits", [] { return MakePicture(7, 5, 3); }, false},
                      TDrawCase{"Paletted",
                                [] {
                                    TBitmap picture;
                                    // Kept in a variable because the pointer and length handed
                                    // over refer to its bytes, which must live through the call.
                                    const QByteArray file = PalettedFile();
                                    picture.LoadFromBuffer(
                                        {reinterpret_cast<const std::uint8_t*>(file.constData()),
                                         static_cast<std::size_t>(file.size())});
                                    return picture;
                                },
                                false},
                      TDrawCase{"AfterACoveringPicture", [] { return MakePicture(7, 5, 3); },
                                true}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TPress {
    const char* Name;
    // Qt::Key_unknown: a click with the mouse.
    Qt::Key Key;
};

class ButtonPressTest : public TFormTest, public ::testing::WithParamInterface<TPress> {};

// A click, or Space or Enter while the button has the focus, as users of
// such forms expect.
TEST_P(ButtonPressTest, TheButtonShowsTheEdgeMapOfThePicture) {
    // A bright square on a dark ground has edges to find.
    TBitmap picture = MakeFilledPicture(24, 20, 20, 20, 20);
    // Fills columns 8 to 15 of rows 6 to 13 with grey 230 on a ground of 20. Setting all three
    // bytes of a pixel to one value makes the channel order irrelevant.
    for (int y = 6; y < 14; ++y)
        for (int x = 8; x < 16; ++x)
            std::memset(picture.ScanLine(y) + 3 * x, 230, 3);
    WritePicture(Path("square.bmp"), picture);
    Start();
    Click(*Form1->FileListBox1, "square.bmp");
    int presses = 0;
    // Replaces the handler with one that counts and then calls the form's own; without that call
    // the button would do nothing but count.
    Form1->BitBtn1->OnClick = [&presses](TObject* sender) {
        ++presses;
        Form1->BitBtn1Click(sender);
    };
    if (GetParam().Key == Qt::Key_unknown) {
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    } else {
        Form1->BitBtn1->setFocus();
        QTest::keyClick(Form1->BitBtn1, GetParam().Key);
    }

    // A key arrives as a press and a release, so this catches a button that acts on both, which
    // the resulting map alone would not reveal.
    EXPECT_EQ(presses, 1);
    const TBitmap expected = DetectEdges(picture);
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image2), expected));
    // The upper picture must come through unchanged, since the map is made separately from it.
    EXPECT_TRUE(SamePicture(Shown(*Form1->Image1), picture));
    EXPECT_EQ(Form1->Image2->geometry(), QRect(201, 256, 24, 20));
    EXPECT_TRUE(Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Presses, ButtonPressTest,
                         ::testing::Values(TPress{"Mouse", Qt::Key_unknown},
                                           TPress{"Space", Qt::Key_Space},
                                           TPress{"Return", Qt::Key_Return},
                                           TPress{"KeypadEnter", Qt::Key_Enter}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PictureTest, TheButtonWithoutAPictureEmptiesTheLowerArea) {
    Start();
    // Gives the lower area something to lose; an area that was empty from the start would prove
    // nothing.
    Form1->Image2->Picture().Assign(MakePicture(30, 20, 1));
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);

    EXPECT_TRUE(Shown(*Form1->Image2).Empty());
    // An empty picture keeps the area's size.
    EXPECT_EQ(Form1->Image2->geometry(), QRect(201, 256, 30, 20));
    EXPECT_TRUE(Errors.empty());
}

struct TSizeCase {
    int Width;
    int Height;
};

class AutoSizeTest : public TFormTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(AutoSizeTest, TheUpperAreaTakesThePicturesSizeFromItsCorner) {
    const TSizeCase size = GetParam();
    WritePicture(Path("big.bmp"), MakePicture(400, 300, 1));
    WritePicture(Path("picture.bmp"), MakePicture(size.Width, size.Height, 2));
    Start();
    // Loading the 400 x 300 picture first makes the area grow for 500 x 420 and shrink for the
    // smaller cases, so a size that only ever grows would fail.
    Click(*Form1->FileListBox1, "big.bmp");
    Click(*Form1->FileListBox1, "picture.bmp");
    EXPECT_EQ(Form1->Image1->geometry(), QRect(201, 8, size.Width, size.Height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AutoSizeTest,
                         ::testing::Values(TSizeCase{500, 420}, TSizeCase{320, 240},
                                           TSizeCase{100, 50}, TSizeCase{1, 1}),
                         [](const auto& info) {
                             // Gives names such as 500x420; test names may hold only letters,
                             // digits and underscores.
                             return std::to_string(info.param.Width) + "x" +
                                    std::to_string(info.param.Height);
                         });

TEST_F(PictureTest, TheEdgeMapCoversATallPictureWhereTheyOverlap) {
    // Pure red: a flat picture whose edge map is black throughout.
    WritePicture(Path("tall.bmp"), MakeFilledPicture(330, 300, 0, 0, 255));
    Start();
    Click(*Form1->FileListBox1, "tall.bmp");
    QWidget& client = *Form1->ClientArea();
    const QImage before = client.grab().toImage();
    // The picture starts at (201, 8) and is 330 x 300, so it reaches column 530 and row 307. The
    // map will start at row 256, so this point lies where both will be.
    EXPECT_EQ(before.pixelColor(210, 280), QColor(255, 0, 0));

    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    const QImage after = client.grab().toImage();
    // Row 20 is above the map's first row, so the picture still shows here.
    EXPECT_EQ(after.pixelColor(210, 20), QColor(255, 0, 0));
    EXPECT_EQ(after.pixelColor(210, 280), QColor(0, 0, 0));
    // Near the far corner of the overlap, columns 201 to 530 and rows 256 to 307, so the map
    // covers its whole width and not just the left edge.
    EXPECT_EQ(after.pixelColor(520, 300), QColor(0, 0, 0));
}

TEST_F(PictureTest, APictureReachingPastTheWindowBringsScrollBars) {
    WritePicture(Path("small.bmp"), MakePicture(50, 50, 1));
    WritePicture(Path("huge.bmp"), MakePicture(700, 600, 2));
    Start();
    const QScrollArea& scroller = *Form1->ScrollBox();
    Click(*Form1->FileListBox1, "small.bmp");
    // Lets pending layout and show events run, so that the visibility read next is settled.
    QApplication::processEvents();
    EXPECT_FALSE(scroller.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller.verticalScrollBar()->isVisible());

    Click(*Form1->FileListBox1, "huge.bmp");
    QApplication::processEvents();
    EXPECT_TRUE(scroller.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroller.verticalScrollBar()->isVisible());
    // The content ends at the area's left edge plus the picture's width, 901, and the bar's range
    // is the part of that the viewport cannot show. The viewport is measured now because visible
    // bars take space from it.
    EXPECT_EQ(scroller.horizontalScrollBar()->maximum(), 201 + 700 - scroller.viewport()->width());
    EXPECT_EQ(scroller.verticalScrollBar()->maximum(), 8 + 600 - scroller.viewport()->height());
}

} // namespace
