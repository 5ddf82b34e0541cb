#pragma once
// Finds the texts a window shows only in part: a caption wider or taller
// than the room its widget gives it, text under a widget stacked above it,
// or text running over an edge of a widget it lies in. Text wholly outside
// its window (a control below the edge of a shortened dialog) is not shown
// and counts as not cut. Measured the way the style draws each kind of
// widget, independently of how the windows size themselves.

#include <QStringList>

class QWidget;

QStringList CutTexts(const QWidget* window);
