#include "common/widgets/screen_fit.h"

#include <QScreen>
#include <QScrollArea>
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
    const QSize size = wanted.boundedTo(available.size() - frame);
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
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    return scroller;
}
