#pragma once
// Both windows are laid out at fixed places, made for a font with narrower
// glyphs than the sans serif fonts of most desktops. Rather than let a
// caption run under its neighbour or off its button, the whole layout grows
// by one factor, so places, order and proportions stay as designed and every
// text has the room it needs in whatever font the machine gives.
//
// A widget takes part when it is placed with PlaceAt; its design rectangle
// is kept with it, so the layout can be scaled again without drift.

#include <QRect>
#include <QString>

class QWidget;

// Puts `widget` at `design` (pixels at scale 1) and remembers that place.
void PlaceAt(QWidget* widget, const QRect& design);

// A field whose text the program changes is also measured with `sample`,
// the widest text it is meant to show whole.
void FitSample(QWidget* field, const QString& sample);

// The smallest factor, at least 1, by which the design rectangles of the
// placed widgets under `root` must grow for each one's text to fit.
double TextFitScale(const QWidget* root);

// Moves every placed widget under `root` to its design rectangle times `scale`.
void ScalePlaces(QWidget* root, double scale);

// `design` times `scale`, rounded outward so a scaled box is never smaller.
QRect ScaledRect(const QRect& design, double scale);
