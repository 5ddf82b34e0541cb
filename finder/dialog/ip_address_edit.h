#pragma once
// A four-field IPv4 address control: each field 0..255, a blank field reads
// as 0; the first field is the address's first octet.
//
// Typing works as in the usual address control: digits fill a field; three
// digits or a '.' move to the next one, and a '.' typed right after three
// digits moved on is swallowed; Backspace at the start of a field and
// Left/Right at its edges cross to the neighbouring field; a dotted address
// pasted into any field fills the four. A value above 255 is corrected to
// 255 as it is typed, with a tip saying so.

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;

class IpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    std::array<std::uint8_t, 4> Octets() const;
    void SetOctets(const std::array<std::uint8_t, 4>& octets);

    static QString CorrectionText(const QString& typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int IndexOf(QObject* field) const;
    bool HandleKey(int index, const class QKeyEvent& key);
    void OnEdited(int index, const QString& text);
    void FillFrom(int index, const QString& dotted);
    std::optional<QString> SetField(int index, const QString& digits);
    void ShowCorrection(int index, const QString& typed);
    void EnterField(int index, bool selectAll);

    std::array<QLineEdit*, 4> fields_{};
    // Set when three digits moved the typing on; the '.' that often follows
    // them is then swallowed instead of moving on once more.
    bool swallowDot_ = false;
};
