/*
 * Shows the finder's model in a dialog made from a resource template. Window messages pass through
 * Procedure to Handle, which gives clicks, timers and socket notifications to the model, with the
 * texts read from the controls where it needs them; the model calls back to fill fields, change
 * rows, ask and send. A row click and the first search are posted and taken up on a later turn of
 * the message loop. showing_ and selecting_ are set while the code itself changes fields or rows,
 * so that this is not taken for the user's doing. The model is made in WM_INITDIALOG, so Command,
 * Notify and FieldGround check for it first.
 */
#include "finder/win32/finder_dialog_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "common/win32/wide_text.h"
#include "common/win32/window_face.h"
#include "finder/core/settings_conversions.h"
#include "finder/win32/cavrel_resources.h"

namespace {

// The socket's notifications and the first search, on the dialog's loop.
constexpr UINT SocketMessage = WM_APP + 2;
// Numbers from WM_APP up are left to programs, so these clash with no message of Windows or of the
// common controls.
constexpr UINT FirstSearchMessage = WM_APP + 3;
constexpr UINT DpiChangedMessage = WM_APP + 4;
constexpr UINT RowClickedMessage = WM_APP + 5;
constexpr UINT_PTR FirstSearchTimer = 1;
constexpr int FirstSearchLimitMs = 500;  // should the dialog never be drawn, search all the same
// Windows uses the low four bits of a system command itself, so this number has them clear and
// Handle masks them off before comparing.
constexpr UINT AboutCommand = 0x0010;    // in the system menu

const COLORREF AmberGround = RGB(0xff, 0xe0, 0x8a);  // reported otherwise than set
const COLORREF RedGround = RGB(0xff, 0xd6, 0xd6);    // not a value a set takes

// The unit's texts are Latin-1: a byte a character.
std::wstring FromLatin1(const std::string& text)
{
    std::wstring wide;
    // char may be signed: without the cast through unsigned char, byte 0xE9 would widen to 0xFFE9
    // and not to U+00E9.
    for (char c : text)
        wide += wchar_t(static_cast<unsigned char>(c));
    return wide;
}

// Reads a control's text as one byte a character. A character above 0xFF becomes '?', so the
// length stays that of the text shown.
std::string Latin1Of(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    // One place more for the closing zero that GetWindowTextW writes; the resize then cuts the
    // string to the characters really copied.
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(control, text.data(), length + 1)));
    std::string latin1;
    for (wchar_t c : text)
        latin1 += c <= 0xff ? char(c) : '?';
    return latin1;
}

// A character a unit's text cannot hold is taken out as it is typed, with a
// beep, as the fields take only Latin-1.
void KeepLatin1(HWND edit)
{
    const int length = GetWindowTextLengthW(edit);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(edit, text.data(), length + 1)));
    std::wstring kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), [](wchar_t c) { return c <= 0xff; });
    // This also ends the recursion: SetWindowTextW below makes an edit field send EN_CHANGE, which
    // leads back here with nothing left to take out.
    if (kept.size() == text.size())
        return;
    // The caret is read before the text is replaced, as replacing it sends the caret back to the
    // start.
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, 0, LPARAM(&end));
    SetWindowTextW(edit, kept.c_str());
    // The caret moves back by as many characters as were taken out: after a refused character
    // typed at the end of "abc" it goes from 4 to 3. The minimum keeps it within the text that is
    // left.
    const DWORD at = std::min<DWORD>(end - DWORD(text.size() - kept.size()), DWORD(kept.size()));
    SendMessageW(edit, EM_SETSEL, at, at);
    MessageBeep(MB_OK);
}

// A combo's notification names the combo, but text and caret belong to the edit control inside it.
// Without cbSize the call fails, and the zeroed structure then gives null.
HWND ComboEdit(HWND combo)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(combo, &info);
    return info.hwndItem;
}

