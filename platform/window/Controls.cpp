/*
 * Looks system colour names up in the application's palette at each call, with the window
 * background for any other value.
 */
#include "Controls.h"

#include <QApplication>
#include <QPalette>

namespace Platform {
QColor ColorOf(TColor color) {
    const QPalette palette = QApplication::palette();
    switch (color) {
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clWindowText:
        return palette.color(QPalette::WindowText);
    }
    return palette.color(QPalette::Window);
}
} // namespace Platform
