/*
 * Shifts each entry's drawing right by its level and widens its size hint to match, so an entry at
 * level 2 starts 16 pixels in and asks for 16 more; heights come from the fixed setting.
 */
#include "ListItemDelegate.h"

namespace Platform {

void TListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem indented(option);
    indented.rect.adjust(index.data(LevelRole).toInt() * IndentPerLevel, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

QSize TListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return {natural.width() + index.data(LevelRole).toInt() * IndentPerLevel, Height};
}

} // namespace Platform