// The class alone does not tell: check boxes and group boxes are of the Button class too, and only
// the type bits of the style set push buttons apart.
bool IsPushButton(HWND control)
{
    wchar_t kind[16] = {};
    GetClassNameW(control, kind, 16);
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return std::wstring(kind) == WC_BUTTONW && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// SetAdvancedVisible shows and hides these together; an advanced control left out would stay in
// view in the basic dialog. IdBasic is among them because it takes the place of IdAdvanced. The
// labels are numbered on from IdAdvancedLabel, 1050 to 1056.
const int AdvancedControls[] = {IdAdvancedGroup, IdTftpServer, IdBasic, IdTftpFile, IdTrapMode, IdBootDelay,
                                IdBootToApplication, IdMonitorPort, IdAdvancedLabel, IdAdvancedLabel + 1,
                                IdAdvancedLabel + 2, IdAdvancedLabel + 3, IdAdvancedLabel + 4, IdAdvancedLabel + 5,
                                IdAdvancedLabel + 6};
const int AddressFields[] = {IdIp, IdNetworkMask, IdGateway, IdDns, IdTftpServer};
// Command runs KeepLatin1 on these at each change; a combo's text is filtered too, but through its
// inner edit.
const int Latin1Fields[] = {IdTftpFile, IdBootDelay};
const int Combos[] = {IdBaudrate, IdTrapMode, IdMonitorPort};

}  // namespace

FinderDialogWin32::FinderDialogWin32()
{
    // Both functions are set before the window is made, since making it already runs WM_INITDIALOG
    // and builds the model.
    OpenUrl = [](const std::string& url) {
        ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    };
    Box = [this](const std::string& text, UINT flags) {
        return MessageBoxW(window_, Wide(text).c_str(), L"cavrel", flags);
    };
    if (!endpoint_.IsOpen())
        return;
    // The brushes live as long as this object: a control that is handed one by WM_CTLCOLOREDIT
    // paints with it but does not delete it.
    amber_ = CreateSolidBrush(AmberGround);
    red_ = CreateSolidBrush(RedGround);
    // The object's address travels as lParam for Procedure to pick up. WM_INITDIALOG is handled
    // before this call returns, so the model and the filled controls are there afterwards.
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DialogFinder), nullptr, Procedure, LPARAM(this));
}

FinderDialogWin32::~FinderDialogWin32()
{
    // IsWindow is false when Close has already destroyed the window. The window goes before the
    // model and the brushes, because DestroyWindow still calls into Handle.
    if (window_ && IsWindow(window_)) {
        HWND window = window_;
        window_ = nullptr;
        DestroyWindow(window);
    }
    if (model_)
        model_->ReleaseRecordCopies();
    model_.reset();
    if (amber_)
        DeleteObject(amber_);
    if (red_)
        DeleteObject(red_);
}

// Returns true when the message has been dealt with and the caller must neither translate nor
// dispatch it.
bool FinderDialogWin32::TakeMessage(MSG& message)
{
    if (!window_ || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    // Return: a focused button is clicked, whichever button is the default
    // (the dialog keyboard moves that only on its own focus changes);
    // elsewhere the model decides, a dropped list keeps it.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        HWND focus = GetFocus();
        // When a combo is typed in, the focus is on its inner edit, so the parent is the combo to
        // ask. For a plain field the parent is the dialog, which answers 0.
        HWND combo = GetParent(focus);
        const bool dropped = combo && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0);
        if (IsPushButton(focus)) {
            // BM_CLICK makes the button send its WM_COMMAND, so Return takes the same way through
            // Command as the mouse.
            SendMessageW(focus, BM_CLICK, 0, 0);
            return true;
        }
        if (!dropped) {
            using Place = FinderDialogModel::ReturnPlace;
            model_->ReturnPressed(TypedFields(), focus == Item(IdUnitList) ? Place::UnitList : Place::SettingsField);
            return true;
        }
    }
    // IsDialogMessageW sees to Tab, the arrows and Esc, which arrives as IDCANCEL, and it
    // dispatches what it takes.
    return IsDialogMessageW(window_, &message);
}

// Reads the rows back through the list control, which asks Notify for each text, so the result is
// what the list shows: network, tab, unit text. A text is cut at 1023 characters, as the buffer
// also holds the closing zero.
std::vector<std::string> FinderDialogWin32::Rows() const
{
    HWND list = Item(IdUnitList);
    std::vector<std::string> rows;
    std::wstring text(1024, L'\0');
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        ListView_GetItemText(list, i, 0, text.data(), int(text.size()));
        std::string row = Utf8(text.c_str()) + "\t";
        ListView_GetItemText(list, i, 1, text.data(), int(text.size()));
        rows.push_back(row + Utf8(text.c_str()));
    }
    return rows;
}

// The search begins before the first row, and the result is -1 when no row is selected.
int FinderDialogWin32::SelectedRow() const
{
    return ListView_GetNextItem(Item(IdUnitList), -1, LVNI_SELECTED);
}

