#include "Buttons.h"

#include <QKeyEvent>

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Platform::DispatchEvent(OnClick, this); });
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
    // Qt presses a button on Enter only when it is a dialog's default one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
