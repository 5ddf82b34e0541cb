#pragma once
// The logger's window: connection bar, status panel, log view and status line.

#include <QMainWindow>
#include <functional>
#include <memory>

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

private:
    void BuildConnectionBar();
    void BuildStatusPanel();
    void BuildSearchGroup();
    void BuildReadGroup();
    void FitToFont();
    void RefreshStatus();
    void RememberAddress();
    void SendSources();
    void Beep();
    void SetStatusText(const QString& text);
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
    QLabel* StatusBar1;
    class QProgressBar* readProgress;
    QTimer* Timer1;
    std::unique_ptr<LogView> log_;

    friend class WindowReadHooks;
};