INT_PTR CALLBACK FinderDialogWin32::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Some messages, WM_SETFONT for one, come before WM_INITDIALOG; DWLP_USER is still 0 then and
    // they are left to the dialog manager. window_ is set here because Handle needs it before
    // CreateDialogParamW has returned.
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<FinderDialogWin32*>(lParam)->window_ = window;
    }
    auto* self = reinterpret_cast<FinderDialogWin32*>(GetWindowLongPtrW(window, DWLP_USER));
    return self ? self->Handle(message, wParam, lParam) : FALSE;
}

// TRUE means the message is dealt with, FALSE leaves it to the dialog manager. The exceptions are
// WM_INITDIALOG, where FALSE keeps the focus set here, and the colour messages, where the result
// is the brush itself.
INT_PTR FinderDialogWin32::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IconCavrel));
        SendMessageW(window_, WM_SETICON, ICON_BIG, LPARAM(icon));
        SendMessageW(window_, WM_SETICON, ICON_SMALL, LPARAM(icon));
        AppendMenuW(GetSystemMenu(window_, FALSE), MF_SEPARATOR, 0, nullptr);
        AppendMenuW(GetSystemMenu(window_, FALSE), MF_STRING, AboutCommand, L"&About Cavrel...");

        HWND list = Item(IdUnitList);
        ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 0;  // widened as networks are read
        ListView_InsertColumn(list, 0, &column);
        column.cx = 100;
        ListView_InsertColumn(list, 1, &column);
        // The items go in before ShowFields runs, since ShowCombo selects them by their index.
        const std::pair<int, const std::vector<std::string>*> items[] = {
            {IdBaudrate, &BaudrateItems()},
            {IdTrapMode, &FinderDialogModel::TrapModeItems()},
            {IdMonitorPort, &FinderDialogModel::MonitorPortItems()},
        };
        for (const auto& [id, texts] : items)
            for (const std::string& text : *texts)
                SendMessageW(Item(id), CB_ADDSTRING, 0, LPARAM(Wide(text).c_str()));
        SetWindowTextW(Item(IdListFull), Wide(FinderDialogModel::ListFullText).c_str());
        FitLabels();
        tips_ = MakeTips(window_);
        SetTip(tips_, window_, Item(IdListFull), FinderDialogModel::ListFullHint);

        // The basic view leaves out the advanced settings' group: the
        // dialog is shorter by the group's height (151 dialog units).
        RECT group{0, 0, 0, 151}, dialog{};
        // Turns dialog units into pixels for the dialog's font: with a font 16 pixels high, 151
        // units are 151 * 16 / 8 = 302 pixels.
        MapDialogRect(window_, &group);
        GetWindowRect(window_, &dialog);
        advancedHeight_ = group.bottom;
        SetWindowPos(window_, nullptr, 0, 0, dialog.right - dialog.left, dialog.bottom - dialog.top - advancedHeight_,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetAdvancedVisible(false);
        KeepWithinWorkArea(window_);

        // Windows now posts SocketMessage when a reply can be read, so replies reach the model on
        // the window's own thread, in turn with clicks and timers. The call also makes the socket
        // non-blocking.
        WSAAsyncSelect(SOCKET(unsigned(endpoint_.Handle())), window_, SocketMessage, FD_READ);
        // The model sees this object through two interfaces, one to show and ask, one to send.
        // Notifications the controls sent while they were filled above found no model and were
        // dropped.
        model_ = std::make_unique<FinderDialogModel>(static_cast<FinderFace&>(*this),
                                                     static_cast<DiscoverySender&>(*this));
        ShowFields();
        SetTimer(window_, FirstSearchTimer, FirstSearchLimitMs, nullptr);
        SetFocus(Item(IdIp));
        return FALSE;  // the focus is set
    }
    case WM_PAINT:
        // Drawn once: the first search goes out, its replies after.
        if (!searched_)
            PostMessageW(window_, FirstSearchMessage, 0, 0);
        return FALSE;
    case FirstSearchMessage:
        // Set before the search, so that a paint arriving during it posts nothing more.
        searched_ = true;
        model_->FirstSearch();
        return TRUE;
    case SocketMessage: HandOverReplies(); return TRUE;
    // Posted by Notify. With no row selected SelectedRow gives -1, which an item number of -1
    // would match; the size check turns that away, as it does a row that has gone meanwhile.
    case RowClickedMessage:
        // Still the row selected: a list changed meanwhile has sent its own.
        if (int(wParam) == SelectedRow() && std::size_t(wParam) < model_->List().Size())
            model_->UnitClicked(std::size_t(wParam), TypedFields());
        return TRUE;
    case WM_DPICHANGED:
        // The dialog manager scales the controls to the new DPI; the basic
        // view's height and the captions' room follow once it has.
        PostMessageW(window_, DpiChangedMessage, 0, 0);
        return FALSE;
    // The pixel height measured at the start no longer fits after the change, so it is taken again
    // for the next ShowAdvanced.
    case DpiChangedMessage: {
        RECT group{0, 0, 0, 151};
        MapDialogRect(window_, &group);
        advancedHeight_ = group.bottom;
        FitLabels();
        return TRUE;
    }
    case WM_TIMER: {
        // A Windows timer repeats until it is killed; these fire once.
        KillTimer(window_, wParam);
        if (wParam == FirstSearchTimer) {
            searched_ = true;
            model_->FirstSearch();
            return TRUE;
        }
        const auto timer = timers_.find(wParam);
        if (timer != timers_.end()) {
            // The function is moved out and its entry erased before it runs, as it may call After
            // and so change timers_ under the iterator.
            const std::function<void()> call = std::move(timer->second);
            timers_.erase(timer);
            call();
        }
        return TRUE;
    }
    case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY: return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    // A read-only or disabled edit asks with WM_CTLCOLORSTATIC, so both messages are answered
    // alike.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (HBRUSH ground = FieldGround(HWND(lParam), HDC(wParam)))
            return INT_PTR(ground);
        return FALSE;
    case WM_SETCURSOR:
        if (checking_) {
            SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
            // For this message the procedure's return value says only that it was handled; Windows
            // takes the answer from DWLP_MSGRESULT, where TRUE keeps it from setting another
            // cursor.
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xfff0) == AboutCommand) {
            // The About box runs a message loop of its own, so timers and replies still reach this
            // window while it is open.
            DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DialogAbout), window_,
                            [](HWND about, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                                if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
                                    EndDialog(about, 0);
                                    return TRUE;
                                }
                                return m == WM_INITDIALOG;
                            },
                            0);
            return TRUE;
        }
        return FALSE;
    // Close and the destructor both lead here; the quit message ends the program's message loop.
    case WM_DESTROY:
        PostQuitMessage(0);
        return FALSE;
    default: return FALSE;
    }
}

