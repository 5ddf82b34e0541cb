/*
 * Recolours a field through its palette and records both states as properties.
 */
#include "finder/qt/field_ground.h"

#include <QCheckBox>
#include <QColor>
#include <QPalette>
#include <QWidget>

void PaintGround(QWidget* field, bool invalid, bool differs)
{
    // Starting from the parent's palette drops an earlier ground, so the field must have a parent.
    QPalette palette = field->parentWidget()->palette();
    if (invalid || differs) {
        const QColor ground = invalid ? QColor(0xff, 0xd6, 0xd6) : QColor(0xff, 0xe0, 0x8a);
        palette.setColor(QPalette::Base, ground);
        palette.setColor(QPalette::Window, ground);  // a check box has no base: its row is filled
    }
    field->setPalette(palette);
    // Only a check box needs its background filled to show amber.
    field->setAutoFillBackground(differs && qobject_cast<QCheckBox*>(field));
    field->setProperty("invalid", invalid);
    field->setProperty("differs", differs);
}
