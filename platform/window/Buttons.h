// TBitBtn: a push button with a caption (and, here, never a glyph). With the
// focus, Space and Enter both press it.
#pragma once

#include "Controls.h"

#include <QPushButton>

class TBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(TNotifyEvent OnClick READ ClickEvent WRITE SetOnClick)

public:
    explicit TBitBtn(QWidget* parent);

    TNotifyEvent OnClick;
    TNotifyEvent ClickEvent() const { return OnClick; }
    void SetOnClick(const TNotifyEvent& event) { OnClick = event; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
