#include "common/widgets/screen_fit.h"

#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

void FitOnScreen(QWidget* window, const QSize& wanted, bool fixed)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        fixed ? window->setFixedSize(wanted) : window->resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    // The window manager's frame, known once the window is shown.
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->geometry().size() : QSize();
    // A side capped at the screen scrolls, and its scroll bar takes room
    // across the other side: that side grows by the bar while there is room.
    const QSize room = available.size() - frame;
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    QSize grown = wanted;
    if (wanted.width() > room.width())
        grown.rheight() += bar;
    if (wanted.height() > room.height())
        grown.rwidth() += bar;
    const QSize size = grown.boundedTo(room);
    if (fixed)
        window->setFixedSize(size);
    else
        window->resize(size);
    QRect place(window->isVisible() ? window->frameGeometry().topLeft() : window->pos(), size + frame);
    if (place.right() > available.right())
        place.moveRight(available.right());
    if (place.bottom() > available.bottom())
        place.moveBottom(available.bottom());
    if (place.left() < available.left())
        place.moveLeft(available.left());
    if (place.top() < available.top())
        place.moveTop(available.top());
    window->move(place.topLeft());
}

QScrollArea* ContentScroller(QWidget* parent, QWidget* content)
{
    auto* scroller = new QScrollArea(parent);
    scroller->setObjectName("contentScroller");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);  // no control of its own: Tab goes to the content's
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    return scroller;
}
