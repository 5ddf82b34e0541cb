#include "logger/win32/logger_window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>

#include "common/win32/wide_text.h"
#include "common/zone_time.h"
#include "logger/model/spin_value.h"
#include "logger/win32/tessard_resources.h"

namespace {

const wchar_t* const WindowClass = L"OrvekLoggerWindow";
constexpr UINT_PTR RefreshTimer = 1;

// The PC's clock now, to the second.
CivilDateTime PickerNow()
{
    CivilDateTime now = LocalFromInstant(InstantNow(), LocalZone());
    now.millisecond = 0;
    return now;
}

void RegisterWindowClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = DefWindowProcW;  // until the window knows its object
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hIcon = LoadIconW(kind.hInstance, MAKEINTRESOURCEW(IconTessard));
    kind.hIconSm = HICON(LoadImageW(kind.hInstance, MAKEINTRESOURCEW(IconTessard), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    kind.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    kind.lpszClassName = WindowClass;
    RegisterClassExW(&kind);
    registered = true;
}

}  // namespace

LoggerWindowWin32::LoggerWindowWin32(int port) : picker_(PickerNow())
{
    RegisterWindowClass();
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, WindowClass, L"", WS_OVERLAPPEDWINDOW, 226,
                              137, 701, 440, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, LONG_PTR(Procedure));
    posted_.Attach(window_);
    model_ = std::make_unique<LoggerWindowModel>(static_cast<LoggerFace&>(*this), port);
    ChooseSaveFile = [this] {
        return AskSaveFileName(window_, L"CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0", L"csv");
    };
    SetWindowTextW(window_, L" Orvek Logger Rev. 1.0");
    Build();
    ShowPicker();
    ApplyDpi(GetDpiForWindow(window_));
    SizeToDesign();
    Show();
    ShowLines(true, 0);
    SetTimer(window_, RefreshTimer, LoggerWindowModel::RefreshIntervalMs, nullptr);
    SetFocus(Item(Address));
}

LoggerWindowWin32::~LoggerWindowWin32()
{
    if (IsWindow(window_)) {
        if (model_)
            model_->Closing();
        DestroyWindow(window_);
    }
    model_.reset();  // the session's thread ends before the window's parts go
    for (HICON icon : icons_)
        DestroyIcon(icon);
    if (font_)
        DeleteObject(font_);
    if (shortcuts_)
        DestroyAcceleratorTable(shortcuts_);
}

HWND LoggerWindowWin32::AddressEdit() const
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(Item(Address), &info);
    return info.hwndItem;
}

bool LoggerWindowWin32::TakeMessage(MSG& message)
{
    if (!IsWindow(window_))
        return false;
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
        return false;
    return TranslateAcceleratorW(window_, shortcuts_, &message) || IsDialogMessageW(window_, &message);
}

std::vector<std::string> LoggerWindowWin32::LogLines() const
{
    HWND log = Item(Log);
    const int count = ListView_GetItemCount(log);
    std::vector<std::string> lines;
    std::wstring text(4096, L'\0');
    for (int i = 0; i < count; ++i) {
        ListView_GetItemText(log, i, 0, text.data(), int(text.size()));
        lines.push_back(Utf8(text.c_str()));
    }
    return lines;
}

std::string LoggerWindowWin32::StatusText() const
{
    HWND status = Item(StatusLine);
    const auto length = LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(std::size_t(length) + 1, L'\0');
    SendMessageW(status, SB_GETTEXTW, 0, LPARAM(text.data()));
    return Utf8(text.c_str());
}

std::string LoggerWindowWin32::Title() const
{
    const std::string title = WindowText(window_);
    const auto first = title.find_first_not_of(' ');
    return first == std::string::npos ? title : title.substr(first);
}

LRESULT CALLBACK LoggerWindowWin32::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<LoggerWindowWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT LoggerWindowWin32::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PostedCalls::Message: posted_.RunWaiting(); return 0;
    case WM_ENDSESSION:
        if (wParam)
            FinishForSessionEnd();
        return 0;
    case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam), HWND(lParam)); return 0;
    case WM_NOTIFY: return Notify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
    case WM_TIMER:
        if (wParam == RefreshTimer)
            model_->RefreshTick();
        return 0;
    case WM_SIZE: Layout(); return 0;
    case WM_GETMINMAXINFO:
        if (font_)
            MinimumSize(*reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_DPICHANGED: {
        ApplyDpi(HIWORD(wParam));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        // The control that had the focus gets it back.
        if (LOWORD(wParam) == WA_INACTIVE)
            focusWhenInactive_ = GetFocus();
        else if (focusWhenInactive_ && IsChild(window_, focusWhenInactive_))
            SetFocus(focusWhenInactive_);
        return 0;
    case WM_CLOSE:
        // A read still running stops at its next record and gives the unit
        // its logging back before the program ends; an attempt still
        // waiting is given up.
        model_->Closing();
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        KillTimer(window_, RefreshTimer);
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(window_, message, wParam, lParam);
    }
}

