#pragma once
// One line for one IPv4 address, as a person enters it: typed, pasted or
// dropped whole. Clicking or tabbing into it selects it all, so typing
// replaces it; a paste or a drop replaces it all wherever the cursor stands.
// Blanks around the address, typed or pasted, are no part of it: they go
// when the field is left. Text that is not a dotted address
// (ParseDottedAddress) is marked as it is typed, and never read as some
// other address: Octets() is then empty.

#include <QLineEdit>
#include <optional>

#include "finder/core/unit_config.h"

class IpAddressEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // The address shown; nullopt when the text is not one.
    std::optional<Ipv4Octets> Octets() const;
    void SetOctets(const Ipv4Octets& octets);
    // Whether the text is marked as not an address (an empty field is not).
    bool Marked() const { return marked_; }
    // Marks the field as one the unit reports otherwise than set.
    void SetDiffers(bool differs);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PasteWhole(const QString& text);
    void TrimBlanks();
    void Mark();

    bool selectOnRelease_ = false;  // a click brought the focus: select all once it is released
    bool marked_ = false;
    bool differs_ = false;
};
