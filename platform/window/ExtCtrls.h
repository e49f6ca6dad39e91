// TImage: a picture area.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <QImage>
#include <QWidget>

// Draws its picture unscaled from its top-left corner; an empty picture draws
// nothing. With AutoSize the area takes the size of every picture assigned
// whose width and height are both above 0, keeping its top-left corner.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

public:
    explicit TImage(QWidget* parent);

    TPicture& Picture() noexcept { return PictureValue; }
    const TPicture& Picture() const noexcept { return PictureValue; }

    bool AutoSize() const { return AutoSizeValue; }
    void SetAutoSize(bool autoSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PictureChanged();
    void MakeShown();
    void UpdateOpaque();

    TPicture PictureValue;
    // The picture as Qt draws it, made again on every change: over the rows
    // of ShownRows, which shares them with the picture, bottom row first.
    QImage Shown;
    TBitmap ShownRows;
    bool AutoSizeValue = false;
};
