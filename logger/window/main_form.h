#pragma once
// The logger's window: connection bar, status panel, log view and status line.

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "logger/window/logic/unit_session.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class LogView;
class SpinEdit;
class ElidingLabel;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Asks for the file to save the log into; empty when the user cancels.
    // Replaceable so the save can be driven without a dialog.
    std::function<QString()> ChooseSaveFile;

    // The view's lines as they stand, lines not yet shown included.
    QStringList LogLines();
    QString StatusText() const;

signals:
    void Beeped();

public slots:
    void ConnectBtnClick();
    void Timer1Timer();
    void lgSerialClick();
    void lgTCPClick();
    void ResetBtnClick();
    void SpeedButton1Click();
    void rdRecBtn1Click();
    void rdLastNBtnClick();
    void selDTChange(int index);
    void dtBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the connection stands. While an attempt waits the window keeps
    // painting and taking clicks, and every handler looks here first: a
    // click then can cancel the attempt, but start no other one nor a read.
    enum class LinkPhase { NotConnected, Connecting, Connected };

    void BuildConnectionBar();
    void BuildStatusPanel();
    void BuildSearchGroup();
    void BuildReadGroup();
    void FitToFont();
    void ApplyConnectButton();
    void RefreshStatus();
    void ShowStatus(const std::optional<StatusPanel>& panel, int result, std::uint8_t failureDetail);
    void ShowPanel(const StatusPanel& panel);
    void ClearPanel();
    void MarkPanelStale(bool stale);
    void RememberAddress(const QString& address);
    void SendSources();
    void Beep();
    void SetStatusText(const QString& text);
    void UpdateConnectHint();
    QString AskForSaveFile();

    QFrame* ConnecBarPanel;
    QComboBox* IP;
    QToolButton* ConnectBtn;
    QCheckBox* dtFormat;
    QToolButton* SpeedButton1;

    QFrame* Panel1;
    QGroupBox* GroupBox3;
    QCheckBox* lgSerial;
    QCheckBox* lgTCP;
    QPushButton* ResetBtn;
    QPushButton* lastCommand;
    QLineEdit* Counter;
    QLineEdit* dataLength;
    SpinEdit* readCounter;
    QLineEdit* bufferSize;
    QLineEdit* markTime;
    QLineEdit* cpuTime;
    QLineEdit* recordedTime;

    QGroupBox* GroupBox1;
    QToolButton* dtBtn;
    QDateTimeEdit* dtPick;
    QComboBox* selDT;
    QLabel* dtLabel;

    QGroupBox* GroupBox2;
    SpinEdit* dtFrom;
    SpinEdit* nRec;
    QPushButton* rdRecBtn;
    QPushButton* rdLastNBtn;

    QPlainTextEdit* Memo1;
    ElidingLabel* StatusBar1;
    class QProgressBar* readProgress;
    QTimer* Timer1;
    std::unique_ptr<LogView> log_;
    QWidget* content_ = nullptr;  // everything but the status line, in a scroll area
    bool placedOnScreen_ = false;

    LinkPhase phase_ = LinkPhase::NotConnected;
    bool cancelConnect_ = false;  // a second click gave the waiting attempt up
    int readsRunning_ = 0;        // a read started inside another counts twice
    bool connectPending_ = false; // a connect-button click waits for the read to end
    QString connectedText_;       // the status line of the connection, shown again when the unit answers again
    ResponseWatch watch_;
    QElapsedTimer clock_;
    int pickerMode_ = 0;          // selDT's entry in force: 0 time of day, 1 and 2 date

    friend class WindowReadHooks;
};
