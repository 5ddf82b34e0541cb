/*
 * Builds a fixed-size dialog with an icon, one line of plain text and an OK button that closes it,
 * all placed through DialogUnits.
 */
#include "finder/qt/about_box.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "finder/qt/dialog_units.h"

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("CAboutBox");
    setWindowTitle("About Cavrel");
    setFont(QFont("Sans Serif", 8));
    // The font must be set first: the units are measured from it once, here, and a later font
    // change would not move the controls.
    const DialogUnits du(font());
    setFixedSize(du.X(217), du.Y(55));

    auto* icon = new QLabel(this);
    icon->setGeometry(du.Rect(11, 17, 20, 20));
    icon->setPixmap(QIcon(":/cavrel/icons/cavrel.svg").pixmap(icon->size()));
    auto* version = new QLabel(this);
    version->setTextFormat(Qt::PlainText);  // ampersands shown as they are
    version->setText("Cavrel Version 1.1");
    version->setGeometry(du.Rect(40, 10, 119, 8));
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(du.Rect(178, 7, 32, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
