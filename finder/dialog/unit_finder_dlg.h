#pragma once
// The finder's dialog: one unit's settings on the left, the list of units
// that answered on the right, and the advanced settings below, shown only in
// the advanced view.

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>

#include "finder/dialog/bind_error_box.h"
#include "finder/dialog/settings_conversions.h"
#include "finder/discovery/discovery_socket.h"
#include "finder/discovery/unit_list.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QUrl;
class IpAddressEdit;

class CUnitFinderDlg : public QDialog, public DiscoveryOwner {
    Q_OBJECT
public:
    // Creates the discovery socket (a failure ends the program); the first
    // search goes out when the dialog has first been drawn.
    explicit CUnitFinderDlg(QWidget* parent = nullptr,
                            std::function<void(const std::string&)> onSocketFailure =
                                ShowBindErrorAndExit);
    ~CUnitFinderDlg() override;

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

    static const char* const SelectUnitText;
    static const char* const NoInterfaceText;
    static const char* const ListFullText;
    static const char* const ListFullHint;
    static const char* const NetworkGoneText;
    static const char* const SetUnitSilentText;
    static constexpr int MaxListedUnits = int(UnitList::MaxUnits);
    // How long the unit just set has to answer the search that follows.
    static constexpr int SetAnswerLimitMs = 3000;

public slots:
    void OnSearchAgain();
    void OnSet();
    void OnSelchangeUnitList();
    void OnAdvanced();
    void OnBasic();
    void OnLaunchWebpage();
    void OnAbout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void SendFirstSearch();
    void OnInitDialog();
    void ShowAdvanced(bool show);
    void Load();
    bool Take(bool forSet = false);
    bool AddressesValid();
    void OnOK();
    void Message(const QString& text, const QString& field = {});
    std::optional<std::size_t> SelectedRow() const;
    void SelectRow(std::size_t row);
    void ClearList();
    void Search();
    void ReadNetworks();
    QString NetworkOf(unsigned network);
    void GiveEveryRowTheWidestWidth(class QListWidgetItem* entry);
    void SetUnitSilent();

    // Members exchanged with the controls.
    QString m_strBaudrate;
    int m_bBootToApplication = 1;
    QString m_strTftpFile;
    std::uint8_t m_nBootDelay = 0;
    QString m_strMonitorPort;
    QString m_strTrapMode;

    std::uint16_t m_nAdvancedHeight = 0;
    QWidget* content_ = nullptr;          // the controls, in a scroll area filling the dialog
    std::optional<QPoint> basicPlace_;    // where the basic view was before the advanced one
    bool placedOnScreen_ = false;
    int widestEntry_ = 0;  // pixels: the widest entry listed since the list was last emptied
    std::unique_ptr<CDiscoverySocket> m_pSocket;
    UnitList list_;  // the rows of unitList, in the same order
    std::map<unsigned, QString> networks_;  // interface index to its text, read at each search
    std::set<unsigned> unnamedNetworks_;    // not among them when last read: read again at the next search
    // The unit just set, awaited in the search that follows: it is selected
    // again when it answers, and no other unit is selected in its place.
    struct SetUnit {
        MacOctets mac{};
        unsigned network = 0;
        int search = 0;
    };
    std::optional<SetUnit> awaitedSet_;
    int searches_ = 0;
    bool firstSearchSent_ = false;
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