void FinderDialogWin32::Command(int id, int code)
{
    if (!model_)
        return;
    switch (id) {
    case IdSet: model_->SetClick(TypedFields()); return;
    case IdSearchAgain: model_->SearchAgainClick(TypedFields()); return;
    case IdAdvanced: model_->AdvancedClick(); return;
    case IdBasic: model_->BasicClick(); return;
    case IdLaunchWebpage: model_->LaunchWebpageClick(TypedFields()); return;
    case IDCANCEL: model_->CloseClick(TypedFields()); return;  // Close, Esc and the close box
    case IdBootToApplication:
        // A value other than on or off is shown as neither; a click decides.
        if (code == BN_CLICKED && !showing_) {
            HWND box = Item(IdBootToApplication);
            // ShowFields gives the box three states only for the value 2. The state after the
            // click is read before the style changes and set again afterwards, so the box ends as
            // plain on or off.
            if ((GetWindowLongPtrW(box, GWL_STYLE) & BS_TYPEMASK) == BS_AUTO3STATE) {
                const bool on = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
                SendMessageW(box, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
                SetChecked(box, on);
                SetTip(tips_, window_, box, "");
            }
            model_->FieldEdited();
        }
        return;
    default: break;
    }
    // Setting a text raises its change notification before the call returns, so the flag still
    // stands when one caused by ShowFields arrives.
    if (showing_)
        return;
    const bool edit = code == EN_CHANGE;
    const bool comboEdit = code == CBN_EDITCHANGE || code == CBN_SELCHANGE;
    if (std::find(std::begin(Latin1Fields), std::end(Latin1Fields), id) != std::end(Latin1Fields) && edit) {
        KeepLatin1(Item(id));
        if (id == IdTftpFile) {
            // Judged after KeepLatin1, so on the text that stays in the field.
            const bool bad = !FinderDialogModel::TftpFileValid(Latin1Of(Item(IdTftpFile)));
            SetTip(tips_, window_, Item(IdTftpFile), bad ? FinderDialogModel::TftpFileText() : "");
            // The ground is chosen at painting, so the field must be painted again for FieldGround
            // to be asked.
            InvalidateRect(Item(IdTftpFile), nullptr, TRUE);
        }
        // The model learns only that something changed; the texts follow with the next call that
        // passes TypedFields.
        model_->FieldEdited();
    } else if (std::find(std::begin(Combos), std::end(Combos), id) != std::end(Combos) && comboEdit) {
        if (code == CBN_EDITCHANGE)
            KeepLatin1(ComboEdit(Item(id)));
        model_->FieldEdited();
    } else if (std::find(std::begin(AddressFields), std::end(AddressFields), id) != std::end(AddressFields) && edit) {
        model_->FieldEdited();
    }
}

INT_PTR FinderDialogWin32::Notify(const NMHDR& header)
{
    if (header.idFrom != IdUnitList || !model_)
        return FALSE;
    // The list holds no texts and asks for them here. A row's number must therefore be the same in
    // the list and in the model.
    if (header.code == LVN_GETDISPINFOW) {
        auto& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item;
        if (!(item.mask & LVIF_TEXT) || item.iItem < 0 || std::size_t(item.iItem) >= model_->List().Size() ||
            item.cchTextMax <= 0)
            return FALSE;
        const std::size_t row = std::size_t(item.iItem);
        std::wstring& shown = dispText_;  // the list copies it before it asks again
        shown = Wide(item.iSubItem == 0 ? model_->NetworkOfRow(row) : model_->List().At(row).text);
        // cchTextMax counts the closing zero: with 260 places at most 259 characters are copied.
        const std::size_t length = std::min(shown.size(), std::size_t(item.cchTextMax - 1));
        std::copy_n(shown.c_str(), length, item.pszText);
        item.pszText[length] = L'\0';
        return FALSE;
    }
    if (header.code == LVN_ITEMCHANGED && !selecting_) {
        // Taken up after the list's notification: the model may ask about
        // unsent edits, and the list must not change under its own call.
        const auto& change = *reinterpret_cast<const NMLISTVIEW*>(&header);
        // Only a row going from unselected to selected counts. The old row losing its selection
        // and a move of the focus mark also arrive as LVN_ITEMCHANGED.
        if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
            !(change.uOldState & LVIS_SELECTED))
            PostMessageW(window_, RowClickedMessage, WPARAM(change.iItem), 0);
    }
    // Sent because LVS_EX_INFOTIP was set in WM_INITDIALOG.
    if (header.code == LVN_GETINFOTIPW) {
        // A row's tip names the network its unit answered on.
        auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(const_cast<NMHDR*>(&header));
        if (tip.iItem >= 0 && std::size_t(tip.iItem) < model_->List().Size() && tip.cchTextMax > 0) {
            const std::wstring network = Wide(model_->NetworkOfRow(std::size_t(tip.iItem)));
            const std::size_t length = std::min(network.size(), std::size_t(tip.cchTextMax - 1));
            std::copy_n(network.c_str(), length, tip.pszText);
            tip.pszText[length] = L'\0';
        }
    }
    return FALSE;
}

