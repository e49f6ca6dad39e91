#include "ExtCtrls.h"

#include <QPainter>

// A pf24bit picture is drawn from its own rows, shared with it rather than
// copied: the window then holds one copy of each picture. Any other format is
// converted once into rows of its own. The rows lie bottom row first, so Qt
// reads them from the bottom row up and they are drawn mirrored.
void TImage::MakeShown() {
    Shown = {};
    ShownRows = {};
    const TBitmap& picture = PictureValue.Bitmap();
    if (picture.Empty())
        return;
    ShownRows = picture;
    if (ShownRows.PixelFormat() != pf24bit)
        ShownRows.SetPixelFormat(pf24bit);
    const TBitmap& rows = ShownRows;
    Shown = QImage(rows.ScanLine(rows.Height() - 1), rows.Width(), rows.Height(),
                   static_cast<qsizetype>(rows.RowStride()), QImage::Format_BGR888);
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

// Where the picture covers the whole area nothing beneath it shows, so Qt is
// told to paint neither the form's face nor an area underneath there (Image1
// under a tall edge map): an update of the area repaints the area alone.
void TImage::UpdateOpaque() {
    const bool covered = !Shown.isNull() && Shown.width() >= width() && Shown.height() >= height();
    setAttribute(Qt::WA_OpaquePaintEvent, covered);
}

void TImage::PictureChanged() {
    MakeShown();
    if (AutoSizeValue && !Shown.isNull())
        resize(Shown.size());
    UpdateOpaque();
    update();
}

void TImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateOpaque();
}

void TImage::paintEvent(QPaintEvent*) {
    if (Shown.isNull())
        return;
    QPainter painter(this);
    painter.translate(0, Shown.height());
    painter.scale(1, -1);
    painter.drawImage(0, 0, Shown);
}
