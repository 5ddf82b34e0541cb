#pragma once
// Draws each row of the unit list with the network it was found on in a
// column of its own before the row's text (the row's text and its sort stay
// as they are), so a unit on the plant cable is told from one on the office
// network at a glance.

#include <QStyledItemDelegate>

class NetworkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The row's network text ("eth1 10.77.0.5/24"), empty when not known.
    static constexpr int NetworkRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The column's width in pixels, as wide as the widest network text; 0
    // leaves the rows as they would be without it.
    void SetColumnWidth(int pixels) { column_ = pixels; }
    int ColumnWidth() const { return column_; }

    static constexpr int Gap = 12;    // pixels between the network and the text
    static constexpr int Margin = 3;  // pixels before the network

private:
    int column_ = 0;
};