// Gives the brush for a marked field, or null to leave the colours as they are. Nothing is kept
// between calls: the marks are read from the model and the TFTP file's text is judged anew each
// time.
HBRUSH FinderDialogWin32::FieldGround(HWND control, HDC dc)
{
    if (!model_)
        return nullptr;
    HWND field = GetParent(control) == window_ ? control : GetParent(control);  // a combo's edit
    const int id = GetDlgCtrlID(field);
    const bool invalid = id == IdTftpFile && !FinderDialogModel::TftpFileValid(Latin1Of(field));
    bool differs = false;
    for (FinderField marked : model_->Marked())
        differs = differs || FieldId(marked) == id;
    if (!invalid && !differs)
        return nullptr;
    // Red goes before amber when both apply. The colour behind the letters must match the brush,
    // or the text would stand on a strip of another colour.
    SetBkColor(dc, invalid ? RedGround : AmberGround);
    return invalid ? red_ : amber_;
}

// A caption longer than its place in this font grows to its left, away
// from the field it names, so it shows whole and stays beside the field.
void FinderDialogWin32::FitLabels()
{
    HFONT font = HFONT(SendMessageW(window_, WM_GETFONT, 0, 0));
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        // Only left-aligned static texts are captions here; icons and centred or right-aligned
        // texts keep their place.
        if (std::wstring(kind) != WC_STATICW || (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_LEFT)
            continue;
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
        const int needed = TextWidth(window_, font, WindowText(child)) + 2;
        if (needed <= place.right - place.left)
            continue;
        // The right edge stays put: a caption from 100 to 160 that needs 75 pixels starts at 85.
        // The lower bound of 2 keeps it inside the window, at the cost of its full width.
        const int left = std::max<int>(2, place.right - needed);
        MoveWindow(child, left, place.top, place.right - left, place.bottom - place.top, FALSE);
    }
}

