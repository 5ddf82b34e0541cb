#pragma once
// The logger's window in Qt: connection bar, status panel, log view and
// status line. It copies values between its widgets and the window's model
// and shows the model's questions; what each control does is the model's.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "logger/model/logger_window_model.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class LogView;
class SpinEdit;
class ElidingLabel;

class LoggerWindow : public QMainWindow, private LoggerFace {
    Q_OBJECT
public:
    explicit LoggerWindow(QWidget* parent = nullptr);
    ~LoggerWindow() override;

    // Asks for the file to save the log into; empty when the user cancels.
    // Replaceable so the save can be driven without a dialog.
    std::function<QString()> ChooseSaveFile;

    // The view's lines as they stand.
    QStringList LogLines();
    QString StatusText() const;
    const LoggerWindowModel& Model() const { return *model_; }
    LoggerWindowModel& Model() { return *model_; }
    // A stop request (SIGTERM, SIGHUP, SIGINT) arrived: a read stops and
    // gives the unit its logging back, then `end` runs; outside a read `end`
    // runs at once.
    void StopRequested(std::function<void()> end);

signals:
    void Beeped();

private slots:
    void ConnectClick();
    void MonitorClick();
    void SourcesClick();
    void ResetClick();
    void SaveViewClick();
    void ReadFromStartClick();
    void ReadLastClick();
    void FindClick();
    void PickerModeChange(int index);
    void RefreshTick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // LoggerFace
    void Post(std::function<void()> call) override;
    void Show() override;
    void ShowLines(bool cleared, std::size_t from) override;
    bool AskYesNo(const std::string& question) override;
    std::string AskSaveFile() override;
    bool WriteFile(const std::string& path, const std::string& bytes) override;
    void ShowError(const std::string& text) override;
    void Beep() override;

    void BuildConnectionBar();
    void BuildStatusPanel();
    void BuildSearchGroup();
    void BuildReadGroup();
    void FitToFont();
    void BindKeys();
    void ShowAddresses();
    void ShowAddressEnabled(bool enabled);
    void ShowPanel();
    void TakeTypedValues();
    void WaitForStopThen();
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
    QProgressBar* readProgress;
    QTimer* Timer1;
    std::unique_ptr<LogView> log_;
    QWidget* content_ = nullptr;  // everything but the status line, in a scroll area
    bool placedOnScreen_ = false;
    int pickerMode_ = 0;  // selDT's entry in force: 0 time of day, 1 and 2 date
    std::int32_t shownStart_ = 0;  // the model's Start and How many when last shown
    std::int32_t shownCount_ = 0;
    bool addressHadFocus_ = false;     // when it was disabled
    QPointer<QWidget> focusHandedOn_;  // where the disabled address box handed the focus
    std::function<void()> afterStop_;  // runs once a read stopped by a stop request has ended
    std::unique_ptr<LoggerWindowModel> model_;  // last: its session ends first
};
