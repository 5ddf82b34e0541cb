#pragma once
// The finder's dialog in Qt: one unit's settings on the left, the list of
// units that answered on the right, and the advanced settings below, shown
// only in the advanced view. It copies values between its controls and the
// dialog's model and shows the model's messages; what each control does is
// the model's.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "finder/model/finder_dialog_model.h"
#include "finder/qt/bind_error_box.h"
#include "finder/qt/discovery_socket.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QUrl;
class IpAddressEdit;

class FinderDialog : public QDialog, public DiscoveryOwner, private FinderFace {
    Q_OBJECT
public:
    // Creates the discovery socket (a failure ends the program); the first
    // search goes out when the dialog has first been drawn.
    explicit FinderDialog(QWidget* parent = nullptr,
                          std::function<void(const std::string&)> onSocketFailure = ShowBindErrorAndExit);
    ~FinderDialog() override;

    // DiscoveryOwner
    void OnUnitReply(const std::uint8_t* bytes, int count, const sockaddr_in& sender) override;
    // The same, for a reply that came in by the interface `arrival` (0: not known).
    void OnUnitReplyBy(const std::uint8_t* bytes, int count, const sockaddr_in& sender, unsigned arrival);
    void ReleaseRecordCopies() override;
    void OnNoBroadcastInterface() override;

    // Opens a web page; replaceable so the dialog can be driven without a browser.
    std::function<void(const QUrl&)> OpenUrl;

    // Record copies alive in the list's entries.
    int RecordCopies() const;
    bool AdvancedShown() const;

public slots:
    void SearchAgainClick();
    void SetClick();
    void UnitSelected();
    void AdvancedClick();
    void BasicClick();
    void LaunchWebpageClick();
    void AboutClick();

    // Esc, Close and the window's close button: the model decides.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // FinderFace
    void ShowFields() override;
    void ShowAdvanced(bool shown) override;
    void RowAdded(std::size_t row) override;
    void RowRemoved(std::size_t row) override;
    void RowsCleared() override;
    void ShowListFull(bool full) override;
    void SelectRow(std::size_t row) override;
    void Message(const std::string& text, FinderField field) override;
    void Inform(const std::string& text) override;
    bool Ask(const std::string& question) override;
    void ShowMarks() override;
    void ShowSetChecking(bool checking) override;
    void OpenPage(const std::string& url) override;
    void After(int ms, std::function<void()> call) override;
    void Close() override;
    void NetworksRead(const std::vector<std::string>& texts) override;

    void BuildControls();
    void SetAdvancedVisible(bool shown);
    void KeepButtonsInView();
    FinderFieldTexts TypedFields() const;
    QWidget* FieldWidget(FinderField field) const;
    QWidget* MarkedWidget(FinderField field) const;
    void WatchEdits();
    void MarkTftpFile();
    void GiveEveryRowTheWidestWidth(class QListWidgetItem* entry);

    std::uint16_t m_nAdvancedHeight = 0;
    QWidget* content_ = nullptr;        // the controls, in a scroll area filling the dialog
    class QScrollArea* scroller_ = nullptr;
    std::optional<QPoint> basicPlace_;  // where the basic view was before the advanced one
    bool placedOnScreen_ = false;
    int widestEntry_ = 0;  // pixels: the widest entry listed since the list was last emptied
    std::unique_ptr<CDiscoverySocket> m_pSocket;
    std::unique_ptr<FinderDialogModel> model_;
    static constexpr int FirstSearchLimitMs = 500;

    IpAddressEdit* ipAddress = nullptr;     // 1037
    IpAddressEdit* networkMask = nullptr;   // 1038
    IpAddressEdit* gateway = nullptr;       // 1039
    IpAddressEdit* dns = nullptr;           // 1040
    QComboBox* baudrate = nullptr;          // 1001
    QLineEdit* macAddress = nullptr;        // 1002
    QPushButton* setButton = nullptr;       // 1000
    QListWidget* unitList = nullptr;        // 1004
    class NetworkDelegate* networkColumn_ = nullptr;
    QPushButton* searchAgain = nullptr;     // 1003
    QLabel* listFull = nullptr;             // shown while the list holds MaxListedUnits
    QPushButton* advancedButton = nullptr;  // 1006
    QPushButton* closeButton = nullptr;     // 2
    QGroupBox* advancedGroup = nullptr;     // 1007
    IpAddressEdit* tftpServer = nullptr;    // 1041
    QPushButton* basicButton = nullptr;     // 1013
    QLineEdit* tftpFile = nullptr;          // 1009
    QComboBox* trapMode = nullptr;          // 1005
    QLineEdit* bootDelay = nullptr;         // 1010
    QCheckBox* bootToApplication = nullptr; // 1011
    QComboBox* monitorPort = nullptr;       // 1012
    QPushButton* launchWebpage = nullptr;   // 1042
};