// Windows ends the process once WM_ENDSESSION returns: a read still running
// stops and the unit gets its logging back first, as on closing. The
// session's results come back as posted calls, which run here until all are
// in, for a few seconds at most.
void LoggerWindowWin32::FinishForSessionEnd()
{
    model_->Closing();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!model_->Idle() && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
        MSG message;
        while (PeekMessageW(&message, window_, PostedCalls::Message, PostedCalls::Message, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

// What the controls hold goes to the model before an action that uses it.
void LoggerWindowWin32::TakeTypedValues()
{
    model_->AddressTyped(WindowText(Item(Address)));
    for (Control id : {Start, Count}) {
        const std::optional<std::int32_t> value = ParseSpinText(WindowText(Item(id)));
        if (!value)
            SetWindowTextW(Item(id), L"0");  // what was typed is not a number: it reads as 0
        (id == Start ? shownStart_ : shownCount_) = value.value_or(0);
    }
    model_->StartTyped(shownStart_);
    model_->CountTyped(shownCount_);
}

void LoggerWindowWin32::ClickButton(Control id)
{
    SendMessageW(Item(id), BM_CLICK, 0, 0);
}

void LoggerWindowWin32::Command(int id, int code, HWND from)
{
    // Return and Esc, from the dialog keyboard: Return clicks the button
    // with the focus, connects from the address box and reads from Start or
    // How many; Esc stops a read.
    if (id == IDOK) {
        HWND focus = GetFocus();
        if (focus == AddressEdit() || focus == Item(Address)) {
            TakeTypedValues();
            model_->AddressReturn();
        } else if (focus == Item(Start) || focus == Item(Count)) {
            TakeTypedValues();
            model_->CountReturn();
        } else if (focus && GetParent(focus) == window_ && GetDlgCtrlID(focus) >= Address) {
            wchar_t kind[16] = {};
            GetClassNameW(focus, kind, 16);
            if (std::wstring(kind) == WC_BUTTONW)
                SendMessageW(focus, BM_CLICK, 0, 0);
        }
        return;
    }
    if (id == IDCANCEL) {
        model_->EscapePressed();
        return;
    }
    if (code == 1 && from == nullptr) {  // a shortcut (a control's notification names the control)
        ClickButton(Control(id));
        return;
    }
    switch (id) {
    case Address:
        if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
            std::string text = WindowText(Item(Address));
            if (code == CBN_SELCHANGE) {
                const LRESULT at = SendMessageW(Item(Address), CB_GETCURSEL, 0, 0);
                const std::vector<std::string>& addresses = model_->View().addresses;
                if (at >= 0 && std::size_t(at) < addresses.size())
                    text = addresses[std::size_t(at)];
            }
            model_->AddressTyped(text);
            SetTip(tips_, window_, Item(Connect), model_->ConnectTip());
        }
        return;
    case PickerMode:
        if (code == CBN_SELCHANGE) {
            const LRESULT mode = SendMessageW(Item(PickerMode), CB_GETCURSEL, 0, 0);
            picker_.Show(mode == 0 ? PickerFields::Shows::TimeOfDay : PickerFields::Shows::Date);
            ShowPicker();
        }
        return;
    default: break;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case Connect:
        TakeTypedValues();
        model_->ConnectClick(IsChecked(Item(Connect)));
        break;
    case WithDate: model_->WithDateClick(IsChecked(Item(WithDate))); break;
    case Save: model_->SaveViewClick(); break;
    case LogSerial:
    case LogTcp: model_->SourcesClick(IsChecked(Item(LogSerial)), IsChecked(Item(LogTcp))); break;
    case Reset: model_->ResetClick(); break;
    case Monitor:
        TakeTypedValues();
        model_->MonitorClick(IsChecked(Item(Monitor)));
        break;
    case Find: model_->FindClick(picker_.Value(), picker_.Showing() == PickerFields::Shows::TimeOfDay); break;
    case ReadFromStart:
        TakeTypedValues();
        model_->ReadFromStartClick(IsChecked(Item(ReadFromStart)));
        break;
    case ReadLast:
        TakeTypedValues();
        model_->ReadLastClick();
        break;
    default: break;
    }
}

LRESULT LoggerWindowWin32::Notify(const NMHDR& header, LPARAM lParam)
{
    if (header.code == UDN_DELTAPOS) {
        const auto& change = *reinterpret_cast<const NMUPDOWN*>(lParam);
        if (header.idFrom == PickerArrows) {
            picker_.Step(change.iDelta > 0 ? 1 : -1);
            ShowPicker();
            SetFocus(Item(Picker));
        } else if (header.idFrom == StartArrows || header.idFrom == CountArrows) {
            StepSpin(header.idFrom == StartArrows ? Start : Count, change.iDelta > 0 ? 1 : -1);
        }
        return TRUE;  // the arrows keep no value of their own
    }
    if (header.idFrom == Log && header.code == NM_CUSTOMDRAW)
        return DrawLogLine(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
    if (header.idFrom == Log && header.code == LVN_KEYDOWN) {
        const auto& key = *reinterpret_cast<const NMLVKEYDOWN*>(lParam);
        if (key.wVKey == 'C' && GetKeyState(VK_CONTROL) < 0)
            CopySelectedLines();
        return 0;
    }
    if (header.idFrom == Log && header.code == LVN_GETDISPINFOW) {
        auto& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        const std::vector<std::string>& lines = model_->Lines();
        if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && std::size_t(item.iItem) < lines.size() &&
            item.cchTextMax > 0) {
            dispText_ = Wide(lines[std::size_t(item.iItem)]);
            const std::size_t length = std::min(dispText_.size(), std::size_t(item.cchTextMax - 1));
            std::copy_n(dispText_.c_str(), length, item.pszText);
            item.pszText[length] = L'\0';
        }
        return 0;
    }
    return 0;
}

// A line is drawn from the model's text itself: the list would hand its own
// drawing only the first 259 characters, and a record's line can be longer.
LRESULT LoggerWindowWin32::DrawLogLine(NMLVCUSTOMDRAW& draw)
{
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return CDRF_DODEFAULT;
    const int item = int(draw.nmcd.dwItemSpec);
    const std::vector<std::string>& lines = model_->Lines();
    if (item < 0 || std::size_t(item) >= lines.size())
        return CDRF_DODEFAULT;
    HWND log = Item(Log);
    RECT row{};
    ListView_GetItemRect(log, item, &row, LVIR_BOUNDS);
    const bool selected = ListView_GetItemState(log, item, LVIS_SELECTED) & LVIS_SELECTED;
    const bool focused = GetFocus() == log;
    const int ground = selected ? (focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : COLOR_WINDOW;
    FillRect(draw.nmcd.hdc, &row, GetSysColorBrush(ground));
    SetBkMode(draw.nmcd.hdc, TRANSPARENT);
    SetTextColor(draw.nmcd.hdc, GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(draw.nmcd.hdc, font_);
    const std::wstring line = Wide(lines[std::size_t(item)]);
    RECT text = row;
    text.left += scale_(4);
    DrawTextW(draw.nmcd.hdc, line.c_str(), int(line.size()), &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SelectObject(draw.nmcd.hdc, old);
    return CDRF_SKIPDEFAULT;
}

void LoggerWindowWin32::StepSpin(Control edit, int steps)
{
    const std::int32_t value = SpinStep(SpinValue(WindowText(Item(edit))), steps);
    SetWindowTextW(Item(edit), std::to_wstring(value).c_str());
}

// Ctrl+C in the view: its selected lines, as the view shows them.
void LoggerWindowWin32::CopySelectedLines()
{
    HWND log = Item(Log);
    const std::vector<std::string>& lines = model_->Lines();
    std::wstring text;
    for (int i = ListView_GetNextItem(log, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(log, i, LVNI_SELECTED))
        if (std::size_t(i) < lines.size())
            text += Wide(lines[std::size_t(i)]) + L"\r\n";
    if (text.empty() || !OpenClipboard(window_))
        return;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
        GlobalUnlock(memory);
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

void LoggerWindowWin32::Show()
{
    const LoggerWindowView& view = model_->View();
    SendMessageW(Item(StatusLine), SB_SETTEXTW, 0, LPARAM(Wide(view.status).c_str()));
    ShowAddresses();
    ShowAddressEnabled(view.addressEnabled);
    SetChecked(Item(Connect), view.connectDown);
    SetTip(tips_, window_, Item(Connect), model_->ConnectTip());
    SetChecked(Item(Monitor), view.monitor);
    SetChecked(Item(WithDate), view.withDate);
    ShowPanel();
    SetChecked(Item(ReadFromStart), view.reading);
    ShowProgress();
    // Start and How many are the user's while typed: shown again only when
    // the model changed them (a find, Read last N records).
    if (view.start != shownStart_)
        SetWindowTextW(Item(Start), std::to_wstring(view.start).c_str());
    if (view.count != shownCount_)
        SetWindowTextW(Item(Count), std::to_wstring(view.count).c_str());
    shownStart_ = view.start;
    shownCount_ = view.count;
    SetWindowTextIfChanged(Item(SearchLabel), view.searchLabel);
}

// The remembered addresses, in the model's order; the text typed stays.
void LoggerWindowWin32::ShowAddresses()
{
    HWND box = Item(Address);
    const std::vector<std::string>& addresses = model_->View().addresses;
    bool same = SendMessageW(box, CB_GETCOUNT, 0, 0) == LRESULT(addresses.size());
    for (std::size_t i = 0; same && i < addresses.size(); ++i) {
        std::wstring item(std::size_t(SendMessageW(box, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        SendMessageW(box, CB_GETLBTEXT, i, LPARAM(item.data()));
        same = Utf8(item.c_str()) == addresses[i];
    }
    if (same)
        return;
    const std::string typed = WindowText(box);
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    for (const std::string& address : addresses)
        SendMessageW(box, CB_ADDSTRING, 0, LPARAM(Wide(address).c_str()));
    SetWindowTextW(box, Wide(typed.empty() ? model_->View().address : typed).c_str());
}

// The address box is off while an attempt waits. Disabled, it would leave
// the focus nowhere: the connect button takes it, and the box takes it back
// when the attempt ends, unless the user has put it elsewhere meanwhile.
void LoggerWindowWin32::ShowAddressEnabled(bool enabled)
{
    HWND box = Item(Address);
    if (bool(IsWindowEnabled(box)) == enabled)
        return;
    if (!enabled) {
        HWND focus = GetFocus();
        addressHadFocus_ = focus == box || focus == AddressEdit();
        EnableWindow(box, FALSE);
        if (addressHadFocus_)
            SetFocus(Item(Connect));
        return;
    }
    EnableWindow(box, TRUE);
    if (addressHadFocus_ && GetFocus() == Item(Connect))
        SetFocus(box);
    addressHadFocus_ = false;
}

void LoggerWindowWin32::ShowPanel()
{
    const LoggerWindowView& view = model_->View();
    const StatusPanel& panel = view.panel;
    SetChecked(Item(LogSerial), panel.logSerial);
    SetChecked(Item(LogTcp), panel.logTcp);
    const std::pair<Control, const std::string*> fields[] = {
        {Counter, &panel.counter},       {DataLength, &panel.dataLength}, {ReadCounter, &panel.readCounter},
        {BufferSize, &panel.bufferSize}, {MarkTime, &panel.markTime},     {CpuTime, &panel.cpuTime},
        {RecordedTime, &panel.recordedTime},
    };
    for (const auto& [id, text] : fields) {
        SetWindowTextIfChanged(Item(id), *text);
        EnableWindow(Item(id), !view.panelStale);
    }
    EnableWindow(Item(LogSerial), !view.panelStale);
    EnableWindow(Item(LogTcp), !view.panelStale);
}

// How far a read has come, in a part of the status line of its own, only
// while one runs.
void LoggerWindowWin32::ShowProgress()
{
    const LoggerWindowView& view = model_->View();
    HWND status = Item(StatusLine);
    RECT client{};
    GetClientRect(status, &client);
    if (!view.progressShown) {
        int whole[] = {-1};
        SendMessageW(status, SB_SETPARTS, 1, LPARAM(whole));
        return;
    }
    const std::wstring progress =
        std::to_wstring(view.progressDone) + L" of " + std::to_wstring(view.progressCount);
    int parts[] = {std::max(0, int(client.right) - scale_(140)), -1};
    SendMessageW(status, SB_SETPARTS, 2, LPARAM(parts));
    SendMessageW(status, SB_SETTEXTW, 1, LPARAM(progress.c_str()));
}

void LoggerWindowWin32::ShowPicker()
{
    HWND edit = Item(Picker);
    SetWindowTextIfChanged(edit, picker_.Text());
    // The field is selected while the picker has the focus; without it the
    // text shows from its start, with no selection to hide.
    const PickerFields::Span span = picker_.Selected();
    if (GetFocus() == edit)
        SendMessageW(edit, EM_SETSEL, span.start, span.start + span.length);
    else
        SendMessageW(edit, EM_SETSEL, 0, 0);
}

// The picker's keys: digits fill the selected field, Left and Right, Home
// and End move between fields, Up and Down step the field; a click selects
// the field under it. Everything else is not the picker's to take.
LRESULT CALLBACK LoggerWindowWin32::PickerProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                    DWORD_PTR self)
{
    auto* window = reinterpret_cast<LoggerWindowWin32*>(self);
    switch (message) {
    case WM_CHAR:
        if (wParam >= L'0' && wParam <= L'9') {
            window->picker_.DigitTyped(int(wParam - L'0'));
            window->ShowPicker();
            return 0;
        }
        if (wParam == L'\t' || wParam == L'\r' || wParam == 27)
            break;
        return 0;  // no other text goes in
    case WM_KEYDOWN:
        if (window->PickerKey(message, wParam))
            return 0;
        break;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case EM_UNDO: return 0;
    case WM_SETFOCUS:
    case WM_LBUTTONUP: {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        if (message == WM_SETFOCUS || start == end) {
            window->picker_.SelectFieldAt(int(message == WM_SETFOCUS ? window->picker_.Selected().start : end));
            window->ShowPicker();
        }
        return result;
    }
    default: break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

bool LoggerWindowWin32::PickerKey(UINT, WPARAM key)
{
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return false;
    switch (key) {
    case VK_LEFT: picker_.PreviousField(); break;
    case VK_RIGHT: picker_.NextField(); break;
    case VK_HOME: picker_.SelectField(0); break;
    case VK_END: picker_.SelectField(PickerFields::FieldCount - 1); break;
    case VK_UP: picker_.Step(1); break;
    case VK_DOWN: picker_.Step(-1); break;
    case VK_DELETE:
    case VK_BACK: return true;  // the fields always hold a moment
    default: return false;
    }
    ShowPicker();
    return true;
}

// The list's rows are the model's lines; only the count is handed over,
// and the list asks for the texts it shows.
void LoggerWindowWin32::ShowLines(bool cleared, std::size_t from)
{
    HWND log = Item(Log);
    const int before = ListView_GetItemCount(log);
    const bool atBottom = before == 0 || ListView_GetTopIndex(log) + ListView_GetCountPerPage(log) >= before;
    const int count = int(model_->Lines().size());
    if (cleared) {
        ListView_SetItemState(log, -1, 0, LVIS_SELECTED);  // a new read's lines are not the ones selected
        logColumnWidth_ = 0;
        ListView_SetItemCountEx(log, count, 0);
        WidenLogColumn(0);
    } else {
        ListView_SetItemCountEx(log, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        WidenLogColumn(from);
    }
    if (atBottom && count > 0)
        ListView_EnsureVisible(log, count - 1, FALSE);
}

// The column is as wide as the widest line, so a long line scrolls sideways.
void LoggerWindowWin32::WidenLogColumn(std::size_t from)
{
    HWND log = Item(Log);
    const std::vector<std::string>& lines = model_->Lines();
    HDC dc = GetDC(log);
    HGDIOBJ old = SelectObject(dc, font_);
    int widest = logColumnWidth_;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::wstring line = Wide(lines[i]);
        SIZE size{};
        GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(log, dc);
    if (widest != logColumnWidth_ || from == 0) {
        logColumnWidth_ = widest;
        ListView_SetColumnWidth(log, 0, std::max(widest + scale_(12), scale_(100)));
    }
}

bool LoggerWindowWin32::AskYesNo(const std::string& question)
{
    return AskYesNoBox(window_, Title(), question);
}

bool LoggerWindowWin32::WriteFile(const std::string& path, const std::string& bytes)
{
    return WriteWholeFile(path, bytes);
}

void LoggerWindowWin32::ShowError(const std::string& text)
{
    ShowErrorBox(window_, "tessard", text);
}

void LoggerWindowWin32::Beep()
{
    MessageBeep(MB_OK);
}
