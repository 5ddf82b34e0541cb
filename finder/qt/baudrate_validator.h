#pragma once
// The baud rate field as it is typed: a whole number within signed 32 bits
// (any value a unit's record can hold), blanks around it. A key that would
// make it anything else is refused, with a tip; a sign alone or an empty
// field is let through while typing, and refused by "Set-->".

#include <QValidator>

class QWidget;

class BaudrateValidator : public QValidator {
    Q_OBJECT
public:
    explicit BaudrateValidator(QWidget* field);
    State validate(QString& input, int& pos) const override;

    static QString RefusalText();

private:
    QWidget* field_;
};
