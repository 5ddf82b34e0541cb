#include "logger/qt/spin_edit.h"

#include <QLineEdit>

#include "logger/model/spin_value.h"

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    SetValue(0);
}

int SpinEdit::Value()
{
    const std::optional<std::int32_t> value = ParseSpinText(text().toStdString());
    if (!value)
        SetValue(0);  // what was typed is not a number: it reads as 0
    return value.value_or(0);
}

void SpinEdit::SetValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

void SpinEdit::stepBy(int steps)
{
    SetValue(SpinStep(Value(), steps));
}

QValidator::State SpinEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;  // any text; it is read when the value is needed
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}
