#include "finder/dialog/ip_address_edit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString("octet%1").arg(i + 1));
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
        // One tab stop for the whole address; the other fields are reached by
        // typing a dot or three digits, or with the mouse.
        if (i > 0)
            field->setFocusPolicy(Qt::ClickFocus);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) { OnEdited(i, text); });
        fields_[std::size_t(i)] = field;
        row->addWidget(field, 1);
        if (i < 3)
            row->addWidget(new QLabel(".", this));
    }
    setFocusProxy(fields_[0]);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

std::array<std::uint8_t, 4> IpAddressEdit::Octets() const
{
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i)
        octets[i] = std::uint8_t(std::min(255, fields_[i]->text().toInt()));  // blank reads as 0
    return octets;
}

void IpAddressEdit::SetOctets(const std::array<std::uint8_t, 4>& octets)
{
    for (std::size_t i = 0; i < 4; ++i)
        fields_[i]->setText(QString::number(octets[i]));
}

void IpAddressEdit::OnEdited(int index, const QString& text)
{
    // Three digits complete a field; the next one takes the typing.
    if (text.size() == 3 && index < 3) {
        fields_[std::size_t(index) + 1]->setFocus();
        fields_[std::size_t(index) + 1]->selectAll();
    }
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A dot moves on to the next field, as in a typed address.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == ".") {
        for (std::size_t i = 0; i + 1 < fields_.size(); ++i) {
            if (watched == fields_[i]) {
                fields_[i + 1]->setFocus();
                fields_[i + 1]->selectAll();
                return true;
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
