#pragma once
// Dialog units: a layout measured in quarters of the dialog font's average
// character width and eighths of its height, turned into pixels.

#include <QFont>
#include <QRect>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect Rect(int x, int y, int w, int h) const;
    int X(int units) const;
    int Y(int units) const;

private:
    double baseX_;
    double baseY_;
};
