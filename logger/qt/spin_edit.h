#pragma once
// An integer field with up and down arrows over the whole signed 32-bit
// range. Its value is its text read as a number; a text that is not an
// integer reads as 0 and the field then shows 0.

#include <QAbstractSpinBox>

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int Value();
    void SetValue(int value);

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override;
};
