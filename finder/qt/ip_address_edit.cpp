#include "finder/qt/ip_address_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "finder/core/settings_conversions.h"
#include "finder/qt/field_ground.h"

IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(64);  // room for a pasted address with blanks around it, not for a page
    connect(this, &QLineEdit::textChanged, this, &IpAddressEdit::Mark);
    connect(this, &QLineEdit::editingFinished, this, &IpAddressEdit::TrimBlanks);
    Mark();
}

std::optional<Ipv4Octets> IpAddressEdit::Octets() const
{
    return ParseDottedAddress(text().trimmed().toStdString());
}

void IpAddressEdit::SetOctets(const Ipv4Octets& octets)
{
    setText(QString::fromStdString(DottedAddress(octets)));
}

// Marked while the text is no address: a light red ground and a tip. An
// empty field (no unit shown yet) is not marked; it is no address all the same.
void IpAddressEdit::Mark()
{
    marked_ = !text().isEmpty() && !Octets();
    PaintGround(this, marked_, differs_);
    setToolTip(marked_ ? "Not an IPv4 address: four numbers 0 to 255 with dots between them, as 192.168.1.10"
                       : QString());
}

void IpAddressEdit::SetDiffers(bool differs)
{
    differs_ = differs;
    PaintGround(this, marked_, differs_);
}

void IpAddressEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Tab selects all by itself; a click would place the cursor on release.
    if (event->reason() == Qt::MouseFocusReason)
        selectOnRelease_ = true;
    else
        selectAll();
}

void IpAddressEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        // The selection pasted with the middle button replaces the field too.
        PasteWhole(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    if (selectOnRelease_ && event->button() == Qt::LeftButton) {
        selectOnRelease_ = false;
        selectAll();
    }
}

void IpAddressEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        PasteWhole(QApplication::clipboard()->text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void IpAddressEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() != "edit-paste")
            continue;
        action->disconnect();
        connect(action, &QAction::triggered, this, [this] { PasteWhole(QApplication::clipboard()->text()); });
    }
    menu->exec(event->globalPos());
    delete menu;
}

void IpAddressEdit::TrimBlanks()
{
    const QString trimmed = text().trimmed();
    if (trimmed != text())
        setText(trimmed);
}

// A drop is a paste: the whole field, wherever it lands.
void IpAddressEdit::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText() || isReadOnly()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setFocus(Qt::OtherFocusReason);
    PasteWhole(event->mimeData()->text());
}

// Whatever the cursor and the selection, a paste is the whole address; blanks
// and line ends around it (a copied line) are not part of it.
void IpAddressEdit::PasteWhole(const QString& text)
{
    if (isReadOnly())
        return;
    selectAll();
    insert(text.trimmed().left(maxLength()));
}
