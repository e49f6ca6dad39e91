#include "ExtCtrls.h"

#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Whether the rows of a picture lie one after the other, top down or bottom
// up, RowStride apart, as a QImage over them needs.
bool EvenlySpaced(const TBitmap& picture, std::ptrdiff_t step) {
    const std::uint8_t* first = picture.ScanLine(0);
    for (int y = 1; y < picture.Height(); ++y)
        if (picture.ScanLine(y) != first + step * y)
            return false;
    return true;
}

} // namespace

void TImage::MakeShown() {
    Shown = {};
    ShownRows = {};
    Mirrored = false;
    const TBitmap& picture = PictureValue.Bitmap();
    if (picture.Empty())
        return;
    // A pf24bit picture is drawn from its own rows, shared with it rather
    // than copied: the window then holds one copy of each picture. Any other
    // format is converted once into rows of its own.
    ShownRows = picture;
    if (ShownRows.PixelFormat() != pf24bit)
        ShownRows.SetPixelFormat(pf24bit);
    const TBitmap& rows = ShownRows;
    const std::ptrdiff_t stride = rows.RowStride();
    // Bottom-up rows are drawn from the last one, mirrored.
    const bool topDown = EvenlySpaced(rows, stride);
    if (!topDown && !EvenlySpaced(rows, -stride)) {
        QImage image(rows.Width(), rows.Height(), QImage::Format_BGR888);
        const auto rowBytes = static_cast<std::size_t>(rows.Width()) * 3;
        for (int y = 0; y < rows.Height(); ++y)
            std::memcpy(image.scanLine(y), rows.ScanLine(y), rowBytes);
        Shown = std::move(image);
        ShownRows = {};
        return;
    }
    Mirrored = !topDown;
    const std::uint8_t* first = rows.ScanLine(topDown ? 0 : rows.Height() - 1);
    Shown = QImage(first, rows.Width(), rows.Height(), static_cast<qsizetype>(stride),
                   QImage::Format_BGR888);
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    PictureValue.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool autoSize) {
    AutoSizeValue = autoSize;
    if (AutoSizeValue && !Shown.isNull())
        resize(Shown.size());
}

void TImage::PictureChanged() {
    MakeShown();
    if (AutoSizeValue && !Shown.isNull())
        resize(Shown.size());
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (Shown.isNull())
        return;
    QPainter painter(this);
    if (Mirrored) {
        painter.translate(0, Shown.height());
        painter.scale(1, -1);
    }
    painter.drawImage(0, 0, Shown);
}