FinderFieldTexts FinderDialogWin32::TypedFields() const
{
    auto combo = [this](int id) {
        ComboValue value;
        value.text = Latin1Of(Item(id));
        const LRESULT chosen = SendMessageW(Item(id), CB_GETCURSEL, 0, 0);
        // The index is given only while the text shown equals the chosen item's; otherwise the
        // value goes as its text alone.
        if (chosen >= 0) {
            std::wstring item(std::size_t(SendMessageW(Item(id), CB_GETLBTEXTLEN, chosen, 0)) + 1, L'\0');
            SendMessageW(Item(id), CB_GETLBTEXT, chosen, LPARAM(item.data()));
            // item still carries the place for the closing zero, so it is compared as a C string;
            // as a std::wstring it would be one longer and never match.
            if (FromLatin1(value.text) == item.c_str())
                value.index = int(chosen);
        }
        return value;
    };
    FinderFieldTexts typed;
    typed.ip = WindowText(Item(IdIp));
    typed.networkMask = WindowText(Item(IdNetworkMask));
    typed.gateway = WindowText(Item(IdGateway));
    typed.dns = WindowText(Item(IdDns));
    typed.tftpServer = WindowText(Item(IdTftpServer));
    typed.mac = Latin1Of(Item(IdMac));
    typed.baudrate = combo(IdBaudrate);
    typed.tftpFile = Latin1Of(Item(IdTftpFile));
    typed.trapMode = combo(IdTrapMode);
    typed.bootDelay = Latin1Of(Item(IdBootDelay));
    const LRESULT state = SendMessageW(Item(IdBootToApplication), BM_GETCHECK, 0, 0);
    // 1 is on, 0 off and 2 a value that is neither, the same numbers ShowFields turns back into
    // the box's state.
    typed.bootToApplication = state == BST_CHECKED ? 1 : state == BST_INDETERMINATE ? 2 : 0;
    typed.monitorPort = combo(IdMonitorPort);
    return typed;
}

// An index below 0 stands for a value that is not in the list. Selecting -1 empties the combo's
// edit, so the text is written after it.
void FinderDialogWin32::ShowCombo(int id, const ComboValue& value)
{
    SendMessageW(Item(id), CB_SETCURSEL, WPARAM(value.index), 0);
    if (value.index < 0)
        SetWindowTextW(Item(id), FromLatin1(value.text).c_str());
}

void FinderDialogWin32::ShowFields()
{
    showing_ = true;
    const FinderFieldTexts& f = model_->Fields();
    SetWindowTextIfChanged(Item(IdIp), f.ip);
    SetWindowTextIfChanged(Item(IdNetworkMask), f.networkMask);
    SetWindowTextIfChanged(Item(IdGateway), f.gateway);
    SetWindowTextIfChanged(Item(IdDns), f.dns);
    SetWindowTextIfChanged(Item(IdTftpServer), f.tftpServer);
    SetWindowTextW(Item(IdMac), FromLatin1(f.mac).c_str());
    ShowCombo(IdBaudrate, f.baudrate);
    HWND boot = Item(IdBootToApplication);
    // Only a three-state box can show BST_INDETERMINATE, so the style is set before the check.
    SendMessageW(boot, BM_SETSTYLE, f.bootToApplication == 2 ? BS_AUTO3STATE : BS_AUTOCHECKBOX, TRUE);
    SendMessageW(boot, BM_SETCHECK,
                 f.bootToApplication == 2 ? BST_INDETERMINATE : f.bootToApplication == 1 ? BST_CHECKED : BST_UNCHECKED,
                 0);
    SetTip(tips_, window_, boot, f.bootToApplicationTip);
    SetWindowTextW(Item(IdTftpFile), FromLatin1(f.tftpFile).c_str());
    SetWindowTextW(Item(IdBootDelay), FromLatin1(f.bootDelay).c_str());
    ShowCombo(IdMonitorPort, f.monitorPort);
    ShowCombo(IdTrapMode, f.trapMode);
    showing_ = false;
}

