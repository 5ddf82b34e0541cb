#pragma once
// Draws each row of the unit list with the network it was found on in an
// area of its own after the row's text (the row's text and its sort stay as
// they are), so a unit on the plant cable is told from one on the office
// network.

#include <QStyledItemDelegate>

class NetworkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The row's network text ("eth1 10.77.0.5/24"), empty when not known.
    static constexpr int NetworkRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int Gap = 16;  // pixels between the text and the network
};
