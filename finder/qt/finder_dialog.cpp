/*
 * Carries values and events between the Qt controls and the model. Clicks that need the settings
 * gather them with TypedFields and hand them over; the model answers through the FinderFace
 * methods, which write fields, rows, marks and message boxes. Unit replies come from the socket
 * through OnUnitReply and go on to the model. The list widget's rows stand at the same indexes as
 * the model's list, and changes made to them from here block the widget's signals so that they do
 * not come back as the user's clicks.
 */
#include "finder/qt/finder_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "common/widgets/screen_fit.h"
#include "common/widgets/text_fit.h"
#include "finder/qt/about_box.h"
#include "finder/qt/baudrate_validator.h"
#include "finder/qt/dialog_units.h"
#include "finder/qt/field_ground.h"
#include "finder/qt/ip_address_edit.h"
#include "finder/qt/latin1_validator.h"
#include "finder/qt/network_delegate.h"
#include "finder/qt/tftp_file_validator.h"
#include "finder/core/broadcast_interfaces.h"
#include "finder/core/discovery_format.h"
#include "finder/core/settings_conversions.h"

namespace {

std::string Latin1(const QString& text)
{
    // This gives one byte per character, where toStdString would give two for an accented letter.
    return text.toLatin1().toStdString();
}

QString FromLatin1(const std::string& text)
{
    // The length is passed along so that a zero byte inside the text does not end it.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The program file's name, which captions every message box.
QString ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// A combo box's value as the model holds it.
ComboValue ComboOf(const QComboBox* combo)
{
    // The combo boxes are editable, and typing can leave the index on an item whose text is no
    // longer shown, so both go to the model.
    return {combo->currentIndex(), Latin1(combo->currentText())};
}

void ShowCombo(QComboBox* combo, const ComboValue& value)
{
    // An index of 0 or more shows that item's text. With -1 the selection is cleared first and the
    // free text written after it, so a value that matches no item still shows.
    combo->setCurrentIndex(value.index);
    if (value.index < 0)
        combo->setEditText(FromLatin1(value.text));
}

}  // namespace

int FinderDialog::RecordCopies() const
{
    // One copy is counted for each listed entry. There is no model yet while the constructor
    // builds the controls and the socket, which gives 0.
    return int(model_ ? model_->List().Size() : 0);
}

void FinderDialog::OnUnitReply(const std::uint8_t* bytes, int count, const sockaddr_in& sender)
{
    // The socket knows the arrival interface only while it hands this datagram over, so it is read
    // now and passed on.
    OnUnitReplyBy(bytes, count, sender, m_pSocket ? m_pSocket->ArrivalInterface() : 0);
}

void FinderDialog::OnUnitReplyBy(const std::uint8_t* bytes, int count, const sockaddr_in& sender, unsigned arrival)
{
    // The model is used unchecked: it is built after the socket, but the notifier delivers nothing
    // before the event loop runs.
    model_->UnitReplied(bytes, count, sender, arrival);
}

void FinderDialog::OnNoBroadcastInterface()
{
    // This runs inside the socket's SendSearch, before that call has returned.
    model_->NoBroadcastInterface();
}

void FinderDialog::ReleaseRecordCopies()
{
    // The socket's destructor calls this, and the dialog's destructor resets the socket before the
    // model for that reason. The check covers a socket that goes while no model exists.
    if (model_)
        model_->ReleaseRecordCopies();
}

// The settings as the controls hold them.
FinderFieldTexts FinderDialog::TypedFields() const
{
    FinderFieldTexts typed;
    typed.ip = ipAddress->text().toStdString();
    typed.networkMask = networkMask->text().toStdString();
    typed.gateway = gateway->text().toStdString();
    typed.dns = dns->text().toStdString();
    typed.tftpServer = tftpServer->text().toStdString();
    typed.mac = Latin1(macAddress->text());
    typed.baudrate = ComboOf(baudrate);
    typed.tftpFile = Latin1(tftpFile->text());
    typed.trapMode = ComboOf(trapMode);
    typed.bootDelay = Latin1(bootDelay->text());
    const Qt::CheckState state = bootToApplication->checkState();
    // Checked is 1, partially checked 2 and unchecked 0, the same codes ShowFields turns back into
    // states.
    typed.bootToApplication = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
    typed.monitorPort = ComboOf(monitorPort);
    return typed;
}

void FinderDialog::ShowFields()
{
    const FinderFieldTexts& f = model_->Fields();
    ipAddress->setText(QString::fromStdString(f.ip));
    networkMask->setText(QString::fromStdString(f.networkMask));
    gateway->setText(QString::fromStdString(f.gateway));
    dns->setText(QString::fromStdString(f.dns));
    tftpServer->setText(QString::fromStdString(f.tftpServer));
    macAddress->setText(FromLatin1(f.mac));
    ShowCombo(baudrate, f.baudrate);
    // The third state is allowed only while the value is 2. Left on for 0 or 1, it would let the
    // user's clicks step into partially checked.
    bootToApplication->setTristate(f.bootToApplication == 2);
    bootToApplication->setCheckState(f.bootToApplication == 2   ? Qt::PartiallyChecked
                                     : f.bootToApplication == 1 ? Qt::Checked
                                                                : Qt::Unchecked);
    bootToApplication->setToolTip(QString::fromStdString(f.bootToApplicationTip));
    tftpFile->setText(FromLatin1(f.tftpFile));
    bootDelay->setText(QString::fromStdString(f.bootDelay));
    ShowCombo(monitorPort, f.monitorPort);
    ShowCombo(trapMode, f.trapMode);
}

void FinderDialog::RowAdded(std::size_t row)
{
    const QSignalBlocker quiet(unitList);
    // The model's list already holds the entry at this row. Inserting at the same index keeps the
    // two lists in step, which UnitSelected relies on.
    auto* entry = new QListWidgetItem(QString::fromStdString(model_->List().At(row).text));
    entry->setData(NetworkDelegate::NetworkRole, QString::fromStdString(model_->NetworkOfRow(row)));
    entry->setToolTip(entry->data(NetworkDelegate::NetworkRole).toString());
    unitList->insertItem(int(row), entry);
    // This comes after the insertion because the size hint is asked for by the entry's index in
    // the list.
    GiveEveryRowTheWidestWidth(entry);
}

// A list of rows of one size takes that size from its last row. So every row
// gets the width of the widest entry listed so far, and the last row is
// widened whenever a wider entry comes: each entry can be scrolled into view
// whole, whatever its place in the sorted list.
void FinderDialog::GiveEveryRowTheWidestWidth(QListWidgetItem* entry)
{
    QStyleOptionViewItem option;
    option.initFrom(unitList->viewport());
    option.font = unitList->font();
    const QSize natural = unitList->itemDelegate()->sizeHint(option, unitList->indexFromItem(entry));
    // Compared before widestEntry_ is raised, or no entry would ever count as wider. With 200
    // pixels so far, an entry of 180 is given 200; one of 240 raises the width to 240 and the last
    // row is widened to match.
    const bool wider = natural.width() > widestEntry_;
    widestEntry_ = std::max(widestEntry_, natural.width());
    entry->setSizeHint(QSize(widestEntry_, natural.height()));
    if (wider)
        unitList->item(unitList->count() - 1)->setSizeHint(QSize(widestEntry_, natural.height()));
}

void FinderDialog::RowRemoved(std::size_t row)
{
    const QSignalBlocker quiet(unitList);
    // takeItem gives up ownership of the item, so it is deleted here. The rows below move up by
    // one.
    delete unitList->takeItem(int(row));
}

void FinderDialog::RowsCleared()
{
    const QSignalBlocker quiet(unitList);
    unitList->clear();
    // Both widths only grow while units are being listed, so emptying the list is where they start
    // again from 0.
    networkColumn_->SetColumnWidth(0);
    widestEntry_ = 0;
}

void FinderDialog::ShowListFull(bool full)
{
    listFull->setVisible(full);
}

void FinderDialog::SelectRow(std::size_t row)
{
    // Without the blocker, a selection made by the model would return through UnitSelected as a
    // click on that row.
    const QSignalBlocker quiet(unitList);
    unitList->setCurrentRow(int(row));
    // Into view up or down; sideways the list stays where the user put it.
    const int across = unitList->horizontalScrollBar()->value();
    unitList->scrollToItem(unitList->item(int(row)));
    unitList->horizontalScrollBar()->setValue(across);
}

// The networks' column is wide enough for every network a row can name; rows
// listed before a network came up keep their width.
void FinderDialog::NetworksRead(const std::vector<std::string>& texts)
{
    int widest = 0;
    for (const std::string& text : texts)
        widest = std::max(widest, unitList->fontMetrics().horizontalAdvance(QString::fromStdString(text)));
    // The column never shrinks here: at 80 pixels, a new widest text of 60 leaves it at 80.
    networkColumn_->SetColumnWidth(std::max(networkColumn_->ColumnWidth(), widest));
}

QWidget* FinderDialog::FieldWidget(FinderField field) const
{
    // The result is a widget whose text can be typed and selected, for Message to put the focus
    // in; for the baud rate that is the line edit inside the combo box. The other fields give
    // nullptr, which callers must allow for.
    switch (field) {
    case FinderField::Ip: return ipAddress;
    case FinderField::NetworkMask: return networkMask;
    case FinderField::Gateway: return gateway;
    case FinderField::Dns: return dns;
    case FinderField::TftpServer: return tftpServer;
    case FinderField::Baudrate: return baudrate->lineEdit();
    case FinderField::TftpFile: return tftpFile;
    case FinderField::BootDelay: return bootDelay;
    case FinderField::TrapMode:
    case FinderField::BootToApplication:
    case FinderField::MonitorPort:
    case FinderField::None: break;
    }
    return nullptr;
}

QWidget* FinderDialog::MarkedWidget(FinderField field) const
{
    // Marking needs the whole combo box or check box, not the line edit inside it, so these cases
    // come before the fallback to FieldWidget. None would still give nullptr, and ShowMarks does
    // not pass it.
    switch (field) {
    case FinderField::Baudrate: return baudrate;
    case FinderField::TrapMode: return trapMode;
    case FinderField::BootToApplication: return bootToApplication;
    case FinderField::MonitorPort: return monitorPort;
    default: return FieldWidget(field);
    }
}

// A field the unit reports otherwise than set gets an amber ground.
void FinderDialog::ShowMarks()
{
    const std::vector<FinderField>& marked = model_->Marked();
    // The loop goes through the unmarked fields too, so that a field that is no longer marked
    // loses its amber ground.
    for (FinderField field : {FinderField::Ip, FinderField::NetworkMask, FinderField::Gateway, FinderField::Dns,
                              FinderField::TftpServer, FinderField::Baudrate, FinderField::TftpFile,
                              FinderField::BootDelay, FinderField::TrapMode, FinderField::BootToApplication,
                              FinderField::MonitorPort}) {
        QWidget* w = MarkedWidget(field);
        const bool differs = std::find(marked.begin(), marked.end(), field) != marked.end();
        // PaintGround sets both states at once, so the file name's "invalid" is read back from its
        // property and kept. Address fields take the mark through their own method.
        if (auto* address = qobject_cast<IpAddressEdit*>(w))
            address->SetDiffers(differs);
        else
            PaintGround(w, w == tftpFile && tftpFile->property("invalid").toBool(), differs);
    }
}

void FinderDialog::ShowSetChecking(bool checking)
{
    // The button and the cursor change together and stay so until the call with false.
    setButton->setEnabled(!checking);
    if (checking)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
void FinderDialog::Message(const std::string& text, FinderField field)
{
    QMessageBox box(QMessageBox::Warning, ProgramName(), QString::fromStdString(text), QMessageBox::Ok, this);
    const std::string note = FinderDialogModel::FieldNote(field);
    if (!note.empty())
        box.setInformativeText(QString::fromStdString(note));
    // exec runs an event loop of its own: replies and timers are still handled while the box is
    // open, so the model can be entered again before this returns.
    box.exec();
    activateWindow();  // back where the user was
    // A field such as TrapMode has no line edit to give, and the focus is then left alone.
    // Otherwise the whole text is selected, so that typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(FieldWidget(field))) {
        edit->setFocus();
        edit->selectAll();
    }
}

void FinderDialog::Inform(const std::string& text)
{
    QMessageBox box(QMessageBox::Information, ProgramName(), QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
    activateWindow();
}

bool FinderDialog::Ask(const std::string& question)
{
    QMessageBox box(QMessageBox::Question, ProgramName(), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is the answer to Return, to Esc and to closing the box, so only a deliberate Yes gives
    // true.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    activateWindow();
    return yes;
}

void FinderDialog::OpenPage(const std::string& url)
{
    // OpenUrl must hold a callable, as the constructor gives it; calling an empty one throws.
    OpenUrl(QUrl(QString::fromStdString(url)));
}

void FinderDialog::After(int ms, std::function<void()> call)
{
    // With the dialog as the timer's context, a call still pending when the dialog is destroyed is
    // dropped.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(call));  // a coarse one may come 5% early
}

void FinderDialog::Close()
{
    // The base class is named to get past the override below, which would ask the model again
    // instead of closing.
    QDialog::reject();
}

void FinderDialog::reject()
{
    // Esc, the Close button and the window's close button all arrive here. Nothing closes in this
    // method itself; that takes a call of Close.
    model_->CloseClick(TypedFields());
}

void FinderDialog::UnitSelected()
{
    // A listed unit stays selected: a Ctrl+click cannot leave the list
    // without a selection while the controls still show a unit.
    if (unitList->selectedItems().isEmpty() && unitList->currentItem()) {
        // Selecting the item again would raise the selection signal and enter this slot a second
        // time.
        const QSignalBlocker quiet(unitList);
        unitList->currentItem()->setSelected(true);
        return;
    }
    const auto selected = unitList->selectedItems();
    // The row in the widget serves as the index into the model's list. With nothing selected and
    // no current item, the model is told nothing.
    if (!selected.isEmpty())
        model_->UnitClicked(std::size_t(unitList->row(selected.first())), TypedFields());
}

void FinderDialog::SetClick()
{
    // The controls are read at the moment of the click, so the model gets what is on screen and
    // not what it last wrote there.
    model_->SetClick(TypedFields());
}

void FinderDialog::SearchAgainClick()
{
    model_->SearchAgainClick(TypedFields());
}

void FinderDialog::AdvancedClick()
{
    // The view is not switched here: ShowAdvanced does that when the model calls it.
    model_->AdvancedClick();
}

void FinderDialog::BasicClick()
{
    model_->BasicClick();
}

void FinderDialog::LaunchWebpageClick()
{
    model_->LaunchWebpageClick(TypedFields());
}

// Every change the user makes to a field is told to the model (the marks of
// a set's check go); the model's own updates of the fields are not.
void FinderDialog::WatchEdits()
{
    // Qt raises textEdited, activated and clicked for the user's actions, not for setText,
    // setCurrentIndex or setCheckState, so ShowFields does not count as an edit.
    const auto edited = [this] { model_->FieldEdited(); };
    for (QLineEdit* edit : {static_cast<QLineEdit*>(ipAddress), static_cast<QLineEdit*>(networkMask),
                            static_cast<QLineEdit*>(gateway), static_cast<QLineEdit*>(dns),
                            static_cast<QLineEdit*>(tftpServer), tftpFile, bootDelay})
        connect(edit, &QLineEdit::textEdited, this, edited);
    for (QComboBox* combo : {baudrate, trapMode, monitorPort}) {
        // An editable combo box needs both connections: textEdited for typing and activated for
        // picking an item.
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, edited);
        connect(combo, &QComboBox::activated, this, edited);
    }
    connect(bootToApplication, &QCheckBox::clicked, this, edited);
    // textChanged also follows setText, so a name written by ShowFields is judged like a typed
    // one.
    connect(tftpFile, &QLineEdit::textChanged, this, &FinderDialog::MarkTftpFile);
}

// The file name is marked as typed when the model would refuse it.
void FinderDialog::MarkTftpFile()
{
    const bool bad = !FinderDialogModel::TftpFileValid(Latin1(tftpFile->text()));
    // The amber state is read back from its property, the counterpart of what ShowMarks does for
    // the red one. Neither method may wipe out the other's mark.
    PaintGround(tftpFile, bad, tftpFile->property("differs").toBool());
    tftpFile->setToolTip(bad ? QString::fromStdString(FinderDialogModel::TftpFileText()) : QString());
}

void FinderDialog::AboutClick()
{
    CAboutBox about(this);
    about.exec();
}

void FinderDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The context menu, as the Menu key opens it.
        QWidget* target = focusWidget() ? focusWidget() : this;
        const QPoint at = target->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        // A control that ignores the event passes it on to its parent, so it can end in
        // contextMenuEvent below.
        QApplication::sendEvent(target, &menu);
        return;
    }
    // This is handled before QDialog sees the key, since QDialog would click the default button
    // whatever else had the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button acts; in a settings field, Return is Set-->.
        using Place = FinderDialogModel::ReturnPlace;
        // With no focused control the cast gives nullptr, and the key counts as pressed in a
        // settings field.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            model_->ReturnPressed(TypedFields(), focusWidget() == unitList ? Place::UnitList : Place::SettingsField);
        return;
    }
    // The remaining keys keep QDialog's handling, by which Esc reaches reject.
    QDialog::keyPressEvent(event);
}

// The window managers here have no system menu a program can add to, so the
// About entry sits in the dialog's context menu.
void FinderDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction("&About Cavrel...", this, &FinderDialog::AboutClick);
    menu.exec(event->globalPos());
}
