#include "logger/qt/spin_edit.h"

#include <QLineEdit>
#include <climits>

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    SetValue(0);
}

int SpinEdit::Value()
{
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    if (!ok)
        SetValue(0);
    return ok ? value : 0;
}

void SpinEdit::SetValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

void SpinEdit::stepBy(int steps)
{
    const long long next = (long long)Value() + steps;
    SetValue(int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, next))));
}

QValidator::State SpinEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;  // any text; it is read when the value is needed
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}
