#pragma once
// A four-field IPv4 address control: each field 0..255, a blank field reads
// as 0; the first field is the address's first octet.

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

class IpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    std::array<std::uint8_t, 4> Octets() const;
    void SetOctets(const std::array<std::uint8_t, 4>& octets);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEdited(int index, const QString& text);

    std::array<QLineEdit*, 4> fields_{};
};
