/*
 * Works out for each visible widget below a window whether its text is drawn whole. TextOf picks a
 * measuring function by the kind of widget, which returns a TextPlace: the text, the room the
 * style leaves for it and the size it needs. Cut first compares need with room, then carries the
 * drawn rectangle up through the parents, looking at their edges and at the siblings stacked
 * above. CutTexts gathers one message for each widget with a problem.
 */
#include "tests/support/cut_texts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <optional>

namespace {

// Where a widget draws its text, in its own coordinates, and the size the
// text needs there.
struct TextPlace {
    QString text;
    QRect room;
    QSize need;
    // Stays as set here for a kind that gives no alignment of its own, such as the check box.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

std::optional<TextPlace> LabelText(const QLabel* label)
{
    if (label->text().isEmpty())
        return std::nullopt;
    // A label without an indent of its own reports a negative one, counted as 0. With margin 2 and
    // indent 5 the text loses 7 pixels on the left and right, but only 2 at the top and bottom.
    const int inset = label->margin() + std::max(0, label->indent());
    return TextPlace{label->text(), label->contentsRect().adjusted(inset, label->margin(), -inset, -label->margin()),
                     label->fontMetrics().size(0, label->text()), label->alignment()};
}

std::optional<TextPlace> PushButtonText(const QPushButton* button)
{
    if (button->text().isEmpty())
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // A style may set aside space for the default button's frame, which makes the contents
    // rectangle smaller; without this flag the room could come out too large.
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // TextShowMnemonic keeps the shortcut's & out of the width, so "&OK" measures as "OK".
    QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    // The icon stands beside the text with 4 pixels between: a 40x14 text with a 16x16 icon needs
    // 60x16.
    if (!button->icon().isNull())
        need = QSize(need.width() + button->iconSize().width() + 4, std::max(need.height(), button->iconSize().height()));
    return TextPlace{button->text(), button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                     need, Qt::AlignCenter};
}

std::optional<TextPlace> CheckBoxText(const QCheckBox* box)
{
    if (box->text().isEmpty())
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The contents rectangle leaves out the box that is ticked, so only the space beside it counts
    // as room.
    return TextPlace{box->text(), box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box),
                     box->fontMetrics().size(Qt::TextShowMnemonic, box->text())};
}

// The title's rectangle as the style places it, in the group's own coordinates. It serves twice:
// as the room in GroupBoxText and as the part that hides other widgets in OpaquePart.
QRect GroupBoxTitle(const QGroupBox* group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
}

std::optional<TextPlace> GroupBoxText(const QGroupBox* group)
{
    if (group->title().isEmpty())
        return std::nullopt;
    const QRect title = GroupBoxTitle(group);
    // Only the part of the title's rectangle inside the group counts as room, so a title reaching
    // past a narrow group is reported.
    return TextPlace{group->title(), title.intersected(group->rect()),
                     QSize(group->fontMetrics().horizontalAdvance(group->title()), group->fontMetrics().height()),
                     Qt::AlignLeft | Qt::AlignVCenter};
}

std::optional<TextPlace> LineEditText(const QLineEdit* edit)
{
    // displayText is what the field draws, for a password the mask characters and not the text
    // typed.
    if (edit->displayText().isEmpty())
        return std::nullopt;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    // The field keeps 2 pixels between its contents edge and the text.
    const QRect room = edit->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                           .adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
    const QFontMetrics metrics = edit->fontMetrics();
    // visualAlignment settles left and right for the layout direction and marks the result as
    // absolute, so alignedRect in Cut does not swap them a second time.
    return TextPlace{edit->displayText(), room, QSize(metrics.horizontalAdvance(edit->displayText()), metrics.height()),
                     QStyle::visualAlignment(edit->layoutDirection(), edit->alignment())};
}

// qobject_cast also accepts subclasses. A kind of widget without a branch here yields no text and
// is passed over by CutTexts, so checking a new kind starts with a branch of its own.
std::optional<TextPlace> TextOf(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return LabelText(label);
    if (auto* button = qobject_cast<const QPushButton*>(widget))
        return PushButtonText(button);
    if (auto* box = qobject_cast<const QCheckBox*>(widget))
        return CheckBoxText(box);
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return GroupBoxText(group);
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return LineEditText(edit);
    return std::nullopt;
}

// What of a widget hides what lies below it, in its parent's coordinates: a
// group box draws only its frame and title, a label only its text.
QRect OpaquePart(const QWidget* widget)
{
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return GroupBoxTitle(group).translated(widget->pos());
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        const auto text = LabelText(label);
        // An empty rectangle intersects nothing, so a label without text covers nobody.
        if (!text)
            return {};
        return QStyle::alignedRect(label->layoutDirection(), text->alignment, text->need, text->room)
            .translated(widget->pos());
    }
    return widget->geometry();
}

QString Name(const QWidget* widget, const QString& text)
{
    // A widget without an object name goes by its class, as in QLabel "Port".
    const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    return QString("%1 \"%2\"").arg(name, text);
}

// Checks one text: its room, then every level from the widget up to the window.
std::optional<QString> Cut(const QWidget* window, const QWidget* widget, const TextPlace& place)
{
    // An exact fit passes: a need of 60x16 in a room of 60x16 is not cut.
    if (place.need.width() > place.room.width() || place.need.height() > place.room.height())
        return Name(widget, place.text) + QString(" needs %1x%2 and has %3x%4")
                                              .arg(place.need.width())
                                              .arg(place.need.height())
                                              .arg(place.room.width())
                                              .arg(place.room.height());
    // The text as drawn, in the coordinates of the level being checked.
    QRect drawn = QStyle::alignedRect(widget->layoutDirection(), place.alignment, place.need, place.room);
    for (const QWidget* level = widget; level != window; level = level->parentWidget()) {
        const QWidget* parent = level->parentWidget();
        // Moves the rectangle into the parent's coordinates: text at x 4 in a widget at 100,
        // inside a group at 20, lies at 104 in the group and at 124 in the window.
        drawn.translate(level->pos());
        const QRect shown = drawn.intersected(parent->rect());
        if (shown.isEmpty())
            return std::nullopt;  // wholly outside: not shown at all
        if (shown != drawn)
            return Name(widget, place.text) + " runs over the edge of " + Name(parent, "");
        const QObjectList& siblings = parent->children();
        // Qt keeps children in stacking order, the lowest first, so only siblings after this one
        // can cover it. Starting at each level also finds a widget that covers the whole group the
        // text lies in.
        for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
            auto* above = qobject_cast<const QWidget*>(siblings[i]);
            if (above && !above->isWindow() && above->isVisibleTo(window) && OpaquePart(above).intersects(drawn))
                return Name(widget, place.text) + " is covered by " + Name(above, "");
        }
    }
    return std::nullopt;
}

}  // namespace

QStringList CutTexts(const QWidget* window)
{
    QStringList cut;
    for (const QWidget* widget : window->findChildren<const QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the window did, so a window never put
        // on the screen can be checked too. Child windows are drawn apart from this one and are
        // skipped.
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        const auto place = TextOf(widget);
        if (!place)
            continue;
        if (auto problem = Cut(window, widget, *place))
            cut << *problem;
    }
    return cut;
}
