/*
 * Drives a real window for the GUI tests. SetUp notes the folders, Start enters the temporary one
 * and builds the application and Form1 there, and TearDown destroys the application before going
 * back. Pictures and files are usually written before Start, so that the lists find them when the
 * form is created. Clicks go through Qt's event delivery to the list viewports, and exceptions
 * escaping a handler land in Errors unless ShowErrorsInBox has removed the collector. A TBoxCloser
 * must be made before the action that opens a modal box, since that action blocks until the box is
 * closed.
 */
#include "FormFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>

// Each pixel takes three bytes: blue, green, red. With seed 1 the pixel at x 1, y 2 gets blue 7 +
// 31 = 38, green 26 + 17 = 43 and red (1 ^ 2) * 5 + 1 = 16. Larger sums wrap at 256.
TBitmap MakePicture(int width, int height, int seed) {
    TBitmap picture;
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x * 7 + seed * 31);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 13 + seed * 17);
            row[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) * 5 + seed);
        }
    }
    return picture;
}

TBitmap MakeFilledPicture(int width, int height, std::uint8_t blue, std::uint8_t green,
                          std::uint8_t red) {
    TBitmap picture;
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    return picture;
}

bool SamePicture(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    // Counts the pixel bytes only, so padding at the end of a row cannot make equal pictures
    // differ.
    const auto rowBytes = static_cast<std::size_t>(a.Width()) * 3;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

QByteArray PalettedFile() {
    QByteArray bytes;
    // Appends the lowest byte first, as BMP stores numbers: 0x00112233 in 4 bytes becomes 33 22 11
    // 00, which is the blue, green, red, zero order of a colour table entry.
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // File header, info header and two colour entries: 14 + 40 + 8 = 62. Two rows of 4 bytes
    // follow, so the file is 70 bytes long.
    const std::uint32_t offset = 14 + 40 + 4 * 2;
    bytes.append("BM");
    put(offset + 8, 4); // file size
    put(0, 4);
    put(offset, 4);
    put(40, 4); // header size
    put(2, 4);  // width
    put(2, 4);  // height, bottom-up
    put(1, 2);  // planes
    put(8, 2);  // bits a pixel
    put(0, 4);  // no compression
    put(8, 4);  // image size
    put(0, 4);
    put(0, 4);
    put(2, 4); // colours used
    put(0, 4);
    put(0x00112233, 4); // index 0: red 0x11, green 0x22, blue 0x33
    put(0x00AABBCC, 4); // index 1
    // Written as 00 01 00 00: two one-byte indices, then two bytes that fill the row to a multiple
    // of four.
    put(0x00000100, 4); // bottom row: 0, 1, padding
    put(0x00000001, 4); // top row: 1, 0, padding
    return bytes;
}

void WritePicture(const QString& path, const TBitmap& picture) {
    picture.SaveToFile(path.toStdString());
}

// A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void MakeFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path));
}

std::vector<std::string> Entries(const QListWidget& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i)
        entries.push_back(list.item(i)->text().toStdString());
    return entries;
}

namespace {
// Returns a value, so it can only use EXPECT: a missing or duplicate entry fails the test without
// stopping it. Scrolling comes first because the rectangle is in viewport coordinates and moves
// with the scroll position.
QPoint Centre(QListWidget& list, const QString& entry) {
    const QList<QListWidgetItem*> found = list.findItems(entry, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << entry.toStdString();
    if (found.isEmpty())
        return {};
    list.scrollToItem(found.front());
    return list.visualItemRect(found.front()).center();
}
} // namespace

void Click(QListWidget& list, const QString& entry) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Centre(list, entry));
}

void DoubleClick(QListWidget& list, const QString& entry) {
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, Centre(list, entry));
}

// The zero timer queues a look for the next event loop to run, which may be the box's own. Other
// modal widgets count as no box. After 100 looks without one it gives up, and Seen.Shown stays
// false.
void TBoxCloser::Arm() {
    QTimer::singleShot(0, &Context, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // Not open yet: look again on the next turn of the event loop.
            if (++Looks < 100)
                Arm();
            return;
        }
        // Recorded before the click, which ends the box's loop and lets its owner destroy it.
        Seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });
}

void TFormTest::SetUp() {
    ASSERT_TRUE(Folder.isValid());
    // Links in the temporary path are resolved, so that expected paths compare equal to those the
    // program reports.
    StartFolder = QDir(Folder.path()).canonicalPath();
    PreviousFolder = QDir::currentPath();
}

void TFormTest::TearDown() {
    // The application goes while its folder still exists, and the process leaves that folder
    // before the Folder member removes it. Does nothing in tests that never called Start.
    App.reset();
    QDir::setCurrent(PreviousFolder);
}

// Call only after Start, as App is null before it.
void TFormTest::ShowErrorsInBox() {
    App->OnException = nullptr;
}

void TFormTest::Start() {
    // Comes before CreateForm, because the form takes its start folder from the current one.
    ASSERT_TRUE(QDir::setCurrent(StartFolder));
    App = std::make_unique<TApplication>("/opt/canny/canny-edge-gui");
    App->OnException = [this](TObject*, const Exception& error) {
        Errors.push_back(error.Message());
    };
    App->Initialize();
    App->CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();
}
