/*
 * Resolves the named system colours against the application's palette at the time of the call; a
 * value without its own case gets the window background.
 */
#include "Controls.h"

#include <QApplication>
#include <QPalette>

namespace Vcl {
QColor ColorOf(TColor color) {
    const QPalette palette = QApplication::palette();
    switch (color) {
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clWindow:
        return palette.color(QPalette::Base);
    case clWindowText:
        return palette.color(QPalette::WindowText);
    case clBtnText:
        return palette.color(QPalette::ButtonText);
    }
    return palette.color(QPalette::Window);
}
} // namespace Vcl
