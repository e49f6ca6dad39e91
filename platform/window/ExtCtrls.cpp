#include "ExtCtrls.h"

#include <QPainter>
#include <cstring>

namespace {
QImage ToImage(const TBitmap& picture) {
    if (picture.Empty())
        return {};
    TBitmap converted;
    const TBitmap* rows = &picture;
    if (picture.PixelFormat() != pf24bit) {
        converted = picture;
        converted.SetPixelFormat(pf24bit);
        rows = &converted;
    }
    QImage image(rows->Width(), rows->Height(), QImage::Format_BGR888);
    const auto rowBytes = static_cast<std::size_t>(rows->Width()) * 3;
    for (int y = 0; y < rows->Height(); ++y)
        std::memcpy(image.scanLine(y), rows->ScanLine(y), rowBytes);
    return image;
}
} // namespace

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
    Shown = ToImage(PictureValue.Bitmap());
    if (AutoSizeValue && !Shown.isNull())
        resize(Shown.size());
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (Shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, Shown);
}
