// The window's controls: their places in design pixels, texts, tips and
// icons, and their sizes scaled to the DPI and to what the texts need.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "common/win32/wide_text.h"
#include "logger/win32/logger_window_win32.h"
#include "logger/win32/tessard_resources.h"

namespace {

// The window's design size, the connection bar's height and the status
// panel's width, in design pixels.
constexpr int DesignWidth = 701, DesignHeight = 440, BarHeight = 33, PanelWidth = 273;
// The narrowest log view worth showing.
constexpr int LogViewMinimumWidth = 120;
// The widest texts the status fields are sized to show whole: any signed
// 32-bit number, and a day of recorded time (longer spans scroll).
const char* const WidestNumberSample = "-2147483648";
const char* const RecordedDaySample = "24|1440|86400";
const char* const SourcesHint = "Selecting and deselecting will turn logging on and off";

// A panel's control at its design place: panel places start below the bar.
RECT InPanel(int x, int y, int w, int h)
{
    return {x, BarHeight + y, x + w, BarHeight + y + h};
}

RECT InBar(int x, int y, int w, int h)
{
    return {x, y, x + w, y + h};
}

// A group's control, placed relative to its group box in the panel.
RECT InGroup(const RECT& group, int x, int y, int w, int h)
{
    return {group.left + x, group.top + y, group.left + x + w, group.top + y + h};
}

}  // namespace

