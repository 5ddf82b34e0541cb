/*
 * Measures how much room the texts of a fixed-pixel layout need and enlarges the whole layout by
 * one factor. PlaceAt stores a widget's unscaled rectangle as a dynamic property on the widget,
 * and FitSample stores a sample text the same way. TextFitScale reads both to find the factor, and
 * ScalePlaces applies a factor to the stored rectangles. Widgets that never went through PlaceAt
 * are passed over, so it has to run before either of them, and FitSample before TextFitScale.
 */
#include "common/widgets/text_fit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const char* const DesignRectProperty = "designRect";
const char* const FitSampleProperty = "fitSample";

// How much wider than its current text the field's sample is, if at all.
int SampleExtra(const QWidget* widget, const QString& shown)
{
    const QString sample = widget->property(FitSampleProperty).toString();
    const QFontMetrics metrics = widget->fontMetrics();
    // A sample 80 pixels wide over a text of 50 adds 30. A wider text, or a field with no sample
    // set, adds 0.
    return std::max(0, metrics.horizontalAdvance(sample) - metrics.horizontalAdvance(shown));
}

// What a push button needs around its icon and caption: the sum Qt's own
// size hint makes, without the minimum width some styles add on top.
QSize PushButtonNeed(const QPushButton* button)
{
    const QFontMetrics metrics = button->fontMetrics();
    const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
    int w = text.width();
    int h = text.height();
    // Icon and caption sit side by side: widths add up, with 4 pixels between, while the taller of
    // the two sets the height.
    if (!button->icon().isNull()) {
        w += button->iconSize().width() + 4;
        h = std::max(h, button->iconSize().height());
    }
    const QStyle* style = button->style();
    int chrome = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (button->autoDefault())
        chrome += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, button);
    return {w + chrome, h + chrome};
}

// A one-line field shows its text between its frame and a small margin.
QSize LineEditNeed(const QLineEdit* edit)
{
    const QFontMetrics metrics = edit->fontMetrics();
    const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins margins = edit->textMargins();
    // displayText is what is drawn, for instance the dots of a password field, so that is measured
    // instead of the text itself.
    const int textWidth = edit->text().isEmpty() ? 0 : metrics.horizontalAdvance(edit->displayText()) + 5;
    return {textWidth + SampleExtra(edit, edit->displayText()) + frame + margins.left() + margins.right(),
            metrics.height() + 2 + frame};
}

// The room a widget's text needs, or nothing for a widget without text of its own.
std::optional<QSize> TextNeed(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text().isEmpty() ? std::nullopt : std::optional(label->sizeHint());
    if (auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text().isEmpty() ? std::nullopt : std::optional(PushButtonNeed(button));
    if (auto* box = qobject_cast<const QCheckBox*>(widget))
        return box->sizeHint();
    // The height of 0 keeps a group box from raising the scale by its height; only its width
    // counts.
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return QSize(group->minimumSizeHint().width(), 0);
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->sizeHint();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return spin->sizeHint() + QSize(SampleExtra(spin, spin->text()), 0);
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return LineEditNeed(edit);
    return std::nullopt;
}

}  // namespace

void PlaceAt(QWidget* widget, const QRect& design)
{
    widget->setProperty(DesignRectProperty, design);
    widget->setGeometry(design);
}

void FitSample(QWidget* field, const QString& sample)
{
    field->setProperty(FitSampleProperty, sample);
}

double TextFitScale(const QWidget* root)
{
    double scale = 1.0;
    for (const QWidget* widget : root->findChildren<const QWidget*>()) {
        const QVariant design = widget->property(DesignRectProperty);
        // findChildren also returns widgets Qt makes inside others, such as a spin box's line
        // edit. They carry no design rectangle and take no part.
        if (!design.isValid())
            continue;
        const QRect room = design.toRect();
        const std::optional<QSize> need = TextNeed(widget);
        // An empty rectangle would make the divisions below divide by zero.
        if (!need || room.isEmpty())
            continue;
        // A need of 120 x 20 in a room of 100 x 25 gives 1.2 and 0.8, so the scale becomes at
        // least 1.2.
        scale = std::max({scale, double(need->width()) / room.width(), double(need->height()) / room.height()});
    }
    return scale;
}

QRect ScaledRect(const QRect& design, double scale)
{
    const int left = int(std::lround(design.x() * scale));
    const int top = int(std::lround(design.y() * scale));
    // At 1.25, an x of 11 goes from 13.75 to 14 and a width of 33 from 41.25 up to 42.
    return {left, top, int(std::ceil(design.width() * scale)), int(std::ceil(design.height() * scale))};
}

void ScalePlaces(QWidget* root, double scale)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Geometry is set directly, not through PlaceAt, which would store the scaled rectangle as
        // the design and make the next scaling compound.
        const QVariant design = widget->property(DesignRectProperty);
        if (design.isValid())
            widget->setGeometry(ScaledRect(design.toRect(), scale));
    }
}
