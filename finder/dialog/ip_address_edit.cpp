#include "finder/dialog/ip_address_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>
#include <optional>

namespace {

constexpr int FieldCount = 4;
constexpr int FieldDigits = 3;

// A field takes up to three digits as typed; text with a dot is a pasted
// address, which the control spreads over the fields itself.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        if (input.contains('.'))
            return Acceptable;
        if (input.size() > FieldDigits)
            return Invalid;
        for (const QChar c : input)
            if (!c.isDigit() || c.unicode() > '9')
                return Invalid;
        return Acceptable;
    }
};

QString DigitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < FieldCount; ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString("octet%1").arg(i + 1));
        field->setValidator(new OctetValidator(field));
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
        // One tab stop for the whole address; the other fields are reached by
        // typing, with the arrow keys or with the mouse.
        if (i > 0)
            field->setFocusPolicy(Qt::ClickFocus);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) { OnEdited(i, text); });
        fields_[std::size_t(i)] = field;
        row->addWidget(field, 1);
        if (i < FieldCount - 1)
            row->addWidget(new QLabel(".", this));
    }
    setFocusProxy(fields_[0]);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

QString IpAddressEdit::CorrectionText(const QString& typed)
{
    return QString("An address field holds 0 to 255: %1 was corrected to 255.").arg(typed);
}

std::array<std::uint8_t, 4> IpAddressEdit::Octets() const
{
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < octets.size(); ++i)
        octets[i] = std::uint8_t(std::min(255, fields_[i]->text().toInt()));  // blank reads as 0
    return octets;
}

void IpAddressEdit::SetOctets(const std::array<std::uint8_t, 4>& octets)
{
    for (std::size_t i = 0; i < octets.size(); ++i)
        fields_[i]->setText(QString::number(octets[i]));
}

int IpAddressEdit::IndexOf(QObject* field) const
{
    for (int i = 0; i < FieldCount; ++i)
        if (fields_[std::size_t(i)] == field)
            return i;
    return -1;
}

void IpAddressEdit::EnterField(int index, bool selectAll)
{
    QLineEdit* field = fields_[std::size_t(index)];
    field->setFocus();
    if (selectAll)
        field->selectAll();
    else
        field->setCursorPosition(field->text().size());
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    const int index = IndexOf(watched);
    if (index >= 0 && event->type() == QEvent::MouseButtonPress)
        swallowDot_ = false;
    if (index >= 0 && event->type() == QEvent::KeyPress)
        return HandleKey(index, *static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// True when the key has been dealt with here and the field must not see it.
bool IpAddressEdit::HandleKey(int index, const QKeyEvent& key)
{
    const bool swallow = swallowDot_;
    swallowDot_ = false;
    const QLineEdit* field = fields_[std::size_t(index)];
    const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
    const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();

    if (key.text() == ".") {
        if (!swallow && index < FieldCount - 1)
            EnterField(index + 1, true);
        return true;
    }
    if ((key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Left) && atStart && index > 0) {
        EnterField(index - 1, false);
        return true;
    }
    if (key.key() == Qt::Key_Right && atEnd && index < FieldCount - 1) {
        QLineEdit* next = fields_[std::size_t(index) + 1];
        next->setFocus();
        next->setCursorPosition(0);
        return true;
    }
    return false;
}

void IpAddressEdit::OnEdited(int index, const QString& text)
{
    if (text.contains('.')) {
        FillFrom(index, text);
        return;
    }
    const std::optional<QString> corrected = SetField(index, text);
    // Three digits complete a field; the next one takes the typing.
    QLineEdit* field = fields_[std::size_t(index)];
    if (field->text().size() == FieldDigits && field->cursorPosition() == FieldDigits && index < FieldCount - 1) {
        EnterField(index + 1, true);
        swallowDot_ = true;
    }
    if (corrected)
        ShowCorrection(index, *corrected);
}

// A pasted address: a whole one fills the four fields, a part of one the
// fields from this one on.
void IpAddressEdit::FillFrom(int index, const QString& dotted)
{
    const QStringList parts = dotted.split('.');
    const int first = parts.size() >= FieldCount ? 0 : index;
    int last = first;
    std::optional<std::pair<int, QString>> corrected;
    for (int i = 0; first + i < FieldCount && i < parts.size(); ++i) {
        last = first + i;
        if (auto typed = SetField(last, DigitsOf(parts[i]).left(FieldDigits)); typed && !corrected)
            corrected = std::pair(last, *typed);
    }
    EnterField(last, false);
    if (corrected)
        ShowCorrection(corrected->first, corrected->second);
}

// Puts the digits into the field, a value above 255 as 255; returns the
// digits as typed when they were corrected.
std::optional<QString> IpAddressEdit::SetField(int index, const QString& digits)
{
    QLineEdit* field = fields_[std::size_t(index)];
    const bool tooBig = digits.toInt() > 255;
    const QString shown = tooBig ? QString("255") : digits;
    if (field->text() != shown)
        field->setText(shown);
    return tooBig ? std::optional(digits) : std::nullopt;
}

// Shown once the focus has settled: a tip goes away when the focus moves.
void IpAddressEdit::ShowCorrection(int index, const QString& typed)
{
    QLineEdit* field = fields_[std::size_t(index)];
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), CorrectionText(typed), field);
}
