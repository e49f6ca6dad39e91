/*
 * Runs forms as Qt widgets under one application object. TApplication owns the forms: Adopt stores
 * a form and loads its description, and Run shows the main one and enters Qt's event loop.
 * Handlers are called through DispatchEvent, which turns whatever they throw into a report to the
 * global Application. A form keeps its wanted outer rectangle in Outer and fits its client area to
 * it whenever a coordinate changes or the frame becomes known.
 */
#include "Forms.h"

#include "FormLoader.h"
#include "FormReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

// Set by the TApplication constructor and reset by the destructor of that same object; code here
// checks it for null before use.
TApplication* Application = nullptr;

namespace {
// Restores the pointer on every way out of a handler.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Without an application object there is no handler to ask, so the message goes to Qt's log.
void Report(TObject* sender, const Exception& error) {
    if (Application != nullptr)
        Application->HandleException(sender, error);
    else
        qCritical("%s", error.what());
}
} // namespace

void DispatchEvent(const TNotifyEvent& event, TObject* sender) {
    if (!event)
        return;
    // Nothing may unwind into Qt's own frames.
    try {
        // Lives inside the try block, so the normal pointer is back before a catch clause runs and
        // possibly opens a message box.
        TBusyCursor busy;
        event(sender);
    } catch (const Exception& error) {
        Report(sender, error);
    } catch (const std::exception& error) {
        Report(sender, Exception(error.what()));
    } catch (...) {
        Report(sender, Exception(""));
    }
}

// ---------------------------------------------------------------- TFont

TFont::TFont(QWidget* target) : QObject(target), Target(target) {
    Apply();
}

void TFont::SetName(const QString& name) {
    NameValue = name;
    Apply();
}

void TFont::SetHeight(int height) {
    HeightValue = height;
    Apply();
}

void TFont::SetColor(Vcl::TColor color) {
    ColorValue = color;
    Apply();
}

// The whole list is checked before it is stored, so an unknown name throws and leaves the font as
// it was.
void TFont::SetStyle(const QStringList& style) {
    static const QStringList known{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    for (const QString& item : style)
        if (!known.contains(item))
            throw Exception("Unknown font style " + item.toStdString());
    StyleValue = style;
    Apply();
}

// Rebuilds font and text colours from all the stored values, so a setter only has to store its own
// and call this. The sign of the height is dropped and the size kept at 1 or more, as Qt requires:
// -11 gives 11 pixels, 0 gives 1.
void TFont::Apply() {
    QFont font(NameValue);
    // A positive height includes the internal leading, which Qt cannot
    // express; the character height is the closer reading of both.
    font.setPixelSize(std::max(1, std::abs(HeightValue)));
    font.setBold(StyleValue.contains("fsBold"));
    font.setItalic(StyleValue.contains("fsItalic"));
    font.setUnderline(StyleValue.contains("fsUnderline"));
    font.setStrikeOut(StyleValue.contains("fsStrikeOut"));
    Target->setFont(font);
    QPalette palette = Target->palette();
    const QColor text = Vcl::ColorOf(ColorValue);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    Target->setPalette(palette);
}

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* Owner)
    : QWidget(nullptr), OwnerValue(Owner), Scroller(new QScrollArea(this)), Canvas(new QWidget),
      FontValue(nullptr) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroller);
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setFocusPolicy(Qt::NoFocus);
    Scroller->setWidgetResizable(true);
    Scroller->setWidget(Canvas);
    Canvas->setAutoFillBackground(true);
    // The form is the font's QObject parent, so Qt deletes the font along with it.
    FontValue = new TFont(this);
    SetColor(ColorValue);
}

TForm::~TForm() = default;

void TForm::ReadDescription() {
    // metaObject() is virtual and names the most derived class, so a form class TSample reads
    // :/forms/TSample.dfm. During TForm's own constructor it would still name TForm, which is why
    // loading is a separate step on the finished object.
    const QString path = QStringLiteral(":/forms/%1.dfm").arg(metaObject()->className());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("No form description for " + std::string(metaObject()->className()));
    const QByteArray text = file.readAll();
    LoadForm(*this, ReadFormText(std::string_view(text.constData(), text.size())));
}

