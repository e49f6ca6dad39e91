object Form1: TForm1
  Left = 192
  Top = 114
  Width = 605
  Height = 530
  ActiveControl = DirectoryListBox1
  Caption = 'Canny edge detection'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 201
    Top = 8
    Width = 320
    Height = 240
    AutoSize = True
  end
  object Image2: TImage
    Left = 201
    Top = 256
    Width = 320
    Height = 240
    AutoSize = True
  end
  object BitBtn1: TBitBtn
    Left = 41
    Top = 368
    Width = 75
    Height = 25
    Caption = 'Canny edge'
    TabOrder = 0
    OnClick = BitBtn1Click
  end
  object DriveComboBox1: TDriveComboBox
    Left = 1
    Top = 0
    Width = 145
    Height = 19
    TabOrder = 1
  end
  object DirectoryListBox1: TDirectoryListBox
    Left = 1
    Top = 24
    Width = 145
    Height = 97
    ItemHeight = 16
    TabOrder = 2
    OnChange = DirectoryListBox1Change
  end
  object FileListBox1: TFileListBox
    Left = 0
    Top = 128
    Width = 145
    Height = 129
    ItemHeight = 13
    Mask = '*.bmp'
    TabOrder = 3
    OnChange = FileListBox1Change
  end
end
