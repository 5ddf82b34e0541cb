/*
 * Judges the field's text at each edit: a parsed number is acceptable, an unfinished one
 * intermediate, the rest invalid.
 */
#include "finder/qt/baudrate_validator.h"

#include <QToolTip>
#include <QWidget>

#include "finder/core/settings_conversions.h"

BaudrateValidator::BaudrateValidator(QWidget* field) : QValidator(field), field_(field) {}

QString BaudrateValidator::RefusalText()
{
    return "The baud rate is a whole number, as 9600.";
}

QValidator::State BaudrateValidator::validate(QString& input, int&) const
{
    if (ParseBaudrateField(input.toLatin1().toStdString()))
        return Acceptable;
    // Blanks around a sign do not count, so " - " may stand while "-x" is refused with the tip.
    const QString bare = input.trimmed();
    if (bare.isEmpty() || bare == "-" || bare == "+")
        return Intermediate;
    QToolTip::showText(field_->mapToGlobal(QPoint(0, field_->height())), RefusalText(), field_);
    return Invalid;
}