HWND LoggerWindowWin32::Make(const wchar_t* kind, Control id, const std::string& text, DWORD style, RECT design,
                             DWORD exStyle)
{
    // Made at its design size: an edit keeps the scroll it took when its text
    // came in, and at no width that would hide the text's start.
    HWND control = CreateWindowExW(exStyle, kind, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, design.left,
                                   design.top, design.right - design.left, design.bottom - design.top, window_,
                                   HMENU(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    placed_.push_back({control, design, nullptr, false});
    return control;
}

HWND LoggerWindowWin32::MakeLabel(const std::string& text, RECT design)
{
    HWND label = CreateWindowExW(0, WC_STATICW, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0,
                                 0, 0, window_, HMENU(INT_PTR(-1)), GetModuleHandleW(nullptr), nullptr);
    placed_.push_back({label, design, nullptr, false});
    return label;
}

// In the order of the layout, which is the Tab order.
void LoggerWindowWin32::Build()
{
    tips_ = MakeTips(window_);
    const DWORD tab = WS_TABSTOP;
    const DWORD pushLike = BS_AUTOCHECKBOX | BS_PUSHLIKE;

    // The connection bar. The box's height holds its list when dropped.
    HWND address = Make(WC_COMBOBOXW, Address, "", tab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, InBar(14, 6, 121, 21));
    SendMessageW(address, CB_LIMITTEXT, 255, 0);
    Make(WC_BUTTONW, Connect, "", tab | pushLike | BS_ICON, InBar(137, 4, 26, 26));
    HWND withDate = Make(WC_BUTTONW, WithDate, "&DayTime", tab | BS_AUTOCHECKBOX, InBar(272, 8, 65, 17));
    SetTip(tips_, window_, withDate, "Show date/time in log");
    HWND save = Make(WC_BUTTONW, Save, "", tab | BS_PUSHBUTTON | BS_ICON, InBar(352, 8, 23, 22));
    SetTip(tips_, window_, save, std::string("Save this log into file. (") + SaveShortcut + ")");

    // The status panel.
    Make(WC_BUTTONW, SourcesGroup, "Data source", BS_GROUPBOX, InPanel(8, 8, 89, 57));
    HWND serial = Make(WC_BUTTONW, LogSerial, "Log s&erial", tab | WS_GROUP | BS_AUTOCHECKBOX, InPanel(16, 24, 73, 17));
    HWND tcp = Make(WC_BUTTONW, LogTcp, "Log &TCP", tab | BS_AUTOCHECKBOX, InPanel(16, 40, 65, 17));
    SetTip(tips_, window_, serial, SourcesHint);
    SetTip(tips_, window_, tcp, SourcesHint);
    Make(WC_BUTTONW, Reset, "&Reset counters", tab | WS_GROUP | BS_PUSHBUTTON, InPanel(112, 16, 137, 25));
    Make(WC_BUTTONW, Monitor, "Show &Last command", tab | pushLike, InPanel(113, 44, 136, 26));

    struct StatusField {
        const char* label;
        int labelX, labelY;
        Control id;
        int fieldY;
        const char* hint;
        const char* sample;
    };
    const StatusField fields[] = {
        {"Available records", 8, 72, Counter, 87,
         "Number of records in buffer since last reset. If frozen, it shows approximate number of available records.",
         WidestNumberSample},
        {"Data length", 8, 112, DataLength, 127,
         "Total length of data in buffer. If it shows value > buffer size (in this version 500001), it means that "
         "the buffer was overwritten.  ",
         WidestNumberSample},
        {"Read counter", 8, 152, ReadCounter, 168, "Used in reading data.", WidestNumberSample},
        {"Buffer size", 8, 192, BufferSize, 207, "Total size of the cyclic buffer.", WidestNumberSample},
        {"Mark time (ms)", 8, 232, MarkTime, 247, "CPU time in ticks when last reset was issued.", WidestNumberSample},
        {"CPU time (ms)", 8, 272, CpuTime, 287,
         "Current CPU time in tiks. If to correlate with current PC time we may calculate time of each record.",
         WidestNumberSample},
        {"Recorded Time", 10, 312, RecordedTime, 328,
         "Gives idea of total recorded time. The difference between mark time and current CPU time. This time is "
         "valid only when buffer is not overwritten.",
         RecordedDaySample},
    };
    for (const StatusField& f : fields) {
        HWND label = MakeLabel(f.label, InPanel(f.labelX, f.labelY, 100 - (f.labelX - 8), f.fieldY - f.labelY));
        SetWindowLongPtrW(label, GWL_STYLE, GetWindowLongPtrW(label, GWL_STYLE) | SS_NOTIFY);
        // The unit's values, for reading and copying: a click selects in
        // them, Tab passes them by.
        HWND field = Make(WC_EDITW, f.id, f.id == RecordedTime ? "recordedTime" : "Counter",
                          ES_READONLY | ES_AUTOHSCROLL, InPanel(10, f.fieldY, 73, 21), WS_EX_CLIENTEDGE);
        placed_.back().fitSample = f.sample;
        placed_.back().sampleWidens = true;  // the panel has room to its right
        SetTip(tips_, window_, label, f.hint);
        SetTip(tips_, window_, field, f.hint);
    }

    const RECT search = InPanel(112, 88, 145, 81);
    Make(WC_BUTTONW, SearchGroup, "Find time stamp", BS_GROUPBOX, search);
    HWND find = Make(WC_BUTTONW, Find, "", tab | WS_GROUP | BS_PUSHBUTTON | BS_ICON, InGroup(search, 10, 16, 23, 22));
    SetTip(tips_, window_, find,
           std::string("Find record BEFORE given time/date (if available). If record found it is put into start "
                       "pointer below. One can read records starting from that time and forward. (") +
               FindShortcut + ")");
    HWND picker = Make(WC_EDITW, Picker, "", tab | ES_LEFT, InGroup(search, 40, 15, 81, 21), WS_EX_CLIENTEDGE);
    placed_.back().fitSample = "0000-00-00";  // the date, its widest form; its arrows sit right of it
    SetWindowSubclass(picker, PickerProcedure, 1, DWORD_PTR(this));
    Make(UPDOWN_CLASSW, PickerArrows, "", 0, InGroup(search, 121, 15, 16, 21));
    HWND mode = Make(WC_COMBOBOXW, PickerMode, "", tab | CBS_DROPDOWNLIST | WS_VSCROLL, InGroup(search, 40, 40, 97, 21));
    for (const wchar_t* entry : {L"Time", L"Date - Calendar", L"Date - UpDown"})
        SendMessageW(mode, CB_ADDSTRING, 0, LPARAM(entry));
    SendMessageW(mode, CB_SETCURSEL, 0, 0);
    Make(WC_STATICW, SearchLabel, "________", SS_LEFT | SS_NOPREFIX, InGroup(search, 8, 64, 130, 15));

    const RECT read = InPanel(112, 176, 145, 129);
    Make(WC_BUTTONW, ReadGroup, "Read \"From\" N Records", BS_GROUPBOX, read);
    MakeLabel("Start", InGroup(read, 16, 22, 54, 16));
    Make(WC_EDITW, Start, "1000", tab | WS_GROUP | ES_AUTOHSCROLL, InGroup(read, 72, 16, 49, 22), WS_EX_CLIENTEDGE);
    Make(UPDOWN_CLASSW, StartArrows, "", UDS_ARROWKEYS, InGroup(read, 121, 16, 16, 22));
    MakeLabel("How many", InGroup(read, 16, 45, 54, 16));
    Make(WC_EDITW, Count, "1000", tab | ES_AUTOHSCROLL, InGroup(read, 72, 40, 49, 22), WS_EX_CLIENTEDGE);
    Make(UPDOWN_CLASSW, CountArrows, "", UDS_ARROWKEYS, InGroup(read, 121, 40, 16, 22));
    HWND fromStart = Make(WC_BUTTONW, ReadFromStart, "Read N from &Start", tab | WS_GROUP | pushLike,
                          InGroup(read, 17, 66, 120, 26));
    SetTip(tips_, window_, fromStart, "Read \"Now many\" records starting from \"start\".");
    Make(WC_BUTTONW, ReadLast, "Read l&ast N records", tab | BS_PUSHBUTTON, InGroup(read, 17, 95, 120, 26));
    for (Control arrows : {PickerArrows, StartArrows, CountArrows})
        SendMessageW(Item(arrows), UDM_SETRANGE32, WPARAM(-1000000), 1000000);
    // Up and Down in Start and How many step them, as the arrows do.
    SendMessageW(Item(StartArrows), UDM_SETBUDDY, WPARAM(Item(Start)), 0);
    SendMessageW(Item(CountArrows), UDM_SETBUDDY, WPARAM(Item(Count)), 0);

    // The log view: one row a line, its text given on demand, so that tens of
    // thousands of lines show at once. Its place follows the window's size.
    HWND log = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_OWNERDATA |
                                   LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                               0, 0, 0, 0, window_, HMENU(INT_PTR(Log)), GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(log, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ListView_InsertColumn(log, 0, &column);
    CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, window_,
                    HMENU(INT_PTR(StatusLine)), GetModuleHandleW(nullptr), nullptr);

    const ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, 'O', WORD(Connect)},
        {FVIRTKEY | FCONTROL, 'F', WORD(Find)},
        {FVIRTKEY | FCONTROL, 'S', WORD(Save)},
    };
    shortcuts_ = CreateAcceleratorTableW(const_cast<ACCEL*>(keys), int(std::size(keys)));
}