void FinderDialogWin32::SetAdvancedVisible(bool shown)
{
    // The focus goes from the button that goes to the one in its place.
    HWND going = Item(shown ? IdAdvanced : IdBasic);
    HWND coming = Item(shown ? IdBasic : IdAdvanced);
    // Asked before the loop: IdBasic is one of AdvancedControls, so the loop may already hide the
    // button that has the focus.
    const bool hadFocus = GetFocus() == going;
    for (int id : AdvancedControls)
        ShowWindow(Item(id), shown ? SW_SHOW : SW_HIDE);
    ShowWindow(coming, SW_SHOW);
    if (hadFocus)
        SetFocus(coming);
    ShowWindow(going, SW_HIDE);
}

void FinderDialogWin32::ShowAdvanced(bool shown)
{
    // The group's own visibility is the state, so a repeated call returns here and the height is
    // not added or taken twice.
    const bool now = IsWindowVisible(Item(IdAdvancedGroup));
    if (shown == now)
        return;
    RECT dialog{};
    GetWindowRect(window_, &dialog);
    const int height = dialog.bottom - dialog.top + (shown ? advancedHeight_ : -advancedHeight_);
    SetWindowPos(window_, nullptr, 0, 0, dialog.right - dialog.left, height, SWP_NOMOVE | SWP_NOZORDER);
    SetAdvancedVisible(shown);
    KeepWithinWorkArea(window_);
}

// The model's list must already hold the row, as its text is measured below to widen the column.
void FinderDialogWin32::RowAdded(std::size_t row)
{
    HWND list = Item(IdUnitList);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = int(row);
    // Stores no text in the list, which will ask for it through LVN_GETDISPINFOW.
    item.pszText = LPSTR_TEXTCALLBACKW;
    ListView_InsertItem(list, &item);
    ListView_SetItemText(list, int(row), 1, LPSTR_TEXTCALLBACKW);
    // Every row's text can be scrolled into view whole.
    const int wide = ListView_GetStringWidth(list, Wide(model_->List().At(row).text).c_str()) + 16;
    // The column only grows as rows come; RowsCleared sets it back.
    if (wide > ListView_GetColumnWidth(list, 1))
        ListView_SetColumnWidth(list, 1, wide);
}

void FinderDialogWin32::RowRemoved(std::size_t row)
{
    selecting_ = true;
    ListView_DeleteItem(Item(IdUnitList), int(row));
    selecting_ = false;
}

void FinderDialogWin32::RowsCleared()
{
    selecting_ = true;
    ListView_DeleteAllItems(Item(IdUnitList));
    ListView_SetColumnWidth(Item(IdUnitList), 1, 100);
    selecting_ = false;
}

void FinderDialogWin32::ShowListFull(bool full)
{
    ShowWindow(Item(IdListFull), full ? SW_SHOW : SW_HIDE);
}

void FinderDialogWin32::SelectRow(std::size_t row)
{
    // The list reports the change before ListView_SetItemState returns. With the flag set Notify
    // posts no RowClickedMessage, so a row the model selects does not come back to it as a click.
    selecting_ = true;
    HWND list = Item(IdUnitList);
    ListView_SetItemState(list, int(row), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, int(row), FALSE);
    selecting_ = false;
}

// The networks' column is wide enough for every network a row can name.
void FinderDialogWin32::NetworksRead(const std::vector<std::string>& texts)
{
    HWND list = Item(IdUnitList);
    // Starting from the present width, the column never gets narrower, even when the new texts are
    // shorter.
    int widest = ListView_GetColumnWidth(list, 0);
    for (const std::string& text : texts)
        widest = std::max(widest, ListView_GetStringWidth(list, Wide(text).c_str()) + 16);
    ListView_SetColumnWidth(list, 0, widest);
}

