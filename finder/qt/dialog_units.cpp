/*
 * Measures the font once, then scales layout units to whole pixels.
 */
#include "finder/qt/dialog_units.h"

#include <QFontMetricsF>
#include <cmath>

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // The average width of the 52 Latin letters, and the line height.
    baseX_ = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    baseY_ = metrics.height();
}

int DialogUnits::X(int units) const
{
    return int(std::lround(units * baseX_ / 4));
}

int DialogUnits::Y(int units) const
{
    return int(std::lround(units * baseY_ / 8));
}

QRect DialogUnits::Rect(int x, int y, int w, int h) const
{
    // Position and size are rounded apart. With a baseX_ of 6.5, x 11 gives 18 and w 20 gives 33,
    // ending at 51, though X(31) is 50.
    return QRect(X(x), Y(y), X(w), Y(h));
}
