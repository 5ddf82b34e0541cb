#include "logger/qt/logger_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QToolButton>

#include "logger/qt/eliding_label.h"
#include "logger/qt/log_view.h"
#include "logger/qt/logger_application.h"
#include "logger/qt/spin_edit.h"

QStringList LoggerWindow::LogLines()
{
    return log_->Lines();
}

QString LoggerWindow::StatusText() const
{
    return StatusBar1->FullText();
}

// What the controls hold goes to the model before an action that uses it.
void LoggerWindow::TakeTypedValues()
{
    model_->AddressTyped(IP->currentText().toStdString());
    model_->StartTyped(dtFrom->Value());
    model_->CountTyped(nRec->Value());
}

void LoggerWindow::ConnectClick()
{
    TakeTypedValues();
    model_->ConnectClick(ConnectBtn->isChecked());
}

void LoggerWindow::MonitorClick()
{
    TakeTypedValues();
    model_->MonitorClick(lastCommand->isChecked());
}

void LoggerWindow::SourcesClick()
{
    model_->SourcesClick(lgSerial->isChecked(), lgTCP->isChecked());
}

void LoggerWindow::ResetClick()
{
    model_->ResetClick();
}

void LoggerWindow::SaveViewClick()
{
    model_->SaveViewClick();
}

void LoggerWindow::ReadFromStartClick()
{
    TakeTypedValues();
    model_->ReadFromStartClick(rdRecBtn->isChecked());
}

void LoggerWindow::ReadLastClick()
{
    TakeTypedValues();
    model_->ReadLastClick();
}

void LoggerWindow::FindClick()
{
    const QDate date = dtPick->date();
    const QTime time = dtPick->time();
    model_->FindClick({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), 0},
                      pickerMode_ == 0);
}

void LoggerWindow::RefreshTick()
{
    model_->RefreshTick();
}

void LoggerWindow::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

namespace {

void SetText(QLineEdit* field, const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    if (field->text() != shown)
        field->setText(shown);
}

}  // namespace

// The address box is off while an attempt waits. Disabled, it hands the
// focus on; it takes it back when the attempt ends, unless the user has put
// it elsewhere meanwhile, so a failed Return there can be typed over.
void LoggerWindow::ShowAddressEnabled(bool enabled)
{
    if (enabled == IP->isEnabled())
        return;
    const bool hadFocus = IP->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == IP;
    IP->setEnabled(enabled);
    if (!enabled) {
        addressHadFocus_ = hadFocus;
        focusHandedOn_ = QApplication::focusWidget();
        return;
    }
    if (addressHadFocus_ && QApplication::focusWidget() == focusHandedOn_.data())
        IP->setFocus();
    addressHadFocus_ = false;
}

void LoggerWindow::Show()
{
    const LoggerWindowView& view = model_->View();
    StatusBar1->SetFullText(QString::fromStdString(view.status));
    ShowAddresses();
    ShowAddressEnabled(view.addressEnabled);
    ConnectBtn->setChecked(view.connectDown);
    ConnectBtn->setToolTip(QString::fromStdString(model_->ConnectTip()));
    lastCommand->setChecked(view.monitor);
    dtFormat->setChecked(view.withDate);
    ShowPanel();
    rdRecBtn->setChecked(view.reading);
    if (view.progressShown) {
        readProgress->setMaximum(view.progressCount);
        readProgress->setValue(view.progressDone);
        readProgress->show();
    } else {
        readProgress->hide();
    }
    // Start and How many are the user's while typed: shown again only when
    // the model changed them (a find, Read last N records).
    if (view.start != shownStart_)
        dtFrom->SetValue(view.start);
    if (view.count != shownCount_)
        nRec->SetValue(view.count);
    shownStart_ = view.start;
    shownCount_ = view.count;
    dtLabel->setText(QString::fromStdString(view.searchLabel));
}

