/*
 * The base class paints the row first and the network text is then laid over its right end;
 * sizeHint reserves room for that text, so the two stay apart in a row of at least the hinted
 * width.
 */
#include "finder/dialog/network_delegate.h"

#include <QPainter>

void NetworkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QString network = index.data(NetworkRole).toString();
    if (network.isEmpty())
        return;
    // Right-aligned in the row, which is as wide as the widest text and network.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, network);
    painter->restore();
}

QSize NetworkDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString network = index.data(NetworkRole).toString();
    // A network text 60 pixels wide adds 16 + 60 + 4 = 80; the last 4 match the right margin in
    // paint.
    if (!network.isEmpty())
        size.rwidth() += Gap + option.fontMetrics.horizontalAdvance(network) + 4;
    return size;
}
