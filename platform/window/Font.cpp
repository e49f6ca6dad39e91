/*
 * Holds a font's name, height, colour and style and puts them on one target widget. Each setter
 * stores its value and calls Apply, which rebuilds the font and the text colours from all the
 * stored values, so the order of the setters does not matter. The target is also the QObject
 * parent and deletes the font with itself.
 */
#include "Forms.h"

#include <QFont>
#include <QPalette>
#include <algorithm>
#include <cstdlib>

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

void TFont::SetColor(Platform::TColor color) {
    ColorValue = color;
    Apply();
}

void TFont::SetStyle(const QStringList& style) {
    static const QStringList known{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    // The whole list is checked before it is stored, so an unknown name leaves the old style in
    // place.
    for (const QString& item : style)
        if (!known.contains(item))
            throw Exception("Unknown font style " + item.toStdString());
    StyleValue = style;
    Apply();
}

void TFont::Apply() {
    // Heights of -13 and 13 both give 13 pixels; 0 gives 1, as Qt takes no smaller pixel size.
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
    const QColor text = Platform::ColorOf(ColorValue);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    Target->setPalette(palette);
}
