#include "Buttons.h"

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Platform::DispatchEvent(OnClick, this); });
}