// The remembered addresses, in the model's order; the text typed stays.
void LoggerWindow::ShowAddresses()
{
    const std::vector<std::string>& addresses = model_->View().addresses;
    bool same = IP->count() == int(addresses.size());
    for (int i = 0; same && i < IP->count(); ++i)
        same = IP->itemText(i).toStdString() == addresses[std::size_t(i)];
    if (same)
        return;
    const QSignalBlocker quiet(IP);
    const QString typed = IP->currentText();
    IP->clear();
    for (const std::string& address : addresses)
        IP->addItem(QString::fromStdString(address));
    const int at = IP->findText(typed);
    if (at >= 0)
        IP->setCurrentIndex(at);
    IP->setEditText(typed);
}

void LoggerWindow::ShowPanel()
{
    const LoggerWindowView& view = model_->View();
    const StatusPanel& panel = view.panel;
    lgSerial->setChecked(panel.logSerial);
    lgTCP->setChecked(panel.logTcp);
    SetText(Counter, panel.counter);
    SetText(dataLength, panel.dataLength);
    readCounter->SetValue(QString::fromStdString(panel.readCounter).toInt());
    SetText(markTime, panel.markTime);
    SetText(cpuTime, panel.cpuTime);
    SetText(bufferSize, panel.bufferSize);
    SetText(recordedTime, panel.recordedTime);
    for (QWidget* field : std::initializer_list<QWidget*>{Counter, dataLength, readCounter, markTime, cpuTime,
                                                           bufferSize, recordedTime, lgSerial, lgTCP})
        field->setEnabled(!view.panelStale);
}

void LoggerWindow::ShowLines(bool cleared, std::size_t from)
{
    if (cleared)
        log_->Clear();
    const std::vector<std::string>& lines = model_->Lines();
    QStringList added;
    for (std::size_t i = from; i < lines.size(); ++i)
        added << QString::fromStdString(lines[i]);
    log_->Append(added);
}

bool LoggerWindow::AskYesNo(const std::string& question)
{
    return QMessageBox::question(this, windowTitle().trimmed(), QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::string LoggerWindow::AskSaveFile()
{
    return ChooseSaveFile().toStdString();
}

QString LoggerWindow::AskForSaveFile()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QDir::homePath());
    dialog.setDefaultSuffix("csv");  // a name typed without an extension gets ".csv"
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Written to a new file that replaces the old one only when complete, so a
// failed save never destroys an earlier file.
bool LoggerWindow::WriteFile(const std::string& path, const std::string& bytes)
{
    QSaveFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
           file.commit();
}

void LoggerWindow::ShowError(const std::string& text)
{
    ShowErrorBox(QString::fromStdString(text));
}

void LoggerWindow::Beep()
{
    QApplication::beep();
    emit Beeped();
}

void LoggerWindow::StopRequested(std::function<void()> end)
{
    if (!model_->StopForSignal()) {
        end();
        return;
    }
    afterStop_ = std::move(end);
    WaitForStopThen();
}

// Checked from the event loop until the stopped read's outcome has come.
void LoggerWindow::WaitForStopThen()
{
    if (!model_->Idle()) {
        QTimer::singleShot(10, this, [this] { WaitForStopThen(); });
        return;
    }
    afterStop_();
}

// Return in the address box connects (to the address typed, also when a
// connection is open); in Start or How many it reads, as the button does;
// on a button it clicks it, as Space does.
bool LoggerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !keyEvent->isAutoRepeat()) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                button->click();
                return true;
            }
            if (watched == IP || watched == IP->lineEdit()) {
                TakeTypedValues();
                if (model_->AddressReturn())
                    return true;
            }
            if (watched == dtFrom || watched == nRec) {
                TakeTypedValues();
                if (model_->CountReturn())
                    return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Esc, from whichever control has the focus and leaves it alone: a read
// running stops as its button's release stops it.
void LoggerWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && model_->EscapePressed()) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void LoggerWindow::closeEvent(QCloseEvent* event)
{
    // A read still running stops at its next record and gives the unit its
    // logging back before the program ends; an attempt still waiting is
    // given up.
    model_->Closing();
    QMainWindow::closeEvent(event);
}
