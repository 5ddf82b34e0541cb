#pragma once
// The TFTP File field: 8-bit characters only (Latin1Validator), written in
// the form EscapedBytes gives, and no more bytes than the record holds: a
// key or a paste that would go past that is refused as it is typed, with a
// tip. A backslash form not yet complete is let through while typing; the
// settings are refused until it is.

#include "finder/qt/latin1_validator.h"

class TftpFileValidator : public Latin1Validator {
    Q_OBJECT
public:
    explicit TftpFileValidator(QWidget* field);
    State validate(QString& input, int& pos) const override;

    static QString TooLongText();
    // The bytes the text stands for, each backslash form counted as one.
    static int ByteCount(const QString& text);

private:
    QWidget* field_;
};
