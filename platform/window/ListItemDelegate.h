// Draws list entries at a fixed height, each indented by its level.
#pragma once

#include <QStyledItemDelegate>

namespace Platform {

class TListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The entry's nesting level, an int; entries without one are not indented.
    static constexpr int LevelRole = Qt::UserRole + 1;

    explicit TListItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    int ItemHeight() const { return Height; }
    void SetItemHeight(int height) { Height = height; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static constexpr int IndentPerLevel = 8;
    int Height = 16;
};

} // namespace Platform