// Links the model's fields to the dialog's controls. None gives 0, on which Message stops without
// moving the focus.
int FinderDialogWin32::FieldId(FinderField field) const
{
    switch (field) {
    case FinderField::Ip: return IdIp;
    case FinderField::NetworkMask: return IdNetworkMask;
    case FinderField::Gateway: return IdGateway;
    case FinderField::Dns: return IdDns;
    case FinderField::TftpServer: return IdTftpServer;
    case FinderField::Baudrate: return IdBaudrate;
    case FinderField::TftpFile: return IdTftpFile;
    case FinderField::BootDelay: return IdBootDelay;
    case FinderField::TrapMode: return IdTrapMode;
    case FinderField::BootToApplication: return IdBootToApplication;
    case FinderField::MonitorPort: return IdMonitorPort;
    case FinderField::None: break;
    }
    return 0;
}

// Painting again is enough, since each field asks FieldGround for its ground as it is painted.
void FinderDialogWin32::ShowMarks()
{
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        InvalidateRect(child, nullptr, TRUE);
}

// Set--> waits while a set is checked. Disabled, it would leave the focus
// nowhere: the IP field takes it, and Set--> gets it back afterwards unless
// the user has put it elsewhere meanwhile.
void FinderDialogWin32::ShowSetChecking(bool checking)
{
    checking_ = checking;
    HWND set = Item(IdSet);
    if (checking && GetFocus() == set) {
        setHadFocus_ = true;
        SetFocus(Item(IdIp));
    }
    EnableWindow(set, !checking);
    if (!checking) {
        if (setHadFocus_ && GetFocus() == Item(IdIp))
            SetFocus(set);
        setHadFocus_ = false;
    }
    // Putting the cursor where it already stands makes Windows send WM_SETCURSOR, which Handle
    // answers by checking_.
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);  // the cursor shows the new state at once
}

void FinderDialogWin32::Message(const std::string& text, FinderField field)
{
    const std::string note = FinderDialogModel::FieldNote(field);
    Box(note.empty() ? text : text + "\n\n" + note, MB_OK | MB_ICONEXCLAMATION);
    const int id = FieldId(field);
    // The message box has been closed by now, so the focus set below stays in the field, with its
    // text selected for typing over.
    if (id == 0 || !Item(id))
        return;
    HWND target = Item(id);
    wchar_t kind[16] = {};
    GetClassNameW(target, kind, 16);
    // Combos and edits take different messages to select all their text; a control of another
    // kind, such as the check box, does not get the focus.
    if (std::wstring(kind) == WC_COMBOBOXW) {
        SetFocus(target);
        SendMessageW(target, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    } else if (std::wstring(kind) == WC_EDITW) {
        SetFocus(target);
        SendMessageW(target, EM_SETSEL, 0, -1);
    }
}

void FinderDialogWin32::Inform(const std::string& text)
{
    Box(text, MB_OK | MB_ICONINFORMATION);
}

// No is the default button, so a stray Return does not agree to the question.
bool FinderDialogWin32::Ask(const std::string& question)
{
    return Box(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The call waits for WM_TIMER even when ms is 0, which is raised to USER_TIMER_MINIMUM, so it
// never runs inside its caller. Each call has a number of its own, and several can be pending at
// once.
void FinderDialogWin32::After(int ms, std::function<void()> call)
{
    const UINT_PTR id = nextTimer_++;
    timers_[id] = std::move(call);
    SetTimer(window_, id, UINT(std::max(ms, USER_TIMER_MINIMUM)), nullptr);
}

// Only the window goes here. The model lives on until the destructor, so one of its methods can
// call this and still return.
void FinderDialogWin32::Close()
{
    HWND window = window_;
    DestroyWindow(window);
}

void FinderDialogWin32::SendSearch()
{
    if (!endpoint_.SendSearch()) {
        model_->NoBroadcastInterface();
        return;
    }
    // Windows tells only of data still in the socket; replies already waiting in the endpoint need
    // a message of their own.
    if (!endpoint_.Waiting().empty())
        PostMessageW(window_, SocketMessage, 0, 0);
}

bool FinderDialogWin32::SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces)
{
    return endpoint_.SendConfig(record, interfaces);
}

void FinderDialogWin32::HandOverReplies()
{
    const bool more = handOver_.HandOver([this](const DiscoveryEndpoint::Received& next) {
        model_->UnitReplied(next.bytes.data(), int(next.bytes.size() - 4), next.sender, next.interfaceIndex);
    });
    // The rest waits for a new message, so that input and painting get their turn between batches
    // of replies.
    if (more)
        PostMessageW(window_, SocketMessage, 0, 0);
}