void TForm::SetLeft(int left) {
    Outer.moveLeft(left);
    PlaceFrame();
}

void TForm::SetTop(int top) {
    Outer.moveTop(top);
    PlaceFrame();
}

void TForm::SetWidth(int width) {
    Outer.setWidth(width);
    PlaceFrame();
}

void TForm::SetHeight(int height) {
    Outer.setHeight(height);
    PlaceFrame();
}

void TForm::SetColor(Vcl::TColor color) {
    ColorValue = color;
    QPalette palette = Canvas->palette();
    palette.setColor(QPalette::Window, Vcl::ColorOf(color));
    Canvas->setPalette(palette);
}

// Null forgets the stored control but leaves the present focus alone.
void TForm::SetActiveControl(QWidget* control) {
    ActiveControlValue = control;
    if (control != nullptr)
        control->setFocus();
}

// The outer size includes the frame, which is known only once the window
// system has framed the window; until then the client area takes it all.
void TForm::PlaceFrame() {
    // Zero until the window is framed. Afterwards, an outer size of 400 x 300 with a frame adding
    // 8 x 30 leaves a client area of 392 x 270.
    const QSize frame = frameGeometry().size() - size();
    move(Outer.topLeft());
    resize(std::max(0, Outer.width() - frame.width()),
           std::max(0, Outer.height() - frame.height()));
}

bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Runs after the base class has handled the event, and waits for the first move, resize or
    // show at which the frame has a size.
    if (!FrameKnown && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show) &&
        frameGeometry().size() != size()) {
        // Set before the call because PlaceFrame moves and resizes the window, which can bring
        // further events back here; the correction must happen only once.
        FrameKnown = true;
        PlaceFrame();
    }
    return handled;
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is requested again at each show, since the control may have been chosen while the
    // window was still hidden.
    if (ActiveControlValue)
        ActiveControlValue->setFocus();
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The base class decides first whether the close is accepted. Only the main form ends the
    // event loop here; closing another form does not.
    if (event->isAccepted() && Application != nullptr && Application->MainForm() == this)
        QCoreApplication::quit();
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication(const std::string& programPath) : ProgramName(programPath) {
    // An application object that already exists is used as it is and stays owned by its creator.
    if (QCoreApplication::instance() == nullptr) {
        // QApplication keeps referring to the argument count and array, so they are held in
        // members that outlive this constructor.
        Arguments = {ProgramName.data(), nullptr};
        OwnedApplication = std::make_unique<QApplication>(ArgumentCount, Arguments.data());
    }
    TitleValue = QFileInfo(QString::fromLocal8Bit(programPath)).completeBaseName();
    Application = this;
}

TApplication::~TApplication() {
    // Forms go before Qt's application; the last one made goes first.
    while (!Forms.empty()) {
        // Called while the form still exists, before pop_back destroys it.
        Forms.back().ClearReference();
        Forms.pop_back();
    }
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    // Where the form's font is missing, a sans-serif face of the same size
    // stands in for it.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Sans Serif")});
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> clearReference) {
    Forms.push_back({std::move(form), std::move(clearReference)});
    try {
        Forms.back().Form->ReadDescription();
    } catch (...) {
        // A form whose description fails to load is not kept: its reference is cleared, the form
        // is destroyed and the caller gets the original exception.
        Forms.back().ClearReference();
        Forms.pop_back();
        throw;
    }
}

void TApplication::Run() {
    TForm* form = MainForm();
    // With no main form there would be no window to close, so the event loop is not entered.
    if (form == nullptr)
        return;
    form->show();
    QApplication::exec();
}

void TApplication::ShowException(const Exception& error) {
    QMessageBox box(QMessageBox::Critical, TitleValue, QString::fromStdString(error.Message()),
                    QMessageBox::Ok, QApplication::activeWindow());
    // Blocks in a nested event loop until the user dismisses the box.
    box.exec();
}

// An assigned OnException replaces the message box entirely; it is not called in addition to it.
void TApplication::HandleException(TObject* sender, const Exception& error) {
    if (OnException)
        OnException(sender, error);
    else
        ShowException(error);
}