// How much more room than the design gives the texts need in this font:
// every text shown whole, and the status fields their widest value.
double LoggerWindowWin32::TextFitFactor() const
{
    const double dpiFactor = dpi_ / 96.0;
    // The room beside a text: a check box's box and gap, a group's frame and
    // indent, a button's margins and its picture, an edit's borders.
    const int checkRoom = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi_) + MulDiv(6, int(dpi_), 96);
    const int pictureRoom = MulDiv(16 + 4, int(dpi_), 96);
    double factor = 1.0;
    for (const Placed& placed : placed_) {
        wchar_t kind[32] = {};
        GetClassNameW(placed.control, kind, 32);
        // A field sized to a sample value with room beside it is widened
        // itself (Layout).
        const std::string text = placed.fitSample ? placed.fitSample : WindowText(placed.control);
        if (placed.sampleWidens || text.empty() || std::wstring(kind) == UPDOWN_CLASSW)
            continue;
        const LONG_PTR style = GetWindowLongPtrW(placed.control, GWL_STYLE);
        int room = MulDiv(std::wstring(kind) == WC_STATICW ? 2 : 8, int(dpi_), 96);
        if (std::wstring(kind) == WC_BUTTONW) {
            const LONG_PTR type = style & BS_TYPEMASK;
            if (type == BS_GROUPBOX)
                room = MulDiv(16, int(dpi_), 96);
            else if ((type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) && !(style & BS_PUSHLIKE))
                room = checkRoom;
            else
                room = MulDiv(10, int(dpi_), 96) + (SendMessageW(placed.control, BM_GETIMAGE, IMAGE_ICON, 0) ? pictureRoom : 0);
        }
        const double designWidth = placed.design.right - placed.design.left;
        const double needed = TextWidth(window_, font_, text) + room;
        factor = std::max(factor, needed / (designWidth * dpiFactor));
    }
    // A field's text and its borders in a field's height.
    TEXTMETRICW metrics{};
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, font_);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    factor = std::max(factor, (metrics.tmHeight + MulDiv(7, int(dpi_), 96)) / (21 * dpiFactor));
    return factor;
}

