/*
 * Adds a length limit to the Latin-1 check, counted in the bytes the text stands for and not in
 * the characters typed.
 */
#include "finder/qt/tftp_file_validator.h"

#include <QToolTip>
#include <QWidget>

#include "finder/core/unit_config.h"

TftpFileValidator::TftpFileValidator(QWidget* field) : Latin1Validator(field), field_(field) {}

QString TftpFileValidator::TooLongText()
{
    return QString("The unit's record holds a file name of at most %1 bytes.").arg(MaxTftpFileLength);
}

int TftpFileValidator::ByteCount(const QString& text)
{
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++bytes) {
        if (text[i] != '\\' || i + 1 >= text.size())
            continue;
        if (text[i + 1] == '\\') {
            ++i;
        } else if (text[i + 1] == 'x') {
            ++i;
            // Up to two hex digits belong to the form: a\x41b counts as 3 bytes, and an unfinished
            // \x4 already counts as one.
            for (int digit = 0; digit < 2 && i + 1 < text.size() && QString("0123456789abcdefABCDEF").contains(text[i + 1]);
                 ++digit)
                ++i;
        }
    }
    return bytes;
}

QValidator::State TftpFileValidator::validate(QString& input, int& pos) const
{
    // Latin-1 goes first, so that a refusal for a character shows its own tip.
    const State latin1 = Latin1Validator::validate(input, pos);
    if (latin1 != Acceptable)
        return latin1;
    if (ByteCount(input) > int(MaxTftpFileLength)) {
        QToolTip::showText(field_->mapToGlobal(QPoint(0, field_->height())), TooLongText(), field_);
        return Invalid;
    }
    return Acceptable;
}
