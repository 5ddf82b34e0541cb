#include "logger/qt/eliding_label.h"

#include <QResizeEvent>

void ElidingLabel::SetFullText(const QString& text)
{
    // The label takes the room it is given and never widens the window.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    full_ = text;
    Elide();
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void ElidingLabel::Elide()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}
