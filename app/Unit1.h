// The main window: two picture areas, the button that runs the detection
// pass and the three browsing controls. Controls, settings and event bindings
// come from the form description Unit1.dfm.
#pragma once

#include "Buttons.h"
#include "EdgeWalker.h"
#include "ExtCtrls.h"
#include "FileCtrl.h"
#include "Forms.h"

class TForm1 : public TForm, public TEdgeWalker {
    Q_OBJECT
    Q_PROPERTY(TImage* Image1 MEMBER Image1)
    Q_PROPERTY(TImage* Image2 MEMBER Image2)
    Q_PROPERTY(TBitBtn* BitBtn1 MEMBER BitBtn1)
    Q_PROPERTY(TDriveComboBox* DriveComboBox1 MEMBER DriveComboBox1)
    Q_PROPERTY(TDirectoryListBox* DirectoryListBox1 MEMBER DirectoryListBox1)
    Q_PROPERTY(TFileListBox* FileListBox1 MEMBER FileListBox1)

public:
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;
    TDirectoryListBox* DirectoryListBox1 = nullptr;
    TFileListBox* FileListBox1 = nullptr;

public slots:
    void BitBtn1Click(TObject* Sender);
    void DirectoryListBox1Change(TObject* Sender);
    void FileListBox1Change(TObject* Sender);

public:
    explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;
