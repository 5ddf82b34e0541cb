#include "finder/qt/network_delegate.h"

#include <QPainter>

void NetworkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (column_ == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int indent = Margin + column_ + Gap;
    const QRect network(option.rect.left(), option.rect.top(), indent, option.rect.height());
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(network, option.palette.highlight());
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(QRect(network.left() + Margin, network.top(), column_ + Gap / 2, network.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(NetworkRole).toString());
    painter->restore();
    QStyleOptionViewItem text = option;
    text.rect.setLeft(option.rect.left() + indent);
    QStyledItemDelegate::paint(painter, text, index);
}

QSize NetworkDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (column_ > 0)
        size.rwidth() += Margin + column_ + Gap;
    return size;
}
