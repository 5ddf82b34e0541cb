/*
 * Walks the text from the left and stops at the first character above 0xFF, which it names in a
 * tip under the field.
 */
#include "finder/qt/latin1_validator.h"

#include <QToolTip>
#include <QWidget>

Latin1Validator::Latin1Validator(QWidget* field) : QValidator(field), field_(field) {}

QString Latin1Validator::RefusalText(const QString& refused)
{
    return QString("\"%1\" cannot be sent to the unit: only 8-bit (Latin-1) characters can.").arg(refused);
}

QValidator::State Latin1Validator::validate(QString& input, int&) const
{
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input[i].unicode() > 0xFF) {
            // A character beyond U+FFFF takes two UTF-16 units; both go into the tip.
            const QString refused = input.mid(i, input[i].isHighSurrogate() ? 2 : 1);
            QToolTip::showText(field_->mapToGlobal(QPoint(0, field_->height())), RefusalText(refused), field_);
            return Invalid;
        }
    }
    return Acceptable;
}
