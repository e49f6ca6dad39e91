// The application object and the form class of the window half.
#pragma once

#include "Controls.h"
#include "SysUtils.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QScrollArea;

// The form's font as the form description gives it; every change is passed
// on to the form, whose controls inherit it.
class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(Platform::TFontCharset Charset MEMBER CharsetValue)
    Q_PROPERTY(Platform::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QStringList Style READ Style WRITE SetStyle)

public:
    explicit TFont(QWidget* target);

    QString Name() const { return NameValue; }
    void SetName(const QString& name);
    // Negative: the character height in pixels without internal leading.
    int Height() const { return HeightValue; }
    void SetHeight(int height);
    Platform::TColor Color() const { return ColorValue; }
    void SetColor(Platform::TColor color);
    QStringList Style() const { return StyleValue; }
    // Any of fsBold, fsItalic, fsUnderline, fsStrikeOut.
    void SetStyle(const QStringList& style);

private:
    void Apply();

    QWidget* Target;
    QString NameValue = QStringLiteral("MS Sans Serif");
    int HeightValue = -11;
    Platform::TFontCharset CharsetValue = Platform::DEFAULT_CHARSET;
    Platform::TColor ColorValue = Platform::clWindowText;
    QStringList StyleValue;
};

// A top-level window whose controls sit at fixed positions in a scrolling
// client area. The form description, read once the derived form exists,
// creates the controls and binds their events to the form's slots.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(Platform::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TFont* Font READ Font)
    Q_PROPERTY(int PixelsPerInch MEMBER PixelsPerInch)
    Q_PROPERTY(int TextHeight MEMBER TextHeight)
    Q_PROPERTY(QWidget* ActiveControl READ ActiveControl WRITE SetActiveControl)

public:
    explicit TForm(TComponent* Owner);
    ~TForm() override;

    TComponent* Owner() const { return OwnerValue; }

    // Builds the form from the description stored for its class
    // (":/forms/<class name>.dfm"). Throws Exception when the description is
    // missing or names anything the form or its controls do not have.
    void ReadDescription();

    // The outer frame's position and size.
    int Left() const { return Outer.left(); }
    void SetLeft(int left);
    int Top() const { return Outer.top(); }
    void SetTop(int top);
    int Width() const { return Outer.width(); }
    void SetWidth(int width);
    int Height() const { return Outer.height(); }
    void SetHeight(int height);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    Platform::TColor Color() const { return ColorValue; }
    void SetColor(Platform::TColor color);
    TFont* Font() const { return FontValue; }
    QWidget* ActiveControl() const { return ActiveControlValue; }
    void SetActiveControl(QWidget* control);

    // The client area the controls are placed on; it grows to hold every
    // control, and the window scrolls when it is larger than the window.
    QWidget* ClientArea() const { return Canvas; }
    QScrollArea* ScrollBox() const { return Scroller; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceFrame();
    void FitClientArea();

    TComponent* OwnerValue;
    // Made in the constructor's body: they send events to the form, whose
    // other members must be ready by then.
    QScrollArea* Scroller = nullptr;
    QWidget* Canvas = nullptr;
    TFont* FontValue = nullptr;
    QRect Outer{0, 0, 0, 0};
    bool FrameKnown = false;
    Platform::TColor ColorValue = Platform::clBtnFace;
    QPointer<QWidget> ActiveControlValue;
    int PixelsPerInch = 96;
    int TextHeight = 13;
};

// The application object: owns Qt's application, the forms and the error
// display. Constructing it makes it the one `Application`.
class TApplication : public QObject {
    Q_OBJECT

public:
    // programPath: the program file, from which the title is taken. Qt is
    // handed only this name. An application object made while Qt's
    // application already exists (as in the tests) uses that one.
    explicit TApplication(const std::string& programPath);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();

    // Creates a form of TFormClass owned by the application, stores it in
    // reference, then builds it from its description. The first form created
    // is the main form.
    template <class TFormClass>
    void CreateForm(TFormClass*& reference) {
        auto form = std::make_unique<TFormClass>(this);
        reference = form.get();
        Adopt(std::move(form), [&reference] { reference = nullptr; });
    }

    // Shows the main form and processes messages until it is closed.
    void Run();

    TForm* MainForm() const { return Forms.empty() ? nullptr : Forms.front().Form.get(); }
    QString Title() const { return TitleValue; }

    // A modal error box: error icon, OK button, the title as caption.
    void ShowException(const Exception& error);

    // Where exceptions that escape a handler go: OnException when it is set,
    // ShowException otherwise.
    void HandleException(TObject* sender, const Exception& error);
    std::function<void(TObject* Sender, const Exception& E)> OnException;

private:
    struct TOwnedForm {
        std::unique_ptr<TForm> Form;
        std::function<void()> ClearReference;
    };

    void Adopt(std::unique_ptr<TForm> form, std::function<void()> clearReference);

    // Qt keeps references to these for the application's lifetime.
    int ArgumentCount = 1;
    std::string ProgramName;
    std::vector<char*> Arguments;
    std::unique_ptr<QApplication> OwnedApplication;
    QString TitleValue;
    std::vector<TOwnedForm> Forms;
};

// The one application object while it exists.
extern TApplication* Application;
