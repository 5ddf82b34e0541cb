#pragma once
// Accepts only text the unit's record can carry: 8-bit (Latin-1) characters.
// A key or a paste with any other character is refused, and a tip at the
// field says which character and why, so what is shown is what is sent.

#include <QValidator>

class QWidget;

class Latin1Validator : public QValidator {
    Q_OBJECT
public:
    // `field` is where the tip shows; the validator is its child.
    explicit Latin1Validator(QWidget* field);
    State validate(QString& input, int& pos) const override;

    static QString RefusalText(const QString& refused);

private:
    QWidget* field_;
};