void LoggerWindowWin32::SetIcons()
{
    for (HICON icon : icons_)
        DestroyIcon(icon);
    icons_.clear();
    const int size = scale_(16);
    const std::pair<Control, int> pictures[] = {
        {Connect, IconConnect}, {Save, IconSave},       {Find, IconFind},
        {Reset, IconReset},     {Monitor, IconLastCommand}, {ReadFromStart, IconRead}, {ReadLast, IconReadLast},
    };
    for (const auto& [id, resource] : pictures) {
        auto icon = HICON(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, 0));
        icons_.push_back(icon);
        SendMessageW(Item(id), BM_SETIMAGE, IMAGE_ICON, LPARAM(icon));
    }
}

// Everything placed at the design's places times the scale; the log view
// and the status line fill what the window has beyond the panel.
void LoggerWindowWin32::Layout()
{
    for (const Placed& placed : placed_) {
        const RECT& d = placed.design;
        wchar_t kind[32] = {};
        GetClassNameW(placed.control, kind, 32);
        // A combo box's height includes its list when dropped.
        const int extra = std::wstring(kind) == WC_COMBOBOXW ? 200 : 0;
        // A field shows its widest value whole, wider than designed if it must.
        int width = scale_(d.right - d.left);
        if (placed.sampleWidens)
            width = std::max(width, TextWidth(window_, font_, placed.fitSample) + MulDiv(10, int(dpi_), 96));
        MoveWindow(placed.control, scale_(d.left), scale_(d.top), width, scale_(d.bottom - d.top + extra), FALSE);
    }
    RECT client{};
    GetClientRect(window_, &client);
    HWND status = Item(StatusLine);
    SendMessageW(status, WM_SIZE, 0, 0);
    RECT statusRect{};
    GetWindowRect(status, &statusRect);
    const int statusHeight = statusRect.bottom - statusRect.top;
    const int left = scale_(PanelWidth), top = scale_(BarHeight);
    MoveWindow(Item(Log), left, top, std::max<int>(scale_(LogViewMinimumWidth), client.right - left),
               std::max(0, int(client.bottom - statusHeight - top)), FALSE);
    ShowProgress();
    InvalidateRect(window_, nullptr, TRUE);
}

// The smallest window that shows the bar, the panel and a strip of the view.
void LoggerWindowWin32::MinimumSize(MINMAXINFO& limits) const
{
    RECT content{0, 0, scale_(PanelWidth + LogViewMinimumWidth), scale_(BarHeight + 376)};
    AdjustWindowRectExForDpi(&content, DWORD(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                             DWORD(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi_);
    limits.ptMinTrackSize = {content.right - content.left, content.bottom - content.top};
}

// The design's size at this scale, within the work area.
void LoggerWindowWin32::SizeToDesign()
{
    RECT content{0, 0, scale_(DesignWidth), scale_(DesignHeight)};
    AdjustWindowRectExForDpi(&content, DWORD(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                             DWORD(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi_);
    SetWindowPos(window_, nullptr, 0, 0, content.right - content.left, content.bottom - content.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    KeepWithinWorkArea(window_);
}

// A new DPI (the window moved to another monitor, or it starts): font,
// scale, icons and places anew.
void LoggerWindowWin32::ApplyDpi(UINT dpi)
{
    dpi_ = dpi;
    HFONT old = font_;
    font_ = MessageFont(dpi_);
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, WPARAM(font_), FALSE);
    if (old)
        DeleteObject(old);
    scale_.factor = dpi_ / 96.0;
    SetIcons();  // measured with the pictures in place
    scale_.factor *= TextFitFactor();
    SetIcons();
    logColumnWidth_ = 0;
    WidenLogColumn(0);
    Layout();
}
