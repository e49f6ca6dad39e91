// A started window over a temporary start folder, and the pictures and
// gestures the tests use.
#pragma once

#include "Unit1.h"

#include <QListWidget>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A picture whose pixels depend on its size and on seed, so that pictures of
// different files differ.
TBitmap MakePicture(int width, int height, int seed);
// A picture of one colour.
TBitmap MakeFilledPicture(int width, int height, std::uint8_t blue, std::uint8_t green,
                          std::uint8_t red);
// Byte for byte: size, format and every pixel of every row.
bool SamePicture(const TBitmap& a, const TBitmap& b);

// A 2 x 2 BMP file with 8 bits a pixel and a colour table, written by hand.
QByteArray PalettedFile();

void WritePicture(const QString& path, const TBitmap& picture);
void WriteBytes(const QString& path, const QByteArray& bytes);
void MakeFolder(const QString& path);

// The entries of a list, top to bottom.
std::vector<std::string> Entries(const QListWidget& list);

void Click(QListWidget& list, const QString& entry);
void DoubleClick(QListWidget& list, const QString& entry);

// What a modal message box showed.
struct TBoxSeen {
    bool Shown = false;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
};

// Closes the next modal message box with its OK button from inside the box's
// own event loop, and records what it showed.
class TBoxCloser {
public:
    TBoxCloser() { Arm(); }
    TBoxSeen Seen;

private:
    void Arm();
    // Cancels a pending look once the closer is gone.
    QObject Context;
    int Looks = 0;
};

class TFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the start folder.
    QString Path(const QString& name) const { return StartFolder + '/' + name; }

    // Creates Form1 in the start folder and shows it.
    void Start();
    // From now on errors go to the error box instead of Errors.
    void ShowErrorsInBox();

    const TBitmap& Shown(const TImage& image) const { return image.Picture().Bitmap(); }

    QTemporaryDir Folder;
    // The start folder as the file system reports it.
    QString StartFolder;
    // Messages of the exceptions that escaped a handler.
    std::vector<std::string> Errors;

private:
    QString PreviousFolder;
    std::unique_ptr<TApplication> App;
};
