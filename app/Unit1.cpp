/*
 * Links the browsing controls to the pictures: a new folder feeds the file list, a chosen bitmap
 * goes to Image1, and the button puts the edges found in Image1 into Image2.
 */
#include "Unit1.h"

#include "DetectEdges.h"
#include "SysUtils.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

void TForm1::BitBtn1Click(TObject* /*Sender*/) {
    Image2->Picture().Assign(DetectEdges(Image1->Picture().Bitmap()));
}

void TForm1::DirectoryListBox1Change(TObject* /*Sender*/) {
    const std::string directory = DirectoryListBox1->Directory();
    FileListBox1->ApplyFilePath(directory);
}

void TForm1::FileListBox1Change(TObject* /*Sender*/) {
    const std::string fileName = FileListBox1->FileName();
    if (AnsiLowerCase(ExtractFileExt(fileName)) != ".bmp")
        return;
    // Loaded aside first, so a load that throws leaves Image1 unchanged.
    TBitmap temporary;
    temporary.LoadFromFile(fileName);
    temporary.SetPixelFormat(pf24bit);
    Image1->Picture().Assign(temporary);
}
