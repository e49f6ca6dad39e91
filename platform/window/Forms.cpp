/*
 * Runs a top-level window whose controls sit on Canvas inside a scroll area. The position and size
 * setters change Outer, the wanted rectangle with the frame included, and PlaceFrame turns it into
 * the widget's own geometry; event repeats this once when the frame becomes known. eventFilter
 * follows the controls on Canvas and keeps it large enough to scroll to them. ReadDescription
 * finds the description by class name and has the loader fill the form.
 */
#include "Forms.h"

#include "FormLoader.h"
#include "FormReader.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QFile>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

TForm::TForm(TComponent* Owner) : QWidget(nullptr), OwnerValue(Owner) {
    Scroller = new QScrollArea(this);
    Canvas = new QWidget;
    FontValue = new TFont(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroller);
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setFocusPolicy(Qt::NoFocus);
    Scroller->setWidgetResizable(true);
    // Canvas was created without a parent; the scroll area takes ownership of it here.
    Scroller->setWidget(Canvas);
    Canvas->setAutoFillBackground(true);
    // Must be in place before the first control is created, since controls are noticed through the
    // ChildAdded event.
    Canvas->installEventFilter(this);
    SetColor(ColorValue);
}

TForm::~TForm() = default;

void TForm::ReadDescription() {
    // For a class TForm1 this is :/forms/TForm1.dfm. metaObject() is virtual and still names TForm
    // while TForm's constructor runs, so the call belongs in the derived constructor or later.
    const QString path = QStringLiteral(":/forms/%1.dfm").arg(metaObject()->className());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("No form description for " + std::string(metaObject()->className()));
    const QByteArray text = file.readAll();
    Platform::LoadForm(*this,
                       Platform::ReadFormText(std::string_view(text.constData(), text.size())));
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

void TForm::SetColor(Platform::TColor color) {
    ColorValue = color;
    QPalette palette = Canvas->palette();
    palette.setColor(QPalette::Window, Platform::ColorOf(color));
    Canvas->setPalette(palette);
}

void TForm::SetActiveControl(QWidget* control) {
    ActiveControlValue = control;
    if (control != nullptr)
        control->setFocus();
}

// The outer size includes the frame, which is known only once the window
// system has framed the window; until then the client area takes it all.
void TForm::PlaceFrame() {
    const QSize frame = frameGeometry().size() - size();
    move(Outer.topLeft());
    // With an outer width of 400 and a frame that adds 8, the widget gets 392. The lower bound of
    // 0 covers an outer size smaller than the frame.
    resize(std::max(0, Outer.width() - frame.width()),
           std::max(0, Outer.height() - frame.height()));
}

bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (!FrameKnown && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show) &&
        frameGeometry().size() != size()) {
        // Set before PlaceFrame, whose move and resize can send events back into this method.
        FrameKnown = true;
        PlaceFrame();
    }
    return handled;
}

// The client area is at least as large as its controls reach, so that the
// window scrolls to a control that reaches past it.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Canvas && event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    } else if (watched != Canvas && watched->parent() == Canvas &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        FitClientArea();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::FitClientArea() {
    QSize reach(0, 0);
    // isHidden is asked because no control counts as visible until the form is shown. right() is
    // one less than left plus width: a control at 201 that is 100 wide has right() 300 and reaches
    // 301.
    for (const QObject* child : Canvas->children())
        if (const auto* control = qobject_cast<const QWidget*>(child);
            control != nullptr && !control->isHidden())
            reach = reach.expandedTo(
                QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    // The scroll area stretches Canvas to fill the view but does not shrink it below this minimum;
    // it scrolls instead.
    Canvas->setMinimumSize(reach);
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The active control can be set while the form is still hidden, so focus is requested again on
    // showing.
    if (ActiveControlValue)
        ActiveControlValue->setFocus();
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Closing the main form ends the program, but only if the close was accepted; closing another
    // form does not.
    if (event->isAccepted() && Application != nullptr && Application->MainForm() == this)
        QCoreApplication::quit();
}
