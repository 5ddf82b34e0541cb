#pragma once
// A window of fixed places grown for a large font or a high scale can reach
// past the screen. FitOnScreen keeps a top-level window within its screen's
// available area (the task bar and panels left out): its size capped there,
// its frame moved back in where it reaches past an edge. A window capped so
// holds its content in a scroll area, which scrolls what does not fit
// instead of cutting controls off.

#include <QSize>

class QScrollArea;
class QWidget;

// Sizes `window` to `wanted`, or to the room its screen has when that is
// less (a side that must scroll gives the other side room for its scroll
// bar, screen permitting), and moves it into the screen's available area.
// With `fixed`, the window's size is fixed at that (a dialog the user does
// not resize).
void FitOnScreen(QWidget* window, const QSize& wanted, bool fixed);

// A scroll area for a window's content: no frame, no scroll bars while the
// content fits, the content stretched to the area when the area is larger.
QScrollArea* ContentScroller(QWidget* parent, QWidget* content);
