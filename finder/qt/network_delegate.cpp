#include "finder/qt/network_delegate.h"

#include <QPainter>
#include <algorithm>

// The row's text is drawn where the row lies, scrolled or not; the network
// over it at the list's left edge, so it stays in view as the rows scroll
// sideways.
void NetworkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (column_ == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int indent = Margin + column_ + Gap;
    QStyleOptionViewItem text = option;
    text.rect.setLeft(option.rect.left() + indent);
    QStyledItemDelegate::paint(painter, text, index);

    const QRect network(std::max(option.rect.left(), 0), option.rect.top(), indent, option.rect.height());
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(network, selected ? option.palette.highlight() : option.palette.base());
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(QRect(network.left() + Margin, network.top(), column_ + Gap / 2, network.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(NetworkRole).toString());
    painter->restore();
}

QSize NetworkDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (column_ > 0)
        size.rwidth() += Margin + column_ + Gap;
    return size;
}
